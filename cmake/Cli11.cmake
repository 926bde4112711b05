# CLI11, which parses every command line of atshost: Debian's header-only libcli11-dev. A cross
# build must not search this machine's /usr/include (its C library's headers would stand in for
# MinGW's), so its CLI folder alone is copied into the tree and included from there, by the one
# source that uses it.
find_path(HALVERN_CLI11_INCLUDE CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH)
if(NOT HALVERN_CLI11_INCLUDE)
    message(FATAL_ERROR "CLI11 is missing: apt-get install libcli11-dev (tools/setup.sh dist)")
endif()
set(HALVERN_CLI11_COPY ${CMAKE_BINARY_DIR}/third-party/cli11)
file(COPY ${HALVERN_CLI11_INCLUDE}/CLI DESTINATION ${HALVERN_CLI11_COPY})
# A system folder, so that the library's own code is held to its own warnings, not to ours.
set_source_files_properties(${CMAKE_SOURCE_DIR}/host/cli/CommandLine.cpp PROPERTIES
    COMPILE_OPTIONS "-isystem;${HALVERN_CLI11_COPY}")
