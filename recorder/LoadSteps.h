// The steps of a load of the recorder that find the settings and the plug-in, and the paths and
// texts they share with the session (recorder/Session.cpp). Everything here runs with the
// recorder held, once per load; the texts live in static buffers, not on the host's stack,
// which may be small.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "recorder/RecordingFormat.h"
#include "recorder/Settings.h"
#include "recorder/Text.h"

namespace atsrec {

inline constexpr std::size_t kPath = 32768;    // the longest path Windows takes, in UTF-16 units
inline constexpr std::size_t kMessage = 8192;  // what a session tells, in UTF-16 units
// The machine this recorder is built for, and so the host's.
#if defined(__x86_64__)
inline constexpr std::uint16_t kOurMachine = kMachineAmd64;
#else
inline constexpr std::uint16_t kOurMachine = kMachineI386;
#endif

// The load's paths: the recorder's own, its folder (ending in a separator), the settings file
// and the plug-in it names; and a scratch buffer for any step.
extern char16_t selfPath[kPath], folder[kPath], settingsPath[kPath], pluginPath[kPath];
extern char16_t scratch[kPath];

inline wchar_t* W(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
inline const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// path made whole (".." and "." resolved) in place.
void MakeFull(char16_t* path, std::size_t capacity);
// The folder part of a path, with its separator, or nothing.
std::size_t FolderLength(const char16_t* path);
// "Windows error N" and, for the common ones, what it means to a vehicle author.
void AddError(TextBuilder& t, DWORD error);

// What the steps found.
struct Found {
    Outcome outcome = Outcome::kLoaded;
    DWORD windowsError = 0;
};

// Reads and decodes the settings file; false with the reason in message (and found), lines not
// understood in problems.
bool ReadSettings(Found& found, Settings& settings, TextBuilder& message, TextBuilder& problems);
// Identifies pluginPath (size, SHA-256, machine) into fixed and loads it, finding its exports;
// the outcome in found and message, exports it lacks in problems.
void LoadPlugin(Found& found, SessionFixed& fixed, TextBuilder& message, TextBuilder& problems);

}  // namespace atsrec
