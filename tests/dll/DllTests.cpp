// Tests of the real Halvern_ats.dll, run under Wine in one process: the exports resolve by their
// plain names, every call keeps the calling convention of its machine (32-bit: removes exactly
// its argument bytes and keeps EBX, ESI, EDI and EBP; x64: the kept registers, XMM6 to XMM15
// included, the stack and the direction flag), Elapse returns its result address, the version
// resource reads back through the Windows version API, frames with special speeds answer alike
// with floating-point exceptions unmasked, and the fixed call sequence is written out for
// comparison with the native build. Built for each machine, from this one file.
//
// Usage: dll_tests PLUGIN.dll SEQUENCE_OUT.txt
//        dll_tests --convention PLUGIN.dll   (only the calling convention, for any plug-in)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/win32/CallProbe.h"
#include "host/win32/LoadedPlugin.h"
#include "tests/common/FixedSequence.h"
#include "tests/dll/FloatingPointTest.h"

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL %s\n", what.c_str());
    }
}

#if defined(__x86_64__)
// The MXCSR bits a callee must keep: the control bits, not the sticky exception flags.
constexpr std::uint32_t kMxcsrControl = 0xFFC0;

void TestCallingConvention(atshost::LoadedPlugin& plugin) {
    static std::int32_t panel[ats::kHostArraySize];
    static std::int32_t sound[ats::kHostArraySize];
    for (int i = 0; i < atshost::kExportCount; ++i) {
        const std::string name = atshost::kExportNames[i];
        // Arguments that any export accepts: small integers, zeroed records passed by the address
        // of a copy, and for Elapse the result area and two arrays large enough for the host.
        ats::HandleCommand result{-1, -1, -1, -1};
        ats::VehicleState vehicle{};
        vehicle.speed = 10.0f;
        vehicle.time = 1000;
        ats::VehicleSpec spec{};
        ats::BeaconData beacon{};
        std::uint64_t args[atshost::kProbeArgumentRegisters] = {};
        auto address = [](const void* p) { return reinterpret_cast<std::uint64_t>(p); };
        if (i == atshost::kElapse) {
            args[0] = address(&result);
            args[1] = address(&vehicle);
            args[2] = address(panel);
            args[3] = address(sound);
        } else if (i == atshost::kSetVehicleSpec) {
            args[0] = address(&spec);
        } else if (i == atshost::kSetBeaconData) {
            args[0] = address(&beacon);
        }

        atshost::ProbeResult r{};
        atshost::ProbeCall(plugin.Export(i), args, &r);
        Check(r.stackMoved == 0, name + " leaves RSP moved by " + std::to_string(r.stackMoved));
        const std::string changed = atshost::ChangedRegisters(r);
        Check(changed.empty(), name + " changes " + changed);
        Check((r.eflags & atshost::kDirectionFlag) == 0,
              name + " returns with the direction flag set");
        Check(r.callAlignment == 0, name + " called with RSP " + std::to_string(r.callAlignment) +
                                        " off 16-byte alignment");
        Check(r.canaryHit == 0, name + " writes the caller's stack above its home space");
        Check((r.mxcsr & kMxcsrControl) == (r.mxcsrUsed & kMxcsrControl),
              name + " changes the MXCSR control bits");
        Check(r.x87Tag == atshost::kX87TagEmpty, name + " leaves values on the x87 stack");
        if (i == atshost::kElapse) {
            Check(r.rax == address(&result), "Elapse returns its result address");
            Check(result.constantSpeed == 0 && result.brake != -1, "Elapse fills its result area");
        }
        if (i == atshost::kGetPluginVersion) {
            Check(r.eax == 0x20000, "GetPluginVersion returns 0x20000");
        }
    }
}

#else
struct ArgBytes {
    const char* name;
    std::uint32_t bytes;
};

// What each export must remove: its arguments, and for Elapse also the hidden result address.
// Written out here on purpose, apart from the host's table, so that the two check each other.
constexpr ArgBytes kArgBytes[] = {
    {"Dispose", 0},
    {"DoorClose", 0},
    {"DoorOpen", 0},
    {"Elapse", 52},
    {"GetPluginVersion", 0},
    {"HornBlow", 4},
    {"Initialize", 4},
    {"KeyDown", 4},
    {"KeyUp", 4},
    {"Load", 0},
    {"SetBeaconData", 16},
    {"SetBrake", 4},
    {"SetPower", 4},
    {"SetReverser", 4},
    {"SetSignal", 4},
    {"SetVehicleSpec", 20},
};

void TestCallingConvention(atshost::LoadedPlugin& plugin) {
    static std::int32_t panel[ats::kHostArraySize];
    static std::int32_t sound[ats::kHostArraySize];
    static_assert(std::size(kArgBytes) == atshost::kExportCount);
    for (int i = 0; i < atshost::kExportCount; ++i) {
        Check(std::strcmp(atshost::kExportNames[i], kArgBytes[i].name) == 0,
              std::string("export table order at ") + kArgBytes[i].name);
        // Arguments that any export accepts: small integers, zeroed records, and for Elapse the
        // result area and two arrays large enough for the host.
        atshost::ElapseArguments elapseArgs{};
        ats::HandleCommand result{-1, -1, -1, -1};
        elapseArgs.result = &result;
        elapseArgs.vehicle.speed = 10.0f;
        elapseArgs.vehicle.time = 1000;
        elapseArgs.panel = panel;
        elapseArgs.sound = sound;
        std::uint32_t zeros[8] = {};
        const bool isElapse = std::strcmp(kArgBytes[i].name, "Elapse") == 0;
        const void* args = isElapse ? static_cast<const void*>(&elapseArgs) : zeros;

        atshost::ProbeResult r{};
        atshost::ProbeCall(plugin.Export(i), args, kArgBytes[i].bytes, &r);
        Check(r.bytesRemoved == kArgBytes[i].bytes,
              std::string(kArgBytes[i].name) + " removes " + std::to_string(r.bytesRemoved) +
                  " bytes, expected " + std::to_string(kArgBytes[i].bytes));
        Check(atshost::KeptRegisters(r), std::string(kArgBytes[i].name) + " keeps EBX ESI EDI EBP");
        if (isElapse) {
            Check(r.eax == reinterpret_cast<std::uint32_t>(&result),
                  "Elapse returns its result address");
            Check(result.constantSpeed == 0 && result.brake != -1, "Elapse fills its result area");
        }
        if (std::strcmp(kArgBytes[i].name, "GetPluginVersion") == 0) {
            Check(r.eax == 0x20000, "GetPluginVersion returns 0x20000");
        }
    }
}

#endif

std::wstring QueryString(const void* block, const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\041104b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block, path.c_str(), &value, &length) || value == nullptr) {
        return L"<missing>";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
}

void TestVersionResource(const char* path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    Check(size > 0, "the DLL has a version resource");
    if (size == 0) return;
    std::string block(size, '\0');
    Check(GetFileVersionInfoA(path, 0, size, block.data()) != 0, "the version resource reads");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    Check(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
              fixed != nullptr,
          "fixed file info present");
    if (fixed != nullptr) {
        Check(fixed->dwFileVersionMS == ((1u << 16) | 8006u) &&
                  fixed->dwFileVersionLS == ((50317u << 16) | 1u),
              "file version 1.8006.50317.1");
        Check(fixed->dwProductVersionMS == ((1u << 16) | 8006u) &&
                  fixed->dwProductVersionLS == ((50317u << 16) | 1u),
              "product version 1.8006.50317.1");
        Check(fixed->dwFileFlagsMask == 0x3F, "file flags mask 0x3F");
        Check(fixed->dwFileFlags == 0x2A, "file flags 0x2A");
        Check(fixed->dwFileOS == 0x40004, "file OS 0x40004");
        Check(fixed->dwFileType == 2 && fixed->dwFileSubtype == 0, "file type DLL, subtype 0");
    }

    WORD* translation = nullptr;
    Check(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                         reinterpret_cast<void**>(&translation), &length) &&
              length == 4 && translation[0] == 0x0411 && translation[1] == 1200,
          "translation 0x0411, code page 1200");

    struct {
        const wchar_t* name;
        const wchar_t* value;
    } const strings[] = {
        {L"Comments", L" "},
        {L"CompanyName", L" "},
        {L"FileDescription",
         L"BVE 4\u5bfe\u5fdc ATS\u30d7\u30e9\u30b0\u30a4\u30f3\uff08BVEHalvern\u96fb\u9244"
         L"\u7528\uff09"},
        {L"FileVersion", L"1, 8006, 50317, 1"},
        {L"InternalName", L"Halvern_ats"},
        {L"LegalTrademarks", L" "},
        {L"OriginalFilename", L"Halvern_ats.dll"},
        {L"PrivateBuild", L" "},
        {L"ProductName", L"Halvern_ats"},
        {L"ProductVersion", L"1, 8006, 50317, 1"},
        {L"SpecialBuild", L" "},
    };
    for (const auto& s : strings) {
        const std::wstring got = QueryString(block.data(), s.name);
        char name[64];
        std::snprintf(name, sizeof name, "%ls", s.name);
        Check(got == s.value, std::string("version string ") + name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool conventionOnly = argc == 3 && std::strcmp(argv[1], "--convention") == 0;
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: dll_tests PLUGIN.dll SEQUENCE_OUT.txt\n"
                     "       dll_tests --convention PLUGIN.dll\n");
        return 2;
    }
    std::string error;
    auto plugin = atshost::LoadedPlugin::Open(argv[conventionOnly ? 2 : 1], error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (conventionOnly) {
        TestCallingConvention(*plugin);
        std::printf("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }
    Check(GetModuleHandleA("Halvern_ats.dll") != nullptr, "the module is named Halvern_ats.dll");
    TestCallingConvention(*plugin);
    TestVersionResource(argv[1]);

    const std::vector<std::string> fpFailures = atstest::CheckUnmaskedFloatingPoint(*plugin);
    for (const std::string& failure : fpFailures) std::printf("  %s\n", failure.c_str());
    Check(fpFailures.empty(), "special and threshold speeds, with exceptions masked and unmasked");

    // The sequence starts from a fresh load, as the native run does.
    plugin->Reload();
    std::FILE* out = std::fopen(argv[2], "wb");
    Check(out != nullptr, std::string("open ") + argv[2]);
    if (out != nullptr) {
        atstest::PlayFixedSequence(*plugin, out);
        std::fclose(out);
    }

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
