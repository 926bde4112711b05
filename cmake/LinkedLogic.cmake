# The plug-in logic on this machine (the native and fuzz trees): a library that atshost, the tests,
# the benchmarks and the fuzzers link, and the linked plug-in that makes the sixteen calls straight
# on it. LoadValues puts the state of a fresh load back, which only these programs need: the DLL
# gets it from the loader.
add_library(halvern_logic STATIC ${HALVERN_LOGIC_SOURCES} state/LoadValues.cpp)
target_link_libraries(halvern_logic PUBLIC halvern_options)

# The logic it calls is left to the program, which links halvern_logic or a copy built another way.
add_library(atshost_linked STATIC host/linked/LinkedPlugin.cpp)
target_link_libraries(atshost_linked PUBLIC halvern_options)
