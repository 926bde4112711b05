#include <iconv.h>

#include <cerrno>

#include "host/train/Encoding.h"

namespace atshost::train {

namespace {

// glibc's CP932 is Windows' code page 932 byte for byte, 0x5C a backslash and not a yen sign,
// which paths in train files rely on.
constexpr char kCodePage932[] = "CP932";

class Converter {
  public:
    Converter() : cd_(iconv_open("UTF-8", kCodePage932)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

}  // namespace

bool ShiftJisToUtf8(std::string_view bytes, std::string& to) {
    Converter converter;
    if (!converter.ok()) return false;
    // No Shift_JIS character takes more than three bytes of UTF-8 for each of its bytes.
    std::string out(bytes.size() * 3, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    if (iconv(converter.get(), &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    // A character cut off at the end leaves bytes unread without an error.
    if (inLeft != 0) return false;
    out.resize(out.size() - outLeft);
    to = std::move(out);
    return true;
}

}  // namespace atshost::train
