#include "host/outputs/ComparedPage.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/outputs/page/PageDocument.h"
#include "host/outputs/page/TraceInput.h"
#include "host/platform/AtomicFile.h"
#include "host/platform/Files.h"

namespace atshost {

namespace {

constexpr std::size_t kCopyBytes = 1 << 16;
// The run's data is the page's first script element, and its JSON holds no "<": the comparison
// goes right after the first end of a script element.
constexpr std::string_view kAfterRunData = "</script>\n";

// Copies in to out, with the comparison's element put after the run's data; false if the page
// has no run data to put it after, or cannot be read.
bool CopyWithComparison(std::FILE* in, std::FILE* out, page::Comparison& c) {
    std::vector<char> buffer(kCopyBytes);
    std::string carry;  // the bytes read that could still begin the marker
    bool placed = false;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0) break;
        if (placed) {
            std::fwrite(buffer.data(), 1, n, out);
            continue;
        }
        carry.append(buffer.data(), n);
        const std::size_t at = carry.find(kAfterRunData);
        if (at == std::string::npos) {
            const std::size_t keep = std::min(carry.size(), kAfterRunData.size() - 1);
            std::fwrite(carry.data(), 1, carry.size() - keep, out);
            carry.erase(0, carry.size() - keep);
            continue;
        }
        const std::size_t end = at + kAfterRunData.size();
        std::fwrite(carry.data(), 1, end, out);
        page::WriteComparisonElement(out, c);
        std::fwrite(carry.data() + end, 1, carry.size() - end, out);
        placed = true;
    }
    return placed && std::ferror(in) == 0;
}

}  // namespace

bool AddGoldenComparison(const std::string& pagePath, const std::string& scenarioName,
                         const std::string& traceCsv, const std::string& goldenCsv,
                         std::string& error) {
    page::Comparison c;
    c.ourLabel = "this run";
    c.theirLabel = "golden";
    c.theirsFirst = true;  // as the run's own message has it
    if (!page::CompareTraces(traceCsv, goldenCsv, pagePath, nullptr, c, error)) return false;
    c.ourFile = scenarioName;  // the trace may be a scratch file
    // The page is read from a copy, since it is written again in its own place.
    ScratchFile copy(pagePath, "page");
    if (!copy.ok()) return (error = copy.error(), false);
    if (!CopyFileInto(pagePath, copy.path(), error)) return false;
    const OpenedFile in(OpenStream(copy.path(), "rb"));
    if (!in) return (error = copy.path() + ": cannot read the page back", false);
    AtomicFile out(pagePath);
    if (!out.ok()) return (error = out.error(), false);
    if (!CopyWithComparison(in.get(), out.get(), c)) {
        return (error = pagePath + ": cannot add the golden comparison to the page", false);
    }
    if (!c.theirs->spool.ok()) return (error = c.theirs->spool.error(), false);
    if (!out.Commit()) return (error = out.error(), false);
    return true;
}

bool DiffTraces(const std::string& aCsv, const std::string& bCsv, const std::string& pagePath,
                page::Comparison& c, std::string& error) {
    c.ourLabel = "A";
    c.theirLabel = "B";
    c.ofTraces = true;
    if (pagePath.empty()) return page::CompareTraces(aCsv, bCsv, pagePath, nullptr, c, error);
    Scenario a;
    a.fileName = aCsv;
    page::Recording ours(a, false, nullptr, false, pagePath);
    if (!ours.spool.ok()) return (error = ours.spool.error(), false);
    if (!page::CompareTraces(aCsv, bCsv, pagePath, &ours, c, error)) return false;
    if (!ours.spool.Finish()) return (error = ours.spool.error(), false);
    AtomicFile out(pagePath);
    if (!out.ok()) return (error = out.error(), false);
    page::WritePageDocument(out.get(), ours, &c);
    for (const page::Spool* spool : {&ours.spool, &c.theirs->spool}) {
        if (!spool->ok()) return (error = spool->error(), false);
    }
    if (!out.Commit()) return (error = out.error(), false);
    return true;
}

}  // namespace atshost
