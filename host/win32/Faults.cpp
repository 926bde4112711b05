/*
 * Turns exception codes and code addresses into the words used in fault reports, and sorts the
 * codes by what they say about a fault. The functions share no state, but they build on each
 * other: a code without a name falls back to its hex number, and an address is formatted first,
 * then extended with the module that holds it. The last function takes that finished text apart
 * again, so the two must agree on its layout.
 */
#include "host/win32/Faults.h"

#include <windows.h>

#include <cstdio>

#include "host/platform/WideText.h"

namespace atshost {

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// Padded to the full pointer width, 16 digits on x64; a 32-bit address fits Hex as it is.
std::string HexAddress(std::uintptr_t address) {
#if defined(__x86_64__)
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(address));
    return text;
#else
    return Hex(address);
#endif
}

// Judges by the code alone. Breakpoints, single steps and C++ exceptions give false, which makes
// LastChance report them as raised by the call rather than as a fault in it.
bool IsHardwareFault(std::uint32_t code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_STACK_OVERFLOW:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        // 32-bit Windows reports unmasked SSE exceptions under these two codes instead of the
        // EXCEPTION_FLT_ ones.
        case STATUS_FLOAT_MULTIPLE_FAULTS:
        case STATUS_FLOAT_MULTIPLE_TRAPS:
            return true;
        default:
            return false;
    }
}

// A stack overflow strikes at whichever instruction happens to touch the end of the stack, so its
// address can differ between runs of the same fault.
bool AddressIdentifies(std::uint32_t code) { return code != EXCEPTION_STACK_OVERFLOW; }

std::string FaultName(std::uint32_t code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
            return "access violation";
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return "integer divide by zero";
        case EXCEPTION_INT_OVERFLOW:
            return "integer overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION:
            return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION:
            return "privileged instruction";
        case EXCEPTION_STACK_OVERFLOW:
            return "stack overflow";
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return "misaligned data";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
            return "floating-point divide by zero";
        case EXCEPTION_FLT_INVALID_OPERATION:
            return "invalid floating-point operation";
        case EXCEPTION_FLT_OVERFLOW:
            return "floating-point overflow";
        case EXCEPTION_FLT_UNDERFLOW:
            return "floating-point underflow";
        case EXCEPTION_FLT_DENORMAL_OPERAND:
            return "floating-point denormal operand";
        case EXCEPTION_FLT_INEXACT_RESULT:
            return "floating-point inexact result";
        case EXCEPTION_FLT_STACK_CHECK:
            return "x87 stack overflow or underflow";
        case STATUS_FLOAT_MULTIPLE_FAULTS:
        case STATUS_FLOAT_MULTIPLE_TRAPS:
            return "SSE floating-point exception";
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
            return "non-continuable exception";
        // The codes the Visual C++ and GCC runtimes raise for a throw; the Windows headers have no
        // names for them.
        case 0xE06D7363u:
            return "C++ exception (Visual C++)";
        case 0x20474343u:
            return "C++ exception (GCC)";
        case kThreadBlockDamaged:
            return "damage to its thread's environment block (TEB)";
        default:
            return "exception " + Hex(code);
    }
}

// Gives, for 0x10001234 in a.dll loaded at 0x10000000, "0x10001234 (a.dll+0x1234)" in a 32-bit
// build. The offset stays the same when the DLL loads elsewhere. An address in no loaded module,
// as after a jump through a bad pointer, comes back as the number alone.
std::string CodeAddress(std::uintptr_t address) {
    std::string text = HexAddress(address);
    HMODULE module = nullptr;
    // With these flags the second argument is an address inside the module, not a name, and no
    // reference is taken, so there is nothing to free.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<const char*>(address), &module) ||
        module == nullptr) {
        return text;
    }
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH * 4);
    std::string name = Utf8(std::wstring(path, n));
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    char offset[16];
    // A module handle is the address the module is loaded at, so the difference is the offset into
    // it.
    std::snprintf(offset, sizeof offset, "+0x%lX",
                  static_cast<unsigned long>(address - reinterpret_cast<std::uintptr_t>(module)));
    return text + " (" + name + offset + ")";
}

}  // namespace atshost

namespace atshost {

// Returns what CodeAddress put in brackets, such as "a.dll+0x1234", or the whole address when
// there is no module. The first '(' is the right one even if the file name contains another, since
// only hex digits precede it; the 2 taken off the length stands for the two brackets.
std::string PlaceInModule(std::uintptr_t address) {
    const std::string text = CodeAddress(address);
    const std::size_t open = text.find('(');
    return open == std::string::npos ? text : text.substr(open + 1, text.size() - open - 2);
}

}  // namespace atshost
