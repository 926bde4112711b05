// Whether the simulator can use the DLL at all: it loads, its exports are found, the version
// check passes and every call returns.
#include <windows.h>

#include "host/commands/validate/Checks.h"
#include "host/commands/validate/Drive.h"
#include "host/commands/validate/Harness.h"
#include "host/win32/Faults.h"
#include "host/win32/LoadedPlugin.h"

namespace atshost::validate {

void CheckLoad(Context& c) {
    std::string error;
    LastLoaderFault().clear();
    if (!c.h->Load(error)) {
        c.Problem(error);
    } else if (const std::string fault = std::move(LastLoaderFault()); !fault.empty()) {
        c.Warning(fault);
        c.Conclude("", "", "loaded, but " + fault);
        return;
    } else if (const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(c.h->ModuleStart());
               dos != nullptr) {
        // Wine puts its own DLL in place of a file named like it, even when given the full path.
        const auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(c.h->ModuleStart() + dos->e_lfanew);
        if (nt->FileHeader.TimeDateStamp != c.pe.timeDateStamp ||
            nt->OptionalHeader.SizeOfImage != c.pe.sizeOfImage) {
            c.Blocked(
                "could not run here: Wine loaded its own DLL of this name in place of the "
                "file; give the plug-in another name to check it under Wine");
        }
    }
    c.Conclude("loaded from its full path; DllMain returned", error);
}

void CheckExports(Context& c) {
    std::string missing;
    for (int i = 0; i < kExportCount; ++i) {
        if (c.h->Has(i)) continue;
        missing += std::string(missing.empty() ? "" : ", ") + kExportNames[i];
        // Names like "_Elapse@52" or "Elapse@52", the compiler's decoration of a __stdcall name.
        std::string decorated;
        for (const std::string& e : c.pe.exports) {
            const std::string bare = !e.empty() && e[0] == '_' ? e.substr(1) : e;
            if (bare.substr(0, bare.find('@')) == kExportNames[i] && e != kExportNames[i]) {
                decorated = e;
            }
        }
        Detail d{"", {{"export", kExportNames[i]}}};
        if (decorated.empty()) {
            c.Problem(std::string(kExportNames[i]) + " is missing", d);
        } else {
            d.fields.emplace_back("found", decorated);
            c.Problem(std::string(kExportNames[i]) + " is exported as " + decorated +
                          ": export it undecorated, for example with a .def file",
                      d);
        }
    }
    c.Conclude("all sixteen present under their plain names", "missing: " + missing);
}

void CheckInterfaceVersion(Context& c) {
    const CallOutcome o = c.h->Void(kGetPluginVersion);
    if (c.Returned(o) && o.r.eax != static_cast<std::uint32_t>(ats::kInterfaceVersion)) {
        c.Problem("GetPluginVersion returns " + Hex(o.r.eax) + ", the simulator expects " +
                      Hex(ats::kInterfaceVersion),
                  {"",
                   {{"call", o.call},
                    {"seen", Hex(o.r.eax)},
                    {"expected", Hex(ats::kInterfaceVersion)}}});
    }
    c.Conclude("GetPluginVersion returns 0x00020000",
               "GetPluginVersion returns " + Hex(o.r.eax) + ", the simulator expects 0x00020000");
}

void CheckCallsReturn(Context& c) {
    // A slip past the host's arrays is array-bounds' finding, which names the element.
    c.owns = [&](const CallOutcome& o) { return c.h->ArraySlot(o).empty(); };
    PlayEveryExport(c, [](int, const CallOutcome&) {});
    c.Conclude(
        "all sixteen returned: Load, SetVehicleSpec, Initialize, a frame, every event, "
        "another frame and Dispose",
        "a call as at the start of a run faulted");
}

}  // namespace atshost::validate
