# libFuzzer targets, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer. The
# logic and the host core are instrumented for coverage, so that it guides the fuzzer through
# them; only the fuzzers themselves link libFuzzer's main.
set(HALVERN_FUZZ_SANITIZE address,undefined)
set(HALVERN_FUZZ_COMMON -fsanitize=${HALVERN_FUZZ_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
target_compile_options(atshost_core PRIVATE -fsanitize=fuzzer-no-link ${HALVERN_FUZZ_COMMON})

add_executable(exports_fuzzer fuzz/ExportsFuzzer.cpp ${HALVERN_LOGIC_SOURCES} state/LoadValues.cpp)
add_executable(scenario_fuzzer fuzz/ScenarioFuzzer.cpp ${HALVERN_LOGIC_SOURCES}
    state/LoadValues.cpp host/linked/LinkedPlugin.cpp)
target_link_libraries(scenario_fuzzer PRIVATE atshost_core)
foreach(target exports_fuzzer scenario_fuzzer)
    target_link_libraries(${target} PRIVATE halvern_options)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${HALVERN_FUZZ_COMMON})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer ${HALVERN_FUZZ_COMMON})
endforeach()
