// How a supervised child's end and output read for a person (host/win32/Supervisor.h).
#include <cstdio>

#include "host/win32/Supervisor.h"

namespace atshost {

// The number comes first and a known meaning follows in brackets, so 0xC0000005 reads "0xC0000005
// (access violation)", while a code missing from the table, such as 3, is returned as the bare
// "3". The table mixes Windows status codes with the child's own exit codes.
std::string ExitCodeName(std::uint32_t code) {
    struct Named {
        std::uint32_t code;
        const char* name;
    };
    static const Named names[] = {
        {0xC0000005u, "access violation"},
        {0xC000001Du, "illegal instruction"},
        {0xC0000096u, "privileged instruction"},
        {0xC00000FDu, "stack overflow"},
        {0xC0000025u, "non-continuable exception"},
        {0xC0000026u, "invalid exception disposition"},
        {0xC0000094u, "integer divide by zero"},
        {0xC0000095u, "integer overflow"},
        {0xC000008Cu, "array bounds exceeded"},
        {0xC000008Du, "floating-point denormal operand"},
        {0xC000008Eu, "floating-point divide by zero"},
        {0xC000008Fu, "floating-point inexact result"},
        {0xC0000090u, "invalid floating-point operation"},
        {0xC0000091u, "floating-point overflow"},
        {0xC0000092u, "floating-point stack check"},
        {0xC0000093u, "floating-point underflow"},
        {0xC0000409u, "fast fail (stack buffer overrun or __fastfail)"},
        {0xC0000374u, "heap corruption"},
        {0xC000013Au, "interrupted (Ctrl+C)"},
        {0xC0000135u, "a DLL was not found"},
        {0xC0000139u, "an entry point was not found"},
        {0xC0000142u, "a DLL failed to initialise"},
        {0x80000003u, "breakpoint"},
        {0x80000004u, "single step"},
        {0xE06D7363u, "unhandled C++ exception (Visual C++)"},
        {0x20474343u, "unhandled C++ exception (GCC)"},
        {kChildFaulted, "fault the child could not recover from"},
        {kChildLostThread, "the calling thread ended"},
    };
    char text[64];
    // Codes below 0x10000 are shown in decimal, larger ones as eight hex digits, the form in which
    // status codes are usually written.
    std::snprintf(text, sizeof text, code < 0x10000u ? "%lu" : "0x%08lX",
                  static_cast<unsigned long>(code));
    for (const Named& n : names) {
        if (n.code == code) return std::string(text) + " (" + n.name + ")";
    }
    return text;
}

// Puts "  | " before each line of the plug-in's text, so that it cannot pass for a line of the
// report: "a\r\nb" becomes "  | a" and "  | b". With no output but some bytes left out, the
// heading and the count still appear.
std::string ShownApart(const std::string& output, std::uint64_t leftOut) {
    if (output.empty() && leftOut == 0) return "";
    std::string shown = "plug-in output (printed by the plug-in, not part of the report):\n";
    std::string line;
    // Runs one step past the end, where a pretended newline flushes a last line that had none. The
    // test below keeps output that already ended in a newline from gaining an empty line, yet
    // shows empty lines within it.
    for (std::size_t i = 0; i <= output.size(); ++i) {
        const char c = i < output.size() ? output[i] : '\n';
        if (c == '\n') {
            if (i < output.size() || !line.empty()) shown += "  | " + line + "\n";
            line.clear();
        } else if (c != '\r') {
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
            // otherwise compare as negative and turn into '?'.
            line += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
        }
    }
    if (leftOut > 0) shown += "  ... and " + std::to_string(leftOut) + " bytes more\n";
    return shown;
}

}  // namespace atshost
