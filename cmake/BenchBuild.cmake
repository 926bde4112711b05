# The loaders bench.sh counts the shipped DLLs with: Linux programs that map a plug-in DLL and call
# its exports, one for each machine the DLL is built for (-m32 needs g++-multilib).
foreach(bits 32 64)
    add_executable(dll_count${bits} bench/DllCount.cpp bench/ImagePlugin.cpp bench/PeImage.cpp)
    target_compile_options(dll_count${bits} PRIVATE -m${bits} -O2)
    target_link_options(dll_count${bits} PRIVATE -m${bits})
endforeach()
