# atshost, the program: its command line over the host core. The tree that includes this adds how
# `atshost run` plays a plug-in: the logic linked in (this machine) or any DLL in a supervised
# child (Windows).
add_executable(atshost
    host/Main.cpp
    host/commands/diff/DiffCommand.cpp
    host/commands/explain/ExplainCommand.cpp
    host/commands/explain/ExplainCommandLine.cpp
    host/commands/explain/HostBehaviour.cpp
    host/commands/explain/HostBehaviourText.cpp
    host/commands/explain/ProfileMatch.cpp
    host/commands/import/ImportCommand.cpp
    host/commands/import/ImportCommandLine.cpp
    host/commands/run/RecordingRun.cpp
    host/commands/run/RunCommand.cpp
    host/commands/run/RunCommandLine.cpp
    host/commands/run/RunResults.cpp
    host/commands/run/TrainForRun.cpp)
set_target_properties(atshost PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HALVERN_DIST_DIR}")
# atshost --version: the project's version, the one the DLL's version resource carries.
target_compile_definitions(atshost PRIVATE ATSHOST_VERSION="${PROJECT_VERSION}")
