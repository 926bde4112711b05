# The other build trees whose outputs this tree's tests read, each configured and built from the
# preset of its name: the 32-bit and 64-bit Windows sides (the DLLs, atshost.exe, the faulty and
# recorder plug-ins, the Windows test programs) and the fuzzers. A test that reads an output of one
# that is not built is skipped, with the command that builds it (cmake/TestLabelsAndSkips.cmake).
set(HALVERN_OTHER_TREES windows windows64 fuzz)

# Where each is (its preset's binaryDir), as HALVERN_<TREE>_BUILD_DIR.
set(HALVERN_WINDOWS_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/windows" CACHE PATH
    "The windows tree: the 32-bit DLLs and Windows programs the tests load")
set(HALVERN_WINDOWS64_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/windows64" CACHE PATH
    "The windows64 tree: the 64-bit DLLs and Windows programs the tests load")
set(HALVERN_FUZZ_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/fuzz" CACHE PATH
    "The fuzz tree: the fuzzers the tests run for a short time")

# TREE_tree configures and builds TREE from its preset (quick when it is up to date), and
# other_trees all of them, one at a time: what the "all" build preset adds to this tree's own build.
add_custom_target(other_trees)
foreach(tree IN LISTS HALVERN_OTHER_TREES)
    string(TOUPPER "${tree}" upper)
    add_custom_target(${tree}_tree
        COMMAND ${CMAKE_COMMAND} --preset ${tree}
        COMMAND ${CMAKE_COMMAND} --build --preset ${tree}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        USES_TERMINAL
        COMMENT "Configuring and building the ${tree} tree in ${HALVERN_${upper}_BUILD_DIR}")
    add_dependencies(other_trees ${tree}_tree)
endforeach()
