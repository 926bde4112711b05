# libFuzzer targets, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer. The
# logic, the linked plug-in and the host core are instrumented for coverage, so that it guides the
# fuzzer through them; only the fuzzers themselves link libFuzzer's main.
set(HALVERN_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
foreach(library halvern_logic atshost_linked atshost_core)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${HALVERN_FUZZ_SANITIZE})
endforeach()

add_executable(exports_fuzzer fuzz/ExportsFuzzer.cpp)
target_link_libraries(exports_fuzzer PRIVATE halvern_logic)
add_executable(scenario_fuzzer fuzz/ScenarioFuzzer.cpp)
target_link_libraries(scenario_fuzzer PRIVATE atshost_core atshost_linked halvern_logic)
foreach(fuzzer exports_fuzzer scenario_fuzzer)
    target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer ${HALVERN_FUZZ_SANITIZE})
    target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer ${HALVERN_FUZZ_SANITIZE})
endforeach()
