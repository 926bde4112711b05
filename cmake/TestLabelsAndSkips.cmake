# Labels, and skips where another build tree is missing, for every test of the directory that
# includes this (tests/CMakeLists.txt), worked out in one place so that a test is added with a
# plain add_test.
#
# Skips: every test runs through tests/run_when_built.sh, which runs it only when the outputs of
# other trees (cmake/OtherTrees.cmake) that it reads are there, and otherwise skips it, naming the
# tree and the command that builds it. What a test reads is found on its command line (any path
# into another tree, or a .dll or .exe in dist/), is declared with halvern_test_reads() where a
# script reads it unnamed, and includes what the tests that set up its fixtures read.
#
# Labels (ctest -L LABEL; docs/building.md lists them): wine for a test that runs a Windows program
# under Wine or checks what such a run wrote, and dll, scenario, validate, browser, fuzz, docs,
# bench and build by the test's name (kHalvernNameLabels). The GoogleTest suites, whose cases
# exist only when ctest runs, get unit where they are added:
# gtest_discover_tests(... PROPERTIES LABELS unit).
#
# Sections: the tree of a path · the add_test wrapper · halvern_test_reads · the pass at the end
# (fixtures, environment, labels, and the notice ctest prints of a missing tree:
# cmake/MissingTreesNotice.cmake).

set(HALVERN_RUN_WHEN_BUILT "${CMAKE_SOURCE_DIR}/tests/run_when_built.sh")
set(HALVERN_WINE_SCRIPT "${CMAKE_SOURCE_DIR}/tools/wine.sh")
# The line run_when_built.sh prints when it skips a test.
set(HALVERN_SKIPPED_LINE "skipped: needs .* from the [a-z0-9]+ tree, which is not built")

# Labels by the test's name: LABEL|REGEX.
set(kHalvernNameLabels
    "dll|^dll(64)?\\."
    "scenario|^scenario\\."
    "validate|^validate(64)?\\.|\\.validate$"
    "browser|^browser\\."
    "fuzz|^fuzz\\."
    "docs|^docs\\."
    "bench|^bench\\."
    "build|^build\\.")

# ---- The tree of a path -------------------------------------------------------------------------

# _halvern_split_pair(PAIR FIRST REST): the parts of PAIR before and after its first '|'.
function(_halvern_split_pair pair first rest)
    string(FIND "${pair}" "|" bar)
    string(SUBSTRING "${pair}" 0 ${bar} before)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${pair}" ${bar} -1 after)
    set(${first} "${before}" PARENT_SCOPE)
    set(${rest} "${after}" PARENT_SCOPE)
endfunction()

function(_halvern_regex_escape out text)
    string(REGEX REPLACE "([][.+*?^$(){}|\\\\])" "\\\\\\1" escaped "${text}")
    set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

# The other trees' outputs, as TREE|REGEX, the first that matches a path naming its tree: each
# tree's folder, and the Windows programs and plug-ins the two Windows trees put in dist/ (the
# 64-bit ones in dist/x64/); this tree's own dist/atshost has no extension.
set(_halvern_path_chars "[^ \t\r\n\"';|&<>()$`]")
set(_halvern_tree_rules)
foreach(tree IN LISTS HALVERN_OTHER_TREES)
    string(TOUPPER "${tree}" upper)
    _halvern_regex_escape(folder "${HALVERN_${upper}_BUILD_DIR}/")
    list(APPEND _halvern_tree_rules "${tree}|${folder}${_halvern_path_chars}+")
endforeach()
_halvern_regex_escape(_halvern_dist "${HALVERN_DIST_DIR}/")
list(APPEND _halvern_tree_rules
    "windows64|${_halvern_dist}x64/${_halvern_path_chars}+\\.(dll|exe)"
    "windows|${_halvern_dist}${_halvern_path_chars}+\\.(dll|exe)")

# _halvern_reads_in(OUT TEXT): TREE|PATH for each path into another tree that TEXT names.
function(_halvern_reads_in out text)
    set(reads)
    set(seen)
    foreach(rule IN LISTS _halvern_tree_rules)
        _halvern_split_pair("${rule}" tree regex)
        string(REGEX MATCHALL "${regex}" paths "${text}")
        foreach(path IN LISTS paths)
            if(NOT path IN_LIST seen)
                list(APPEND seen "${path}")
                list(APPEND reads "${tree}|${path}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${reads}" PARENT_SCOPE)
endfunction()

# ---- The add_test wrapper -----------------------------------------------------------------------

# add_test(NAME ... COMMAND ...) as CMake's own, with tests/run_when_built.sh put before the
# command, and what the command reads from other trees and whether it runs Wine noted for the pass
# at the end. The arguments reach CMake's add_test verbatim, as bracket arguments. A program named
# by its target must be defined before its test (CMake's own add_test also takes one defined later).
function(add_test)
    set(bracket "=======")
    set(keywords NAME COMMAND CONFIGURATIONS WORKING_DIRECTORY COMMAND_EXPAND_LISTS)
    set(code "_add_test(")
    set(doing)
    set(name)
    set(command_text)
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 0 ${last})
        set(argument "${ARGV${i}}")
        string(FIND "${argument}" "]${bracket}]" clash)
        if(NOT clash EQUAL -1)
            message(FATAL_ERROR "add_test(${ARGV0}): an argument holds ]${bracket}]")
        endif()
        if(i EQUAL 0 AND NOT argument STREQUAL "NAME")
            # add_test(TEST PROGRAM ARGUMENT...), the old form: the same test in the keyword form.
            set(name "${argument}")
            string(APPEND code " NAME [${bracket}[${argument}]${bracket}] COMMAND")
            set(doing PROGRAM)
            continue()
        endif()
        if(argument IN_LIST keywords)
            set(doing "${argument}")
            if(argument STREQUAL "COMMAND")
                set(doing PROGRAM)
            endif()
        elseif(doing STREQUAL "NAME")
            set(name "${argument}")
        elseif(doing STREQUAL "PROGRAM")
            string(APPEND code " [${bracket}[${HALVERN_RUN_WHEN_BUILT}]${bracket}]")
            if(TARGET "${argument}")
                get_target_property(type "${argument}" TYPE)
                if(type STREQUAL "EXECUTABLE")
                    set(argument "$<TARGET_FILE:${argument}>")
                endif()
            endif()
            string(APPEND command_text " ${argument}")
            set(doing COMMAND)
        elseif(doing STREQUAL "COMMAND")
            string(APPEND command_text " ${argument}")
        endif()
        string(APPEND code " [${bracket}[${argument}]${bracket}]")
    endforeach()
    string(APPEND code ")")
    cmake_language(EVAL CODE "${code}")

    _halvern_reads_in(reads "${command_text}")
    set_property(DIRECTORY APPEND PROPERTY _halvern_reads_${name} ${reads})
    string(FIND "${command_text}" "${HALVERN_WINE_SCRIPT}" wine)
    if(NOT wine EQUAL -1)
        set_property(DIRECTORY PROPERTY _halvern_wine_${name} ON)
    endif()
endfunction()

# ---- halvern_test_reads -------------------------------------------------------------------------

# halvern_test_reads(TEST FILE...): TEST reads these outputs of other trees without naming them on
# its command line (a script that finds them itself).
function(halvern_test_reads test)
    foreach(file IN LISTS ARGN)
        _halvern_reads_in(reads "${file}")
        if(NOT reads)
            message(FATAL_ERROR "halvern_test_reads(${test}): ${file} is in no other build tree")
        endif()
        set_property(DIRECTORY APPEND PROPERTY _halvern_reads_${test} ${reads})
    endforeach()
endfunction()

# ---- The pass at the end: fixtures, environment, labels ---------------------------------------

function(_halvern_label_and_skip_tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_property(reads_${test} DIRECTORY PROPERTY _halvern_reads_${test})
        get_property(wine_${test} DIRECTORY PROPERTY _halvern_wine_${test})
        get_test_property(${test} FIXTURES_SETUP fixtures)
        if(NOT fixtures)
            set(fixtures)
        endif()
        foreach(fixture IN LISTS fixtures)
            list(APPEND setup_${fixture} "${test}")
        endforeach()
    endforeach()

    # A test whose fixture is set up by a test that reads another tree's output, or runs Wine, in
    # effect does so too: it checks what that test left. Chains of fixtures take several rounds.
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        foreach(test IN LISTS tests)
            get_test_property(${test} FIXTURES_REQUIRED fixtures)
            if(NOT fixtures)
                continue()
            endif()
            list(LENGTH reads_${test} before)
            set(wine_before "${wine_${test}}")
            foreach(fixture IN LISTS fixtures)
                foreach(setup IN LISTS setup_${fixture})
                    list(APPEND reads_${test} ${reads_${setup}})
                    if(wine_${setup})
                        set(wine_${test} ON)
                    endif()
                endforeach()
            endforeach()
            list(REMOVE_DUPLICATES reads_${test})
            list(LENGTH reads_${test} after)
            if(NOT after EQUAL before OR NOT "${wine_${test}}" STREQUAL "${wine_before}")
                set(changed TRUE)
            endif()
        endforeach()
    endwhile()

    foreach(tree IN LISTS HALVERN_OTHER_TREES)
        set(outputs_${tree})
    endforeach()
    foreach(test IN LISTS tests)
        set(labels)
        foreach(rule IN LISTS kHalvernNameLabels)
            _halvern_split_pair("${rule}" label regex)
            if(test MATCHES "${regex}")
                list(APPEND labels ${label})
            endif()
        endforeach()
        if(wine_${test})
            list(APPEND labels wine)
        endif()
        if(reads_${test})
            string(REPLACE ";" "|" joined "${reads_${test}}")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "HALVERN_TEST_READS=${joined}")
            set_property(TEST ${test} APPEND PROPERTY SKIP_REGULAR_EXPRESSION
                "${HALVERN_SKIPPED_LINE}")
            foreach(read IN LISTS reads_${test})
                _halvern_split_pair("${read}" tree path)
                list(APPEND outputs_${tree} "${path}")
            endforeach()
        endif()
        if(labels)
            set_property(TEST ${test} APPEND PROPERTY LABELS ${labels})
        endif()
    endforeach()

    # ctest runs this before the tests, each time: the outputs as data, then the notice.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/MissingTreesNotice.cmake")
    set(text "# Made by cmake/TestLabelsAndSkips.cmake from cmake/MissingTreesNotice.cmake.\n")
    foreach(tree IN LISTS HALVERN_OTHER_TREES)
        list(REMOVE_DUPLICATES outputs_${tree})
        string(APPEND text "set(halvern_outputs_${tree} \"${outputs_${tree}}\")\n")
    endforeach()
    string(APPEND text "set(halvern_trees \"${HALVERN_OTHER_TREES}\")\n"
        "set(halvern_source_dir \"${CMAKE_SOURCE_DIR}\")\n")
    file(READ "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MissingTreesNotice.cmake" notice)
    string(APPEND text "\n${notice}")
    file(CONFIGURE OUTPUT "${script}" CONTENT "${text}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# At the end of the directory, after every test of it is added, wherever it is added.
cmake_language(DEFER CALL _halvern_label_and_skip_tests)
