// A Windows version resource (VS_VERSIONINFO) read from its bytes, as a recording holds the
// host executable's: the fixed file and product versions and the strings of its first string
// table (ProductName, FileDescription, ...), for the line that names the host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace atshost {

struct VersionResource {
    bool hasFixed = false;  // the VS_FIXEDFILEINFO block was there, with its signature
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::vector<std::pair<std::string, std::string>> strings;  // UTF-8 name, value, in order

    // The value of a string of the first table; empty where it has none.
    std::string String(const std::string& name) const;
};

// Reads the resource; false with why (and what it read up to there) where its blocks are
// damaged. Empty bytes are no resource: false with why "none".
bool ReadVersionResource(const std::vector<std::uint8_t>& bytes, VersionResource& resource,
                         std::string& why);

// "BVE Trainsim 5.8.7554.391 (BveTs.exe, Bve trainsim), file version 5.8.7554.391": the product
// name and version, what it says it is, and the file version, those it has.
std::string DescribeVersion(const VersionResource& resource);

}  // namespace atshost
