# Run by ctest before the tests, each time, after the lines cmake/TestLabelsAndSkips.cmake puts
# above it (halvern_trees, halvern_outputs_TREE: the outputs of each other tree that tests read,
# halvern_source_dir): says once for each tree with outputs missing why its tests are skipped.
foreach(tree IN LISTS halvern_trees)
    set(missing)
    foreach(output IN LISTS halvern_outputs_${tree})
        if(NOT EXISTS "${output}")
            list(APPEND missing "${output}")
        endif()
    endforeach()
    if(NOT missing)
        continue()
    endif()
    list(LENGTH missing count)
    list(LENGTH halvern_outputs_${tree} of)
    list(GET missing 0 first)
    file(RELATIVE_PATH first "${halvern_source_dir}" "${first}")
    if("$ENV{HALVERN_REQUIRE_TREES}" STREQUAL "")
        set(outcome "the tests that read them are skipped")
    else()
        set(outcome "the tests that read them fail, as HALVERN_REQUIRE_TREES is set")
    endif()
    message(NOTICE "The ${tree} tree is not built: ${count} of the ${of} outputs the tests read "
        "from it are missing, such as ${first}; ${outcome}. Build it with: "
        "cmake --preset ${tree} && cmake --build --preset ${tree}")
endforeach()
