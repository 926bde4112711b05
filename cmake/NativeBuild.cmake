# This machine's side: the plug-in logic as a library, its tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), and the tests that drive the real DLL under Wine.
# The host preset (what ./run.sh builds) turns HALVERN_TESTS off: atshost alone, so that building
# the plug-in needs neither GoogleTest nor Google Benchmark.
option(HALVERN_TESTS "Build the tests and benchmarks (needs GoogleTest and Google Benchmark)" ON)

add_library(halvern_logic STATIC ${HALVERN_LOGIC_SOURCES} state/LoadValues.cpp)
target_link_libraries(halvern_logic PUBLIC halvern_options)

if(HALVERN_TESTS)
    find_package(GTest REQUIRED)
    enable_testing()
    set(HALVERN_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_library(halvern_logic_sanitized STATIC ${HALVERN_LOGIC_SOURCES} state/LoadValues.cpp)
    target_link_libraries(halvern_logic_sanitized PUBLIC halvern_options)
    target_compile_options(halvern_logic_sanitized PUBLIC ${HALVERN_SANITIZE})
    target_link_options(halvern_logic_sanitized PUBLIC ${HALVERN_SANITIZE})
endif()

# The linked plug-in: the sixteen calls made straight on the logic linked into the program.
add_library(atshost_linked STATIC host/linked/LinkedPlugin.cpp)
target_link_libraries(atshost_linked PUBLIC halvern_options)

# atshost: the stand-in host, driving the plug-in logic linked into it.
add_executable(atshost host/Main.cpp host/commands/run/RunCommand.cpp
    host/commands/run/RunCommandLine.cpp
    host/commands/run/RunResults.cpp
    host/commands/run/LinkedRun.cpp)
target_link_libraries(atshost PRIVATE atshost_core atshost_linked halvern_logic)
set_target_properties(atshost PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HALVERN_DIST_DIR}")

if(NOT HALVERN_TESTS)
    return()
endif()

# Benchmarks and the program callgrind counts Elapse's instructions in (bench.sh runs both).
find_package(benchmark REQUIRED)
add_executable(elapse_bench bench/ElapseBench.cpp)
target_link_libraries(elapse_bench PRIVATE atshost_core atshost_linked halvern_logic
    benchmark::benchmark)
add_executable(elapse_count bench/ElapseCount.cpp)
target_link_libraries(elapse_count PRIVATE atshost_linked halvern_logic)
include(cmake/BenchBuild.cmake)

add_subdirectory(tests)
