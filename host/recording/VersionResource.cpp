/*
 * Walks the nested blocks of a Windows version resource and turns what it finds into a line of
 * text. ReadVersionResource starts a Blocks reader at byte 0, and its Read calls itself for each
 * child block, with the parent's end as the limit. The root block gives the fixed versions, and
 * the strings are taken three levels further down. Flags set on the way down tell whether a string
 * belongs to the first table. DescribeVersion then looks the strings up by name and joins those
 * that are there.
 */
#include "host/recording/VersionResource.h"

#include <cstring>

namespace atshost {

namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::size_t kFixedBytes = 52;  // VS_FIXEDFILEINFO
constexpr std::size_t kBlockHead = 6;    // wLength, wValueLength, wType
constexpr int kMostDepth = 4;            // VS_VERSIONINFO, StringFileInfo, a table, a string

// Puts the number together byte by byte, so p needs no alignment and the result does not depend on
// the machine's byte order.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(U16(p)) | static_cast<std::uint32_t>(U16(p + 2)) << 16;
}
// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8. Offsets count from the start of the
// resource, not of the block.
std::size_t Aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// UTF-16 (little-endian) to UTF-8, up to a NUL or the end; a lone surrogate becomes U+FFFD.
std::string Utf8(const std::uint8_t* p, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = U16(p + 2 * i);
        if (c == 0) break;
        // A high surrogate takes the unit after it only if that is a low one. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. Otherwise the unit after it is left for the next
        // round.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = U16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One block of the resource and those inside it: each a length, a value's length, a type (1 for
// text), a NUL-ended UTF-16 key, its value and its children, each part on a 4-byte boundary.
class Blocks {
  public:
    Blocks(const std::vector<std::uint8_t>& bytes, VersionResource& r) : b_(bytes), r_(r) {}

    // Needs at <= end <= the size of the bytes, since end - at is unsigned and would wrap. On
    // false, why holds the reason, and r_ keeps what was read so far.
    bool Read(std::size_t at, std::size_t end, int depth, std::string& why) {
        if (depth > kMostDepth)
            return (why = "blocks nest deeper than a version resource's", false);
        if (end - at < kBlockHead) return (why = "a block is cut short at byte " + At(at), false);
        const std::size_t length = U16(&b_[at]);
        const std::size_t valueLength = U16(&b_[at + 2]);
        const bool text = U16(&b_[at + 4]) == 1;
        // The length includes the six bytes of the head. Once it is known to fit the parent, every
        // read below only has to stay before blockEnd.
        if (length < kBlockHead || length > end - at) {
            return (why = "a block at byte " + At(at) + " runs past its parent", false);
        }
        const std::size_t blockEnd = at + length;
        std::size_t p = at + kBlockHead;
        const std::size_t keyStart = p;
        while (p + 2 <= blockEnd && U16(&b_[p]) != 0) p += 2;
        if (p + 2 > blockEnd) return (why = "a key at byte " + At(keyStart) + " has no end", false);
        const std::string key = Utf8(&b_[keyStart], (p - keyStart) / 2);
        p = Aligned(p + 2);
        // A text value's length counts UTF-16 units and a binary one's counts bytes, so a text
        // length of 5 means 10 bytes.
        const std::size_t valueBytes = text ? 2 * valueLength : valueLength;
        const std::size_t valueStart = p;
        if (valueStart > blockEnd) return true;  // no room for a value: a block with none
        // A value said to be longer than its block is cut at the block's end, not refused.
        const std::size_t valueEnd = std::min(valueStart + valueBytes, blockEnd);
        if (depth == 0) {
            if (key != "VS_VERSION_INFO") return (why = "it does not start VS_VERSION_INFO", false);
            if (valueEnd - valueStart >= kFixedBytes && U32(&b_[valueStart]) == kFixedSignature) {
                r_.hasFixed = true;
                const std::uint8_t* f = &b_[valueStart];
                // Each version is two 32-bit numbers with the upper half first in meaning but
                // second in the bytes. For 5.8.7554.391 the 5 is at 10, the 8 at 8, the 7554 at 14
                // and the 391 at 12.
                r_.fileVersion = {U16(f + 10), U16(f + 8), U16(f + 14), U16(f + 12)};
                r_.productVersion = {U16(f + 18), U16(f + 16), U16(f + 22), U16(f + 20)};
            }
        }
        // Depth 3 is a string: the root is 0, StringFileInfo 1 and its table 2. The flags were set
        // when the walk entered the table.
        if (depth == 3 && inStrings_ && firstTable_) {
            r_.strings.emplace_back(key, Utf8(&b_[valueStart], (valueEnd - valueStart) / 2));
            return true;
        }
        const bool strings = depth == 1 && key == "StringFileInfo";
        for (std::size_t c = Aligned(valueEnd); c + kBlockHead <= blockEnd;) {
            const std::size_t childLength = U16(&b_[c]);
            if (childLength == 0) break;  // padding
            // A string table (the children of StringFileInfo): only the first one's strings.
            if (depth == 1) {
                inStrings_ = strings;
                // tables_ goes up only under StringFileInfo and is never reset during the walk, so
                // a table in a second such block does not count as the first.
                firstTable_ = strings && tables_++ == 0;
            }
            if (!Read(c, blockEnd, depth + 1, why)) return false;
            // Read has refused a child shorter than its head, so c moves forward each time and the
            // loop ends.
            c = Aligned(c + childLength);
        }
        return true;
    }

  private:
    static std::string At(std::size_t at) { return std::to_string(at); }
    const std::vector<std::uint8_t>& b_;
    VersionResource& r_;
    bool inStrings_ = false;
    bool firstTable_ = false;
    int tables_ = 0;
};

std::string Dotted(const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

}  // namespace

std::string VersionResource::String(const std::string& name) const {
    for (const auto& [key, value] : strings) {
        if (key == name) return value;
    }
    return {};
}

bool ReadVersionResource(const std::vector<std::uint8_t>& bytes, VersionResource& resource,
                         std::string& why) {
    resource = VersionResource{};
    if (bytes.empty()) return (why = "none", false);
    Blocks blocks(bytes, resource);
    return blocks.Read(0, bytes.size(), 0, why);
}

std::string DescribeVersion(const VersionResource& r) {
    std::string product = r.String("ProductName");
    const std::string productVersion = r.String("ProductVersion");
    if (!productVersion.empty()) product += (product.empty() ? "" : " ") + productVersion;
    std::string about;
    for (const char* name : {"FileDescription", "OriginalFilename", "CompanyName"}) {
        const std::string value = r.String(name);
        // A value of a single space counts as missing, so it leaves no stray comma in the list.
        if (value.empty() || value == " ") continue;
        about += (about.empty() ? "" : ", ") + value;
    }
    std::string text = product;
    if (!about.empty()) text += (text.empty() ? "" : " ") + ("(" + about + ")");
    // Each part brings its separator only if something stands before it. With no strings the text
    // is just "file version 5.8.7554.391".
    if (r.hasFixed) text += (text.empty() ? "" : ", ") + ("file version " + Dotted(r.fileVersion));
    return text.empty() ? "a version resource with no version in it" : text;
}

}  // namespace atshost
