// The exit status of every atshost command, as scripts and CI read it.
#pragma once

namespace atshost {

inline constexpr int kExitSuccess = 0;   // run: every expectation held; validate: no check failed
inline constexpr int kExitFailed = 1;    // run: an expectation failed; validate: a check failed
inline constexpr int kExitUnusable = 2;  // the scenario, plug-in or command line cannot be used
inline constexpr int kExitFaulted = 3;   // run: the plug-in faulted, hung or ended the process
inline constexpr int kExitInterrupted = 130;  // Ctrl+C or a signal stopped the command

}  // namespace atshost
