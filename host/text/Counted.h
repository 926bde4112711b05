// A count with its noun, as every summary and report line of atshost writes one: "1 frame",
// "2 frames", "0 warnings".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace atshost {

inline std::string Counted(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace atshost
