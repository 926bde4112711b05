// The text of a scenario as its reader takes it apart: lines from a file or from memory, words
// with their columns, words quoted for messages, and numbers. Only the reader uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/scenario/Scenario.h"

namespace atshost {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Hands out one line at a time, without its line break, from text or from a file read in blocks;
// only the current line is held.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    explicit LineReader(std::FILE* file) : file_(file), buffer_(kBlock) {}

    // False at the end. A line over kMaxLineBytes comes back cut there, with tooLong set.
    bool Next(std::string_view& line, bool& tooLong) {
        tooLong = false;
        if (file_ == nullptr) {
            if (at_ >= text_.size()) return false;
            std::size_t end = text_.find('\n', at_);
            if (end == std::string_view::npos) end = text_.size();
            line = text_.substr(at_, end - at_);
            at_ = end + 1;
            if (line.size() > kMaxLineBytes) {
                line = line.substr(0, kMaxLineBytes);
                tooLong = true;
            }
            return true;
        }
        line_.clear();
        bool any = false;
        for (;;) {
            if (at_ == have_) {
                have_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
                at_ = 0;
                if (have_ == 0) break;
            }
            any = true;
            const char* start = buffer_.data() + at_;
            const void* found = std::memchr(start, '\n', have_ - at_);
            const std::size_t n = found ? static_cast<const char*>(found) - start : have_ - at_;
            const std::size_t room = kMaxLineBytes - line_.size();
            if (n > room) tooLong = true;
            line_.append(start, n < room ? n : room);
            at_ += n;
            if (found) {
                ++at_;
                break;
            }
        }
        line = line_;
        return any;
    }

    bool failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

  private:
    static constexpr std::size_t kBlock = 65536;
    std::string_view text_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t at_ = 0, have_ = 0;
    std::string line_;
};

struct Word {
    std::string_view text;
    int column;  // from 1, in characters
};

// Whether c separates words.
bool Blank(char c);
// Whether c continues a UTF-8 character rather than starting one.
bool Continuation(char c);

// The words of a line, each with the column it starts at.
void SplitWords(std::string_view line, std::vector<Word>& words);

// A word as a message shows it: cut to a readable length, control bytes written out.
std::string Quote(std::string_view word);

// Whether a equals b, the ASCII letters of a taken as capitals.
bool SameLetters(std::string_view a, std::string_view b);

// "a, b or c": the items with between them, last before the last one.
std::string Listed(const std::vector<std::string_view>& items, const char* between,
                   const char* last);

// Decimal within the 32-bit range, or hex as any 32-bit pattern (0xFFFFFFFF is -1).
bool ParseInt(std::string_view word, std::int32_t& value);

enum class SpeedRead { Ok, NotANumber, TooLarge };

// A decimal to the nearest 32-bit float (a magnitude too small for one becomes 0 or the nearest
// denormal), or nan, inf, -inf, or 0x and exactly 8 hex digits: the float's bit pattern (any NaN,
// with its sign and payload). Too large for a float is an error, not an infinity: it is far
// likelier a slip of the keyboard than a way of asking for one.
SpeedRead ParseSpeed(std::string_view word, float& value);
// The same for a double, whose bit pattern is 0x and exactly 16 hex digits.
SpeedRead ParseDouble(std::string_view word, double& value);

// How a float or a double is written so that those two read it back to the same bits: the
// shortest decimal that does, or where it is not finite, 0x and its bit pattern.
std::string FloatText(float value);
std::string DoubleText(double value);

}  // namespace atshost
