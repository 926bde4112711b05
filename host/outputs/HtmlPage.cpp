// Sections: the spool (each series of the page kept in a scratch file as it grows) · the recorded
// changes (Data) · recording frames, calls and expectations · the page, its JSON assembled from the
// spooled series.
#include "host/outputs/HtmlPage.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "host/hosts/SoundModel.h"
#include "host/outputs/Markup.h"
#include "host/outputs/ViewerAssets.h"
#include "host/platform/Files.h"

namespace atshost {

namespace {

// A slot the plug-in left unwritten on a frame (only with unwritten slots marked).
constexpr std::int64_t kNoValue = std::numeric_limits<std::int64_t>::min();

// Speed buckets of 64 frames, then each level eight times the one before.
constexpr std::uint64_t kFinestBucket = 64;
constexpr std::uint64_t kBucketGrowth = 8;
constexpr int kSpeedLevels = 6;

// ---- The spool ----

// A series holds this much text in memory before it goes to the scratch file as a block: with the
// page's two thousand series or so, their text takes under 8 MB of memory however long the run
// and whatever the plug-in writes (a drive's few busy series take far less).
constexpr std::size_t kBlockBytes = 2048;
constexpr std::uint64_t kNoBlock = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kCopyBytes = 1 << 16;

// Each block in the scratch file starts with this: where the next block of its series is (linked
// once that one is written), and how many bytes of text follow.
struct BlockHeader {
    std::uint64_t next = kNoBlock;
    std::uint64_t length = 0;
};

bool Seek(std::FILE* f, std::uint64_t at) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<long long>(at), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0;
#endif
}

class Spool;

// The items of one of the page's JSON arrays, comma-separated, in the order they come.
class Series {
  public:
    explicit Series(Spool& spool) : spool_(&spool) {}

    // The text to append the next item to, after its comma.
    std::string& Next();
    std::uint64_t size() const { return count_; }

  private:
    friend class Spool;
    Spool* spool_;
    std::string text_;  // what is not in the scratch file yet
    std::uint64_t first_ = kNoBlock, last_ = kNoBlock;
    std::uint64_t count_ = 0;
};

// The scratch file the series move to block by block while the run plays, each block linked to
// the next of its series, so that every series can be copied out whole at the end.
class Spool {
  public:
    explicit Spool(const std::string& besides) : scratch_(besides, "scratch") {
        if (!scratch_.ok()) {
            error_ = scratch_.error();
            return;
        }
        file_.reset(OpenStream(scratch_.path(), "wb"));
        if (!file_) Fail();
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void Store(Series& s) {
        const BlockHeader header{kNoBlock, s.text_.size()};
        const std::uint64_t at = end_;
        if (ok()) {
            // The series' last block so far now leads to this one.
            const bool linked =
                s.last_ == kNoBlock ||
                (Seek(file_.get(), s.last_) && std::fwrite(&at, sizeof at, 1, file_.get()) == 1 &&
                 Seek(file_.get(), at));
            if (!linked || std::fwrite(&header, sizeof header, 1, file_.get()) != 1 ||
                std::fwrite(s.text_.data(), 1, s.text_.size(), file_.get()) != s.text_.size()) {
                Fail();
            }
        }
        if (s.first_ == kNoBlock) s.first_ = at;
        s.last_ = at;
        end_ += sizeof header + s.text_.size();
        s.text_.clear();
    }

    // Ends the writing; from now on the series are read back.
    bool Finish() {
        if (!ok()) return false;
        const bool written = std::fflush(file_.get()) == 0 && std::ferror(file_.get()) == 0;
        const bool closed = std::fclose(file_.release()) == 0;
        if (!written || !closed) return (Fail(), false);
        file_.reset(OpenStream(scratch_.path(), "rb"));
        if (!file_) return (Fail(), false);
        return true;
    }

    // Writes the items of s to out: its blocks in the scratch file, then what is still in memory.
    bool CopyOut(const Series& s, std::FILE* out) {
        for (std::uint64_t at = s.first_; at != kNoBlock && ok();) {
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
        std::fwrite(s.text_.data(), 1, s.text_.size(), out);
        return ok();
    }

  private:
    void Fail() {
        if (error_.empty()) {
            error_ = scratch_.path() + ": cannot keep the page's data: " + std::strerror(errno);
        }
    }

    ScratchFile scratch_;
    OpenedFile file_;
    std::uint64_t end_ = 0;  // the scratch file's length
    std::string error_;
    std::vector<char> copy_ = std::vector<char>(kCopyBytes);
};

std::string& Series::Next() {
    if (text_.size() >= kBlockBytes) spool_->Store(*this);
    if (count_++ > 0) text_ += ',';
    return text_;
}

// JSON text that may sit inside a <script> element: "<" is escaped so that no "</script>" ends
// it early, whatever a scenario names its slots.
void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendInt(std::string& out, std::int64_t v) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The shortest text that reads back as the same float, as the trace writes it; JSON has no
// non-finite numbers, so those are strings.
void AppendFloat(std::string& out, float v) {
    if (std::isnan(v)) {
        out += "\"nan\"";
    } else if (std::isinf(v)) {
        out += v > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
        char text[32];
        out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
}

// ---- The recorded changes ----

// Frames as differences from the one before, which keeps dense series short.
struct Frames {
    explicit Frames(Spool& spool) : items(spool) {}
    Series items;
    std::uint64_t previous = 0;

    void Add(std::uint64_t frame) {
        AppendInt(items.Next(), static_cast<std::int64_t>(frame - previous));
        previous = frame;
    }
};

struct Changes {
    explicit Changes(Spool& spool) : frames(spool), values(spool) {}
    Frames frames;
    Series values;
    std::int64_t last = 0;

    void Add(std::uint64_t frame, std::int64_t value) {
        if (values.size() > 0 && last == value) return;
        frames.Add(frame);
        std::string& out = values.Next();
        if (value == kNoValue) {
            out += "null";
        } else {
            AppendInt(out, value);
        }
        last = value;
    }
};

// What the host did with one sound slot: on which frames, which action, in the trace's words.
struct Actions {
    explicit Actions(Spool& spool) : frames(spool), actions(spool), texts(spool) {}
    Frames frames;
    Series actions, texts;
};

// The speed's minimum and maximum over buckets of one size; the bucket being filled is kept
// aside until the next begins.
struct Level {
    explicit Level(Spool& spool) : lo(spool), hi(spool) {}
    Series lo, hi;
    std::uint64_t count = 0;
    float low = NAN, high = NAN;  // over the finite speeds in the bucket

    void Close() {
        for (const auto& [series, v] : {std::pair{&lo, low}, std::pair{&hi, high}}) {
            std::string& out = series->Next();
            if (std::isnan(v)) {
                out += "null";
            } else {
                AppendFloat(out, v);
            }
        }
    }
};

// The clock as runs of one step: a run starts at a frame at a time, and each frame after it is
// step later.
struct ClockRun {
    std::uint64_t frame = 0;
    std::int64_t time = 0, step = 0;
};

}  // namespace

struct HtmlRecorder::Data {
    Data(const Scenario& s, bool marked, const HostProfile* h, const std::string& pagePath)
        : scenario(s), markUnwritten(marked), host(h), spool(pagePath) {
        for (int i = 0; i < kSpeedLevels; ++i) levels.emplace_back(spool);
        for (int i = 0; i < kAllSlots; ++i) slots.emplace_back(spool);
        if (host) {
            for (int i = 0; i < ats::kHostArraySize; ++i) actions.emplace_back(spool);
        }
    }

    const Scenario& scenario;
    bool markUnwritten;
    const HostProfile* host;
    std::uint64_t frames = 0;
    Spool spool;  // before every series, which it outlives

    bool clockStarted = false;
    ClockRun run;  // the current one, written when the next begins
    Frames runFrames{spool};
    Series runTimes{spool}, runSteps{spool};

    Frames speedFrames{spool};
    Series speedValues{spool};
    std::uint32_t lastSpeedBits = 0;
    std::vector<Level> levels;

    Changes brake{spool}, power{spool}, reverser{spool}, constantSpeed{spool};
    std::vector<Changes> slots;
    std::vector<Actions> actions;  // with a host only
    std::vector<bool> seen = std::vector<bool>(kAllSlots, false);
    std::vector<std::uint64_t> writtenOn = std::vector<std::uint64_t>(kAllSlots, 0);
    std::vector<std::uint16_t> writtenBefore;

    Series calls{spool}, expectations{spool};

    void Slot(int slot, std::uint64_t frame, std::int64_t value) {
        if (!seen[slot]) {
            seen[slot] = true;
            // Before the first frame the host's arrays hold zero; marked, nothing is written yet.
            if (!markUnwritten) slots[slot].Add(0, 0);
        }
        slots[slot].Add(frame, value);
    }

    void CloseRun() {
        runFrames.Add(run.frame);
        AppendInt(runTimes.Next(), run.time);
        AppendInt(runSteps.Next(), run.step);
    }
};

HtmlRecorder::HtmlRecorder(const Scenario& scenario, bool markUnwritten, const HostProfile* host,
                           const std::string& path)
    : path_(path), data_(std::make_unique<Data>(scenario, markUnwritten, host, path)) {}

HtmlRecorder::~HtmlRecorder() = default;

bool HtmlRecorder::ok() const { return data_->spool.ok(); }

const std::string& HtmlRecorder::error() const { return data_->spool.error(); }

// ---- Recording ----

void HtmlRecorder::Frame(const FrameView& f) {
    Data& d = *data_;
    d.frames = f.index;

    if (!d.clockStarted) {
        d.run = {f.index, f.time, 0};
        d.clockStarted = true;
    } else {
        const std::uint64_t into = f.index - d.run.frame;
        if (into == 1) {
            d.run.step = static_cast<std::int64_t>(f.time) - d.run.time;
        } else if (d.run.time + static_cast<std::int64_t>(into) * d.run.step != f.time) {
            d.CloseRun();
            d.run = {f.index, f.time, 0};
        }
    }

    std::uint32_t bits;
    std::memcpy(&bits, &f.speed, sizeof bits);
    if (d.speedValues.size() == 0 || bits != d.lastSpeedBits) {
        d.speedFrames.Add(f.index);
        AppendFloat(d.speedValues.Next(), f.speed);
        d.lastSpeedBits = bits;
    }
    std::uint64_t size = kFinestBucket;
    for (Level& level : d.levels) {
        if (level.count == 0 || (f.index - 1) % size == 0) {
            if (level.count > 0) level.Close();
            level.low = level.high = NAN;
            ++level.count;
        }
        if (std::isfinite(f.speed)) {
            if (std::isnan(level.low) || f.speed < level.low) level.low = f.speed;
            if (std::isnan(level.high) || f.speed > level.high) level.high = f.speed;
        }
        size *= kBucketGrowth;
    }

    d.brake.Add(f.index, f.command.brake);
    d.power.Add(f.index, f.command.power);
    d.reverser.Add(f.index, f.command.reverser);
    d.constantSpeed.Add(f.index, f.command.constantSpeed);

    for (int i = 0; i < f.touchedCount; ++i) {
        d.Slot(f.touched[i], f.index, SlotValue(f, f.touched[i]));
        d.writtenOn[f.touched[i]] = f.index;
    }
    if (d.markUnwritten) {
        // A slot written on the frame before but not on this one becomes a gap.
        for (std::uint16_t slot : d.writtenBefore) {
            if (d.writtenOn[slot] != f.index) d.Slot(slot, f.index, kNoValue);
        }
        d.writtenBefore.assign(f.touched, f.touched + f.touchedCount);
    }
    if (d.host == nullptr) return;
    for (int i = 0; i < f.soundEventCount; ++i) {
        const SoundEvent& e = f.soundEvents[i];
        char text[32];
        FormatSoundEvent(e, text, sizeof text);
        Actions& a = d.actions[e.slot];
        a.frames.Add(f.index);
        AppendInt(a.actions.Next(), static_cast<std::uint8_t>(e.action));
        AppendString(a.texts.Next(), text);
    }
}

void HtmlRecorder::Call(const HostCall& c) {
    Data& d = *data_;
    const CallRow& row = RowOf(c.call);
    std::string& out = d.calls.Next();
    out += '[';
    AppendInt(out, static_cast<std::int64_t>(d.frames));
    out += ',';
    AppendString(out, row.words);
    out += ',';
    AppendInt(out, c.line);
    for (int i = 0; i < row.argumentCount; ++i) {
        out += ',';
        AppendInt(out, c.args[i]);
    }
    out += ']';
}

void HtmlRecorder::Checked(const Statement& s, const Expectation& e, const std::string& failure) {
    Data& d = *data_;
    const bool held = failure.empty();
    std::string& out = d.expectations.Next();
    out += '[';
    AppendInt(out, static_cast<std::int64_t>(d.frames));
    out += ',';
    AppendInt(out, s.line);
    out += ',';
    AppendString(out, e.text);
    out += held ? ",1," : ",0,";
    AppendString(out,
                 held ? "" : d.scenario.fileName + ":" + std::to_string(s.line) + ": " + failure);
    out += ']';
}

// ---- The page ----

namespace {

// The page as it goes out: text, and series copied from the spool between brackets.
class PageOut {
  public:
    PageOut(std::FILE* out, Spool& spool) : out_(out), spool_(spool) {}

    PageOut& operator<<(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), out_);
        return *this;
    }
    PageOut& operator<<(const Series& s) {
        *this << "[";
        spool_.CopyOut(s, out_);
        return *this << "]";
    }
    PageOut& operator<<(const Frames& f) { return *this << f.items; }
    PageOut& operator<<(const Changes& c) {
        return *this << "{\"f\":" << c.frames << ",\"v\":" << c.values << "}";
    }
    PageOut& Int(std::int64_t v) {
        std::string text;
        AppendInt(text, v);
        return *this << text;
    }
    PageOut& String(std::string_view v) {
        std::string text;
        AppendString(text, v);
        return *this << text;
    }

  private:
    std::FILE* out_;
    Spool& spool_;
};

}  // namespace

bool HtmlRecorder::Write(std::string& error) {
    Data& d = *data_;
    // The clock's run and the speed's buckets still open end with the run.
    if (d.clockStarted) d.CloseRun();
    for (Level& level : d.levels) {
        if (level.count > 0) level.Close();
    }
    if (!d.spool.Finish()) return (error = d.spool.error(), false);

    AtomicFile file(path_);
    if (!file.ok()) return (error = file.error(), false);
    PageOut o(file.get(), d.spool);
    const std::string& title = d.scenario.fileName;
    // The policy forbids every request, so the page works the same offline and leaks nothing.
    o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<link rel=\"icon\" href=\"data:,\">\n<title>"
      << XmlEscaped(title) << " · atshost run</title>\n<style>\n"
      << kViewerStyle
      << "</style>\n</head>\n<body>\n<script type=\"application/json\" id=\"run-data\">";

    o << "{\"title\":";
    o.String(title) << ",\"frames\":";
    o.Int(static_cast<std::int64_t>(d.frames))
        << ",\"marked\":" << (d.markUnwritten ? "true" : "false") << ",\"host\":";
    if (d.host) {
        o.String(d.host->name);
    } else {
        o << "null";
    }
    o << ",\"clock\":{\"f\":" << d.runFrames << ",\"t\":" << d.runTimes
      << ",\"step\":" << d.runSteps << "},\"speed\":{\"f\":" << d.speedFrames
      << ",\"v\":" << d.speedValues << ",\"levels\":[";
    std::uint64_t size = kFinestBucket;
    bool firstLevel = true;
    for (const Level& level : d.levels) {
        // A level is worth its bytes only while it has fewer buckets than there are changes.
        if (level.count > 1 && level.count < d.speedValues.size()) {
            o << (firstLevel ? "" : ",") << "{\"size\":";
            o.Int(static_cast<std::int64_t>(size))
                << ",\"lo\":" << level.lo << ",\"hi\":" << level.hi << "}";
            firstLevel = false;
        }
        size *= kBucketGrowth;
    }
    o << "]},\"brake\":" << d.brake << ",\"power\":" << d.power << ",\"reverser\":" << d.reverser
      << ",\"constantSpeed\":" << d.constantSpeed << ",\"slots\":[";
    bool firstSlot = true;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (!d.seen[slot]) continue;
        const bool sound = slot >= kSoundBase;
        o << (firstSlot ? "" : ",") << "{\"sound\":" << (sound ? "true" : "false") << ",\"index\":";
        firstSlot = false;
        o.Int(sound ? slot - kSoundBase : slot) << ",\"name\":";
        o.String(d.scenario.slotNames[slot]) << ",\"changes\":" << d.slots[slot];
        if (sound && d.host) {
            // Actions are numbered as the host's sound model names them: loop, once, stop,
            // volume, not a command.
            const Actions& a = d.actions[slot - kSoundBase];
            o << ",\"host\":{\"f\":" << a.frames << ",\"a\":" << a.actions << ",\"t\":" << a.texts
              << "}";
        }
        o << "}";
    }
    o << "],\"calls\":" << d.calls << ",\"expectations\":" << d.expectations << "}";

    o << "</script>\n<script>\n" << kViewerScript << "</script>\n</body>\n</html>\n";
    if (!d.spool.ok()) return (error = d.spool.error(), false);
    if (!file.Commit()) return (error = file.error(), false);
    return true;
}

}  // namespace atshost
