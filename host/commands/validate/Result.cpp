/*
 * Turns check results into single-string messages and back. A message is a list of parts split by
 * kField; within a detail's part, kRecord comes before each key and kPair between the key and its
 * value. EncodeResult and Decode have to agree on the order of the parts, and both take the status
 * words from StatusName, so those words are part of the message format as well as of the printed
 * report.
 */
#include "host/commands/validate/Result.h"

#include <cstdlib>

namespace atshost::validate {

namespace {

// Separators that never occur in the texts, which are cleaned of control characters first.
constexpr char kField = '\x1F';
constexpr char kRecord = '\x1E';
constexpr char kPair = '\x1D';

std::string Clean(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xE3 would be negative and
        // be blanked as a control character.
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        // Without a further separator the count is huge and substr stops at the end of the text.
        // Empty parts are kept and there is at least one part, so Decode may read parts[0]
        // unchecked.
        parts.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return parts;
        at = next + 1;
    }
}

}  // namespace

const char* StatusName(Status status) {
    switch (status) {
        case Status::kPass:
            return "PASS";
        case Status::kWarn:
            return "WARN";
        case Status::kFail:
            return "FAIL";
        case Status::kSkip:
            return "SKIP";
    }
    return "?";
}

std::string EncodeBegin(const std::string& id) { return "begin" + std::string(1, kField) + id; }

std::string EncodeResult(const Result& r) {
    std::string out = "result";
    out += kField + Clean(r.id) + kField + StatusName(r.status) + kField + Clean(r.summary) +
           kField + std::to_string(r.moreDetails);
    for (const Detail& d : r.details) {
        out += kField + Clean(d.text);
        for (const auto& [key, value] : d.fields)
            out += kRecord + Clean(key) + kPair + Clean(value);
    }
    return out;
}

std::string Decode(const std::string& message, std::string& id, Result& result) {
    const std::vector<std::string> parts = Split(message, kField);
    if (parts[0] == "begin" && parts.size() == 2) {
        id = parts[1];
        return "begin";
    }
    // Five parts come before the details: the kind, id, status, summary and moreDetails.
    if (parts[0] != "result" || parts.size() < 5) return "";
    result = Result{};
    result.id = parts[1];
    for (Status s : {Status::kPass, Status::kWarn, Status::kFail, Status::kSkip}) {
        if (parts[2] == StatusName(s)) result.status = s;
    }
    result.summary = parts[3];
    result.moreDetails = std::atoi(parts[4].c_str());
    for (std::size_t i = 5; i < parts.size(); ++i) {
        const std::vector<std::string> records = Split(parts[i], kRecord);
        Detail d;
        d.text = records[0];
        for (std::size_t k = 1; k < records.size(); ++k) {
            const std::size_t at = records[k].find(kPair);
            if (at == std::string::npos) continue;
            d.fields.emplace_back(records[k].substr(0, at), records[k].substr(at + 1));
        }
        result.details.push_back(std::move(d));
    }
    return "result";
}

}  // namespace atshost::validate
