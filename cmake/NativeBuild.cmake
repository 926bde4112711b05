# This machine's side: atshost with the plug-in logic linked in, the tests (some of them also
# under AddressSanitizer and UndefinedBehaviorSanitizer), the benchmarks, and the tests that drive
# the real DLLs under Wine.
# The host preset (what ./run.sh builds) turns HALVERN_TESTS off: atshost alone, so that building
# the plug-in needs neither GoogleTest nor Google Benchmark.
option(HALVERN_TESTS "Build the tests and benchmarks (needs GoogleTest and Google Benchmark)" ON)

include(cmake/Atshost.cmake)
target_sources(atshost PRIVATE host/commands/run/LinkedRun.cpp)
target_link_libraries(atshost PRIVATE atshost_core atshost_linked halvern_logic
    atshost_check_train)

if(NOT HALVERN_TESTS)
    return()
endif()

include(cmake/OtherTrees.cmake)
find_package(GTest REQUIRED)
enable_testing()

# What a target needs to run under AddressSanitizer and UndefinedBehaviorSanitizer, stopping at
# the first report.
add_library(halvern_sanitizers INTERFACE)
target_compile_options(halvern_sanitizers INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(halvern_sanitizers INTERFACE -fsanitize=address,undefined)

# halvern_sanitized_copy(TARGET): TARGET_sanitized, a static library of TARGET's own sources,
# options and libraries built under the sanitizers, so that a test can run the same code under them
# without its source list written twice.
function(halvern_sanitized_copy target)
    add_library(${target}_sanitized STATIC)
    foreach(property SOURCES COMPILE_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES
            LINK_LIBRARIES LINK_OPTIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS
            INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS)
        get_target_property(value ${target} ${property})
        if(value)
            set_property(TARGET ${target}_sanitized PROPERTY ${property} "${value}")
        endif()
    endforeach()
    target_link_libraries(${target}_sanitized PUBLIC halvern_sanitizers)
endfunction()
halvern_sanitized_copy(halvern_logic)
halvern_sanitized_copy(atshost_linked)
halvern_sanitized_copy(atshost_core)

# Benchmarks and the program callgrind counts Elapse's instructions in (bench.sh runs both).
find_package(benchmark REQUIRED)
add_executable(elapse_bench bench/ElapseBench.cpp)
target_link_libraries(elapse_bench PRIVATE atshost_core atshost_linked halvern_logic
    benchmark::benchmark)
add_executable(elapse_count bench/ElapseCount.cpp)
target_link_libraries(elapse_count PRIVATE atshost_linked halvern_logic)
include(cmake/BenchBuild.cmake)

add_subdirectory(tests)
