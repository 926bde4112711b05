// Names for what goes wrong inside a plug-in: exception codes as a developer reads them and code
// addresses as a module and an offset, which stay the same from one load to the next.
#pragma once

#include <cstdint>
#include <string>

namespace atshost {

// Not raised by anything: the code of a call that damaged its thread's environment block
// (host/win32/ThreadBlock.h), found after it returned.
inline constexpr std::uint32_t kThreadBlockDamaged = 0xE0544542u;

// "access violation", "C++ exception (Visual C++)", or "exception 0x........".
std::string FaultName(std::uint32_t code);

// Whether code is raised by the processor itself rather than by software (RaiseException).
bool IsHardwareFault(std::uint32_t code);

// Whether the faulting instruction tells one fault of this kind from another: not for a stack
// overflow, which strikes wherever the stack happens to run out.
bool AddressIdentifies(std::uint32_t code);

// "0x6A801234 (plugin.dll+0x1234)", or the bare address outside every module.
std::string CodeAddress(std::uintptr_t address);
// "plugin.dll+0x1234", which stays the same from one load to the next, or the bare address.
std::string PlaceInModule(std::uintptr_t address);

std::string Hex(std::uint32_t value);
// An address as wide as this program's pointers: 8 hex digits, or 16 in the 64-bit build.
std::string HexAddress(std::uintptr_t address);

}  // namespace atshost
