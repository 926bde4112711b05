// The page's data while the run plays: each of its JSON arrays grows in memory a block at a time
// and moves, block by block, to one scratch file beside the page, so that a long run costs disk,
// not memory; at the end each array is copied out whole, in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/platform/AtomicFile.h"
#include "host/platform/Files.h"

namespace atshost::page {

// An array holds this much text in memory before it goes to the scratch file as a block: with the
// page's two thousand arrays or so, their text takes under 8 MB of memory however long the run
// and whatever the plug-in writes (a drive's few busy arrays take far less).
inline constexpr std::size_t kBlockBytes = 2048;
inline constexpr std::uint64_t kNoBlock = std::numeric_limits<std::uint64_t>::max();

class Spool;

// The items of one of the page's JSON arrays, comma-separated, in the order they come.
class SpooledArray {
  public:
    explicit SpooledArray(Spool& spool) : spool_(&spool) {}

    // The text to append the next item to, after its comma.
    std::string& Next();
    std::uint64_t size() const { return count_; }
    // The spool that keeps it, which copies it out.
    Spool& spool() const { return *spool_; }

  private:
    friend class Spool;
    Spool* spool_;
    std::string text_;  // what is not in the scratch file yet
    std::uint64_t first_ = kNoBlock, last_ = kNoBlock;
    std::uint64_t count_ = 0;
};

// The scratch file the arrays move to block by block while the run plays, each block linked to
// the next of its array, so that every array can be copied out whole at the end.
class Spool {
  public:
    // The scratch file goes beside the file at `besides`; check ok().
    explicit Spool(const std::string& besides);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Moves the text of a in memory to the scratch file, as its next block.
    void Store(SpooledArray& a);
    // Ends the writing; from now on the arrays are read back.
    bool Finish();
    // Writes the items of a to out: its blocks in the scratch file, then what is still in memory.
    bool CopyOut(const SpooledArray& a, std::FILE* out);

  private:
    void Fail();

    ScratchFile scratch_;
    OpenedFile file_;
    std::uint64_t end_ = 0;  // the scratch file's length
    std::string error_;
    std::vector<char> copy_;
};

inline std::string& SpooledArray::Next() {
    if (text_.size() >= kBlockBytes) spool_->Store(*this);
    if (count_++ > 0) text_ += ',';
    return text_;
}

}  // namespace atshost::page
