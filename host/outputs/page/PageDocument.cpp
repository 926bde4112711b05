#include "host/outputs/page/PageDocument.h"

#include <string>
#include <string_view>

#include "host/outputs/Markup.h"
#include "host/outputs/ViewerAssets.h"
#include "host/outputs/page/JsonText.h"

namespace atshost::page {

namespace {

// The page as it goes out: text, and spooled arrays copied out between brackets.
class PageOut {
  public:
    PageOut(std::FILE* out, Spool& spool) : out_(out), spool_(spool) {}

    PageOut& operator<<(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), out_);
        return *this;
    }
    PageOut& operator<<(const SpooledArray& a) {
        *this << "[";
        spool_.CopyOut(a, out_);
        return *this << "]";
    }
    PageOut& operator<<(const FrameSteps& f) { return *this << f.items; }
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

// The speed's change points, and its bucket levels that are worth their bytes.
void WriteSpeed(PageOut& o, const Recording& d) {
    o << "{\"f\":" << d.speedFrames << ",\"v\":" << d.speedValues << ",\"levels\":[";
    std::uint64_t size = kFinestBucket;
    bool firstLevel = true;
    for (const SpeedLevel& level : d.levels) {
        // A level is worth its bytes only while it has fewer buckets than there are changes.
        if (level.count > 1 && level.count < d.speedValues.size()) {
            o << (firstLevel ? "" : ",") << "{\"size\":";
            o.Int(static_cast<std::int64_t>(size))
                << ",\"lo\":" << level.lo << ",\"hi\":" << level.hi << "}";
            firstLevel = false;
        }
        size *= kBucketGrowth;
    }
    o << "]}";
}

// Each slot the plug-in changed: which it is, its name, its change points and, with a host, what
// the host did with it.
void WriteSlots(PageOut& o, const Recording& d) {
    o << "[";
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
            const HostActions& a = d.actions[slot - kSoundBase];
            o << ",\"host\":{\"f\":" << a.frames << ",\"a\":" << a.actions << ",\"t\":" << a.texts
              << "}";
        }
        o << "}";
    }
    o << "]";
}

// The run's data, as the page's script reads it.
void WriteRunData(PageOut& o, const Recording& d) {
    o << "{\"title\":";
    o.String(d.scenario.fileName) << ",\"frames\":";
    o.Int(static_cast<std::int64_t>(d.frames))
        << ",\"marked\":" << (d.markUnwritten ? "true" : "false") << ",\"host\":";
    if (d.host) {
        o.String(d.host->name);
    } else {
        o << "null";
    }
    o << ",\"clock\":{\"f\":" << d.runFrames << ",\"t\":" << d.runTimes
      << ",\"step\":" << d.runSteps << "},\"speed\":";
    WriteSpeed(o, d);
    o << ",\"brake\":" << d.brake << ",\"power\":" << d.power << ",\"reverser\":" << d.reverser
      << ",\"constantSpeed\":" << d.constantSpeed << ",\"slots\":";
    WriteSlots(o, d);
    o << ",\"calls\":" << d.calls << ",\"expectations\":" << d.expectations << "}";
}

}  // namespace

void WritePageDocument(std::FILE* out, Recording& r) {
    PageOut o(out, r.spool);
    // The policy forbids every request, so the page works the same offline and leaks nothing.
    o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<link rel=\"icon\" href=\"data:,\">\n<title>"
      << XmlEscaped(r.scenario.fileName) << " · atshost run</title>\n<style>\n"
      << kViewerStyle
      << "</style>\n</head>\n<body>\n<script type=\"application/json\" id=\"run-data\">";
    WriteRunData(o, r);
    o << "</script>\n<script>\n" << kViewerScript << "</script>\n</body>\n</html>\n";
}

}  // namespace atshost::page
