# The loaders bench.sh counts the shipped DLLs with: Linux programs that map a plug-in DLL and call
# its exports, one for each machine the DLL is built for (-m32 needs g++-multilib).
foreach(bits 32 64)
    add_executable(dll_count${bits} bench/DllCount.cpp bench/ImagePlugin.cpp bench/PeImage.cpp)
    target_link_libraries(dll_count${bits} PRIVATE halvern_options)
    target_compile_options(dll_count${bits} PRIVATE -m${bits} -O2)
    target_link_options(dll_count${bits} PRIVATE -m${bits})
endforeach()
# The recorder's: AtsRecorder.dll mapped the same way, its kernel32 made of POSIX calls.
foreach(bits 32 64)
    add_executable(recorder_count${bits} bench/RecorderCount.cpp bench/ImagePlugin.cpp
        bench/PeImage.cpp bench/Kernel32Shim.cpp)
    target_link_libraries(recorder_count${bits} PRIVATE halvern_options)
    target_compile_options(recorder_count${bits} PRIVATE -m${bits} -O2)
    target_link_options(recorder_count${bits} PRIVATE -m${bits})
endforeach()

# The host's cost beside the plug-in's, as ratios (bench.sh; a Windows build runs under Wine).
add_executable(host_ratio bench/HostRatio.cpp)
target_link_libraries(host_ratio PRIVATE atshost_core atshost_linked halvern_logic)
