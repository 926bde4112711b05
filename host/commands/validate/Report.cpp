#include "host/commands/validate/Report.h"

#include <cstdio>

#include "host/platform/Files.h"
#include "host/outputs/Markup.h"

namespace atshost::validate {

namespace {

// Details shown under a check's line; the JSON report has all that were kept.
constexpr std::size_t kShownDetails = 8;
constexpr int kIdColumn = 24;
// What an unfinished report says in place of a verdict.
constexpr char kNotFinished[] =
    "the validator did not finish: it was ended (or the plug-in ended it) before its verdict, "
    "and the results below are only those of the checks that had run";

std::string MachineText(unsigned machines) {
    if (machines == kAnyMachine) return "any";
    return machines == kX86 ? "x86" : "x64";
}

}  // namespace

void Report::Add(const Result& r) {
    results_.push_back(r);
    std::printf("%-4s  %-*s %s\n", StatusName(r.status), kIdColumn, r.id.c_str(),
                r.summary.c_str());
    for (std::size_t i = 0; i < r.details.size() && i < kShownDetails; ++i) {
        std::printf("      - %s\n", r.details[i].text.c_str());
    }
    const std::size_t more =
        r.details.size() > kShownDetails ? r.details.size() - kShownDetails : 0;
    if (more + r.moreDetails > 0) {
        std::printf("      ... and %zu more\n", more + static_cast<std::size_t>(r.moreDetails));
    }
    std::fflush(stdout);
}

bool Report::Has(const std::string& id) const { return Find(id) != nullptr; }

const Result* Report::Find(const std::string& id) const {
    for (const Result& r : results_) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

int Report::Count(Status status) const {
    int n = 0;
    for (const Result& r : results_) n += r.status == status;
    return n;
}

std::string Report::Summary() const {
    return std::to_string(Count(Status::kPass)) + " passed, " +
           std::to_string(Count(Status::kFail)) + " failed, " +
           std::to_string(Count(Status::kWarn)) + " warnings, " +
           std::to_string(Count(Status::kSkip)) + " skipped";
}

bool Report::WriteJson(const std::string& path, std::string& error) const {
    AtomicFile out(path);
    if (out.ok()) {
        std::FILE* f = out.get();
        std::fprintf(f, "{\n  \"tool\": %s,\n  \"plugin\": %s,\n  \"machine\": %s,\n",
                     JsonString(header_.tool).c_str(), JsonString(header_.plugin).c_str(),
                     JsonString(header_.machine).c_str());
        std::fprintf(f, "  \"seed\": %llu,\n  \"checks\": [\n",
                     static_cast<unsigned long long>(header_.seed));
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const Result& r = results_[i];
            const CheckRow* row = FindCheck(r.id);
            std::fprintf(f,
                         "    {\"id\": %s, \"family\": %s, \"status\": %s, \"description\": %s,\n"
                         "     \"summary\": %s, \"more_details\": %d, \"details\": [",
                         JsonString(r.id).c_str(), JsonString(row ? row->family : "").c_str(),
                         JsonString(StatusName(r.status)).c_str(),
                         JsonString(row ? row->description : "").c_str(),
                         JsonString(r.summary).c_str(), r.moreDetails);
            for (std::size_t k = 0; k < r.details.size(); ++k) {
                std::fprintf(f, "%s\n       {\"text\": %s", k == 0 ? "" : ",",
                             JsonString(r.details[k].text).c_str());
                for (const auto& [key, value] : r.details[k].fields) {
                    std::fprintf(f, ", %s: %s", JsonString(key).c_str(), JsonString(value).c_str());
                }
                std::fprintf(f, "}");
            }
            std::fprintf(f, "]}%s\n", i + 1 < results_.size() ? "," : "");
        }
        std::fprintf(f,
                     "  ],\n  \"summary\": {\"pass\": %d, \"fail\": %d, \"warn\": %d, "
                     "\"skip\": %d},\n",
                     Count(Status::kPass), Count(Status::kFail), Count(Status::kWarn),
                     Count(Status::kSkip));
        std::fprintf(f, "  \"pluginOutput\": %s, \"pluginOutputLeftOut\": %llu,\n",
                     JsonString(output_).c_str(), static_cast<unsigned long long>(outputLeftOut_));
        std::fprintf(f, "  \"finished\": %s%s\n}\n", finished_ ? "true" : "false",
                     finished_ ? "" : (",\n  \"error\": " + JsonString(kNotFinished)).c_str());
    }
    if (out.Commit()) return true;
    error = out.error();
    return false;
}

bool Report::WriteJunit(const std::string& path, std::string& error) const {
    AtomicFile out(path);
    if (out.ok()) {
        std::FILE* f = out.get();
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<testsuites name=\"atshost validate\">\n"
                     "  <testsuite name=%s tests=\"%zu\" failures=\"%d\" errors=\"%d\" "
                     "skipped=\"%d\">\n",
                     ("\"" + XmlEscaped(header_.plugin) + "\"").c_str(),
                     results_.size() + (finished_ ? 0 : 1), Count(Status::kFail), finished_ ? 0 : 1,
                     Count(Status::kSkip));
        if (!finished_) {
            std::fprintf(f,
                         "    <testcase classname=\"validate\" name=\"verdict\">\n"
                         "      <error message=\"%s\"/>\n    </testcase>\n",
                         XmlEscaped(kNotFinished).c_str());
        }
        for (const Result& r : results_) {
            const CheckRow* row = FindCheck(r.id);
            std::fprintf(f, "    <testcase classname=\"validate.%s\" name=\"%s\">",
                         XmlEscaped(row ? row->family : "").c_str(), XmlEscaped(r.id).c_str());
            std::string body = r.summary;
            for (const Detail& d : r.details) body += "\n" + d.text;
            if (r.status == Status::kFail) {
                std::fprintf(f, "\n      <failure message=\"%s\">%s</failure>\n    ",
                             XmlEscaped(r.summary).c_str(), XmlEscaped(body).c_str());
            } else if (r.status == Status::kSkip) {
                std::fprintf(f, "\n      <skipped message=\"%s\"/>\n    ",
                             XmlEscaped(r.summary).c_str());
            } else {
                std::fprintf(f, "\n      <system-out>%s%s</system-out>\n    ",
                             r.status == Status::kWarn ? "WARN: " : "", XmlEscaped(body).c_str());
            }
            std::fprintf(f, "</testcase>\n");
        }
        std::fprintf(f, "  </testsuite>\n</testsuites>\n");
    }
    if (out.Commit()) return true;
    error = out.error();
    return false;
}

std::string ListChecks() {
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %-11s %-4s %-18s %s\n", kIdColumn, "ID", "FAMILY", "ON",
                  "NEEDS", "CHECKS THAT");
    out += line;
    for (const CheckRow& row : Registry()) {
        std::string needs;
        for (const char* n : row.needs) {
            if (n != nullptr) needs += (needs.empty() ? "" : ",") + std::string(n);
        }
        std::snprintf(line, sizeof line, "%-*s %-11s %-4s %-18s %s\n", kIdColumn, row.id,
                      row.family, MachineText(row.machines).c_str(),
                      needs.empty() ? "-" : needs.c_str(), row.description);
        out += line;
    }
    return out;
}

}  // namespace atshost::validate
