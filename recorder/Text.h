// Text for a DLL with no C runtime: a UTF-16 builder over a buffer of fixed size, and UTF-8 to
// and from UTF-16. Portable (char16_t is Windows' wchar_t), so that the tests run it natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace atsrec {

// Appends to a caller's buffer, always NUL-terminated; what does not fit is dropped and marks
// the text truncated, never written past the end.
class TextBuilder {
  public:
    TextBuilder(char16_t* buffer, std::size_t capacity) : text_(buffer), capacity_(capacity) {
        Clear();
    }
    TextBuilder& Add(const char16_t* s);
    TextBuilder& Add(const char16_t* s, std::size_t n);
    TextBuilder& Add(const char* ascii);
    TextBuilder& Add(char16_t c);
    TextBuilder& Number(std::uint64_t value, int minimumDigits = 1);
    TextBuilder& Hex(std::uint64_t value, int digits);
    void Clear();
    // Back to an earlier size, dropping what was added since.
    void Cut(std::size_t size);

    const char16_t* text() const { return text_; }
    std::size_t size() const { return size_; }
    bool truncated() const { return truncated_; }

  private:
    char16_t* text_;
    std::size_t capacity_;  // including the terminator
    std::size_t size_ = 0;
    bool truncated_ = false;
};

std::size_t Length(const char16_t* s);
bool EqualIgnoringAsciiCase(const char16_t* s, std::size_t n, const char* ascii);

// UTF-16 to UTF-8, a lone surrogate becoming U+FFFD; returns the bytes written (at most
// capacity, never a character in part).
std::size_t ToUtf8(const char16_t* s, std::size_t n, std::uint8_t* out, std::size_t capacity);
// UTF-8 to UTF-16: false, writing nothing useful, where the bytes are no valid UTF-8 or do not
// fit; otherwise the units written in written.
bool FromUtf8(const std::uint8_t* in, std::size_t n, char16_t* out, std::size_t capacity,
              std::size_t& written);

}  // namespace atsrec
