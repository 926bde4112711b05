// Sections: what the writing and its makers share; a maker (one thread's share of the parts);
// the blocks of a part; the writing.
#include "host/platform/PartWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "host/platform/Interrupts.h"
#include "host/platform/SystemFiles.h"
#include "host/platform/Threads.h"

namespace atshost {

// ---- What the writing and its makers share ----

// The stream, and whether the writing has stopped.
struct PartWriter::Shared {
    Shared(std::FILE* file, const MakePart& maker, std::uint64_t count)
        : out(file), make(maker), parts(count) {}
    bool stopped() const { return stop.load(std::memory_order_acquire); }
    void Stop() { stop.store(true, std::memory_order_release); }
    // Writes a block; false, having stopped the writing, if the write failed.
    bool Put(const char* data, std::size_t size) {
        Reserve(size);
        if (size == 0 || std::fwrite(data, 1, size, out) == size) return (written += size, true);
        error = errno != 0 ? errno : EIO;
        Stop();
        return false;
    }

    // The file's space is reserved ahead of the writes, kReserveBytes at a time, without changing
    // its size: ext4 then copies the blocks into the file's pages faster than when each write must
    // also find room for them. A failed reservation is only a slower write.
    static constexpr std::uint64_t kReserveBytes = std::uint64_t{32} << 20;
    void Reserve(std::size_t size) {
        if (written + size <= reserved) return;
        if (!system::ReserveSpace(out, reserved, kReserveBytes)) return;
        reserved += kReserveBytes;
    }
    // Gives back the space reserved past the end.
    void ReleaseReserve() {
        if (reserved > written && system::GiveBackSpace(out, written)) reserved = written;
    }

    std::FILE* out;
    const MakePart& make;
    std::uint64_t parts;
    std::atomic<bool> stop{false};
    int error = 0;  // the failed write's errno
    std::uint64_t written = 0, reserved = 0;
};

// ---- A maker ----

// One thread's share of the parts, or (direct) the calling thread's when it makes them all. Its
// blocks go round: the thread fills one while the writing takes the others in turn.
struct PartWriter::Maker {
    static constexpr int kRing = 3;

    Maker(Shared& writing, bool writesItself) : shared(writing), direct(writesItself) {}

    char* Block(int index) { return &memory[static_cast<std::size_t>(index) * kBlockBytes]; }

    // Hands the block being filled over with its first used bytes, and returns the next one.
    char* Hand(std::size_t used, bool last, bool made) {
        if (shared.stopped()) return Block(filling);
        if (direct) {
            if (shared.Put(Block(filling), used) && Interrupted()) shared.Stop();
            return Block(filling);
        }
        handed[filling] = {used, last, made};
        full.Give();
        filling = (filling + 1) % kRing;
        free.Take();
        return Block(filling);
    }

    // The thread: every stride-th part from first on, until the writing stops.
    void Run() {
        go.Take();
        for (std::uint64_t part = first; part < shared.parts && !shared.stopped(); part += stride) {
            Blocks blocks(*this);
            const bool made = shared.make(part, blocks);
            Hand(static_cast<std::size_t>(blocks.at_ - blocks.start_), true, made);
            if (!made) return;
        }
    }

    struct Handed {
        std::size_t used;
        bool last;  // of its part
        bool made;  // false: its part could not be made
    };
    Shared& shared;
    bool direct;
    std::unique_ptr<char[]> memory{new char[kRing * kBlockBytes]};  // not cleared: filled first
    Handed handed[kRing] = {};
    Tokens free{kRing - 1};  // the blocks written and not yet refilled; the thread fills one
    Tokens full{0};          // the blocks handed over and not yet written
    Tokens go{0};            // given once the thread knows its parts
    int filling = 0;         // the block the thread fills
    int taking = 0;          // the next block to write
    std::uint64_t first = 0, stride = 1;
    Thread thread;
};

// ---- The blocks of a part ----

PartWriter::Blocks::Blocks(Maker& maker)
    : maker_(maker), start_(maker.Block(maker.filling)), at_(start_) {}

void PartWriter::Blocks::Hand(bool last) {
    start_ = at_ = maker_.Hand(static_cast<std::size_t>(at_ - start_), last, true);
}

void PartWriter::Blocks::Put(const char* text, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, kBlockBytes);
        std::memcpy(Room(n), text, n);
        at_ += n;
        text += n;
        size -= n;
    }
}

// ---- The writing ----

int PartWriter::Threads() { return std::clamp(ThreadsAtOnce() - 1, 1, kMostThreads); }

PartWriter::Outcome PartWriter::Write(std::FILE* out, std::uint64_t parts, const MakePart& make,
                                      const std::function<void(std::uint64_t part)>& progress,
                                      std::string& reason, int threads) {
    // The blocks are as large as a write gets: the stream's own buffer would only copy them.
    std::setvbuf(out, nullptr, _IONBF, 0);
    Shared shared(out, make, parts);
    bool made = true;
    std::vector<std::unique_ptr<Maker>> makers;
    while (makers.size() < std::min(static_cast<std::uint64_t>(threads), parts)) {
        auto maker = std::make_unique<Maker>(shared, false);
        if (!maker->thread.Start([](void* m) { static_cast<Maker*>(m)->Run(); }, maker.get())) {
            break;
        }
        makers.push_back(std::move(maker));
    }
    if (makers.empty()) {
        Maker self(shared, true);
        for (std::uint64_t part = 0; part < parts && made && !shared.stopped(); ++part) {
            progress(part);
            Blocks blocks(self);
            made = make(part, blocks);
            if (made) blocks.Hand(true);
        }
    } else {
        const std::uint64_t stride = makers.size();
        for (std::uint64_t i = 0; i < stride; ++i) {
            makers[i]->first = i;
            makers[i]->stride = stride;
            makers[i]->go.Give();
        }
        for (std::uint64_t part = 0; part < parts && made && !shared.stopped(); ++part) {
            progress(part);
            Maker& m = *makers[part % stride];
            for (bool last = false; !last && made && !shared.stopped();) {
                m.full.Take();
                const Maker::Handed handed = m.handed[m.taking];
                if (handed.made && shared.Put(m.Block(m.taking), handed.used) && Interrupted()) {
                    shared.Stop();
                }
                m.taking = (m.taking + 1) % Maker::kRing;
                m.free.Give();
                last = handed.last;
                made = handed.made;
            }
        }
        // A thread that waits for a free block is let go, and makes nothing more.
        shared.Stop();
        for (const auto& m : makers) {
            for (int k = 0; k < Maker::kRing; ++k) m->free.Give();
            m->thread.Join();
        }
    }
    shared.ReleaseReserve();
    if (shared.error != 0) return (reason = std::strerror(shared.error), Outcome::WriteFailed);
    if (!made) return Outcome::Unmade;
    return Interrupted() ? Outcome::Interrupted : Outcome::Written;
}

}  // namespace atshost
