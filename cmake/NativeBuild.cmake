# This machine's side: the plug-in logic as a library, its tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), and the tests that drive the real DLL under Wine.
find_package(GTest REQUIRED)
enable_testing()

add_library(halvern_logic STATIC ${HALVERN_LOGIC_SOURCES} plugin/LinkedLoad.cpp)

set(HALVERN_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_library(halvern_logic_sanitized STATIC ${HALVERN_LOGIC_SOURCES} plugin/LinkedLoad.cpp)
target_compile_options(halvern_logic_sanitized PUBLIC ${HALVERN_SANITIZE})
target_link_options(halvern_logic_sanitized PUBLIC ${HALVERN_SANITIZE})

add_subdirectory(tests)
