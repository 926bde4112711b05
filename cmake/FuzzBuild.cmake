# libFuzzer targets, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer. The
# logic is compiled into each target so that coverage guides the fuzzer through it.
set(HALVERN_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

add_executable(exports_fuzzer fuzz/ExportsFuzzer.cpp ${HALVERN_LOGIC_SOURCES} plugin/LinkedLoad.cpp)
add_executable(scenario_fuzzer fuzz/ScenarioFuzzer.cpp ${HALVERN_LOGIC_SOURCES}
    plugin/LinkedLoad.cpp host/LinkedPlugin.cpp host/Scenario.cpp host/Run.cpp host/Chart.cpp
    host/Markup.cpp host/Files.cpp host/HostProfile.cpp host/SoundModel.cpp host/ProfiledPlugin.cpp
    host/HostOutcome.cpp ${HALVERN_VIEWER_SOURCES})
foreach(target exports_fuzzer scenario_fuzzer)
    target_compile_options(${target} PRIVATE ${HALVERN_FUZZ_FLAGS})
    target_link_options(${target} PRIVATE ${HALVERN_FUZZ_FLAGS})
endforeach()
