// Writes a stream that is made in parts, several at once on threads of their own: each thread
// makes every n-th part into blocks of its own, and the calling thread writes the blocks in the
// order of the parts, so that the file is as if made in one pass while the system's copying of
// one block overlaps the making of the next parts. A thread whose blocks are all full waits until
// the writing reaches its part. Where no thread can be started, the calling thread makes and
// writes the parts in turn. The stream must be fresh and is the caller's to close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace atshost {

class PartWriter {
    struct Shared;
    struct Maker;

  public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // Where one part is made: its text goes into blocks, which are handed over as they fill.
    class Blocks {
      public:
        // Where the next size bytes (at most kBlockBytes) go; then Wrote(their end).
        char* Room(std::size_t size) {
            if (static_cast<std::size_t>(start_ + kBlockBytes - at_) < size) Hand();
            return at_;
        }
        void Wrote(char* end) { at_ = end; }
        void Put(const char* text, std::size_t size);

      private:
        friend class PartWriter;
        explicit Blocks(Maker& maker);
        void Hand(bool last = false);

        Maker& maker_;
        char* start_;
        char* at_;
    };

    // Makes a part into blocks; false if it cannot be made, which ends the writing.
    using MakePart = std::function<bool(std::uint64_t part, Blocks& blocks)>;

    enum class Outcome { Written, WriteFailed, Unmade, Interrupted };

    // Writes parts parts, made by make, to out, on up to threads threads of their own (none: on
    // the calling thread alone); progress is told each part as its writing begins. A write that
    // fails, a part that cannot be made and Ctrl+C end the writing (with WriteFailed the reason is
    // the failed write's).
    static Outcome Write(std::FILE* out, std::uint64_t parts, const MakePart& make,
                         const std::function<void(std::uint64_t part)>& progress,
                         std::string& reason, int threads = Threads());

    // One fewer than the machine runs at once (the calling thread writes), from 1 to
    // kMostThreads: beyond that the writing, not the making, is what the parts wait for.
    static int Threads();
    static constexpr int kMostThreads = 4;
};

}  // namespace atshost
