/*
 * Keeps the text of many growing arrays in one scratch file, as blocks chained per array. Store
 * appends a block and links it from the array's previous one; Finish then switches the file from
 * writing to reading, after which CopyOut follows the chain. The first failure is remembered, and
 * later file work is skipped once it is set.
 */
#include "host/outputs/page/Spool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace atshost::page {

namespace {

constexpr std::size_t kCopyBytes = 1 << 16;

// Each block in the scratch file starts with this: where the next block of its array is (linked
// once that one is written), and how many bytes of text follow.
struct BlockHeader {
    // Has to stay the first field: Store links a block by overwriting just these bytes at the
    // block's start.
    std::uint64_t next = kNoBlock;
    std::uint64_t length = 0;
};

}  // namespace

Spool::Spool(const std::string& besides) : scratch_(besides, "scratch"), copy_(kCopyBytes) {
    if (!scratch_.ok()) {
        error_ = scratch_.error();
        return;
    }
    file_.reset(OpenStream(scratch_.path(), "wb"));
    if (!file_) Fail();
}

void Spool::Store(SpooledArray& a) {
    const BlockHeader header{kNoBlock, a.text_.size()};
    const std::uint64_t at = end_;
    // A first block needs no seek, because each successful Store leaves the position at the end of
    // the file. Linking moves it back to the earlier header, so it must return to at before the
    // new block is written.
    if (ok()) {
        // The array's last block so far now leads to this one.
        const bool linked =
            a.last_ == kNoBlock ||
            (Seek(file_.get(), a.last_) && std::fwrite(&at, sizeof at, 1, file_.get()) == 1 &&
             Seek(file_.get(), at));
        if (!linked || std::fwrite(&header, sizeof header, 1, file_.get()) != 1 ||
            std::fwrite(a.text_.data(), 1, a.text_.size(), file_.get()) != a.text_.size()) {
            Fail();
        }
    }
    if (a.first_ == kNoBlock) a.first_ = at;
    a.last_ = at;
    end_ += sizeof header + a.text_.size();
    // Emptied even after a failure, so memory stays bounded while the run goes on.
    a.text_.clear();
}

bool Spool::Finish() {
    if (!ok()) return false;
    const bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
    // release() hands the stream over, so that file_ does not close it a second time.
    const bool closed = std::fclose(file_.release()) == 0;
    if (!written || !closed) return (Fail(), false);
    file_.reset(OpenStream(scratch_.path(), "rb"));
    if (!file_) return (Fail(), false);
    return true;
}

bool Spool::CopyOut(const SpooledArray& a, std::FILE* out) {
    for (std::uint64_t at = a.first_; at != kNoBlock && ok();) {
        BlockHeader header;
        if (!Seek(file_.get(), at) || std::fread(&header, sizeof header, 1, file_.get()) != 1) {
            return (Fail(), false);
        }
        for (std::uint64_t left = header.length; left > 0;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyBytes));
            if (std::fread(copy_.data(), 1, n, file_.get()) != n) return (Fail(), false);
            std::fwrite(copy_.data(), 1, n, out);
            left -= n;
        }
        at = header.next;
    }
    // Finish does not store the remainder, so the newest items are still in memory and come last.
    // An array that never filled a block consists of this part alone.
    std::fwrite(a.text_.data(), 1, a.text_.size(), out);
    return ok();
}

void Spool::Fail() {
    if (error_.empty()) {
        error_ = scratch_.path() + ": cannot keep the page's data: " + std::strerror(errno);
    }
}

}  // namespace atshost::page
