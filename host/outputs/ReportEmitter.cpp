/*
 * Writes JSON and XML straight to a stdio stream as the caller walks its data, holding in memory a
 * stack of the containers still open. In JSON, keys and values first pass through Item, which
 * writes the comma, line break or blank due before them; in XML, StartTag does the same for child
 * elements. End and Close take the innermost open container, so there must be one. Write errors
 * stay set on the stream while output goes on, and Finish turns them into its result.
 */
#include "host/outputs/ReportEmitter.h"

#include "host/outputs/Markup.h"

namespace atshost {

namespace {

void Blanks(std::FILE* out, int n) {
    for (int i = 0; i < n; ++i) std::fputc(' ', out);
}

}  // namespace

// ---- JSON ----

void JsonEmitter::Item() {
    // A value after its key belongs to the same member: Key has already written the separator and
    // counted the item.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    Container& o = open_.back();
    if (o.items > 0) std::fputc(',', out_);
    // The container's own indent comes first, then a pending Break, then the plain one-line
    // layout. In a one-line array holding 1 and 2, Break(4) before 3 gives "1, 2," and then 3 on
    // the next line after four blanks.
    if (o.layout.indent >= 0) {
        std::fputc('\n', out_);
        Blanks(out_, o.layout.indent);
    } else if (breakAt_ >= 0) {
        std::fputc('\n', out_);
        Blanks(out_, breakAt_);
    } else if (o.items > 0) {
        std::fputc(' ', out_);
    }
    breakAt_ = -1;
    ++o.items;
}

void JsonEmitter::Begin(char open, char close, Layout layout) {
    // This must come before the push, so that the separator and the count go to the parent and not
    // to the new container.
    Item();
    std::fputc(open, out_);
    open_.push_back({layout, 0, close});
}

void JsonEmitter::Object(Layout layout) { Begin('{', '}', layout); }
void JsonEmitter::Array(Layout layout) { Begin('[', ']', layout); }

void JsonEmitter::String(std::string_view text) {
    Item();
    std::fputs(JsonString(text).c_str(), out_);
}

void JsonEmitter::Int(long long value) {
    Item();
    std::fprintf(out_, "%lld", value);
}

void JsonEmitter::Unsigned(unsigned long long value) {
    Item();
    std::fprintf(out_, "%llu", value);
}

void JsonEmitter::Fixed(double value, int decimals) {
    Item();
    std::fprintf(out_, "%.*f", decimals, value);
}

void JsonEmitter::Bool(bool value) {
    Item();
    std::fputs(value ? "true" : "false", out_);
}

void JsonEmitter::End() {
    const Container o = open_.back();
    open_.pop_back();
    // An empty container closes right after its opening bracket, whatever its layout.
    if (o.layout.indent >= 0 && o.items > 0 && o.layout.closeIndent != kRightAfter) {
        std::fputc('\n', out_);
        Blanks(out_, o.layout.closeIndent);
    }
    std::fputc(o.close, out_);
}

JsonEmitter& JsonEmitter::Key(std::string_view key) {
    Item();
    std::fprintf(out_, "%s: ", JsonString(key).c_str());
    afterKey_ = true;
    return *this;
}

JsonEmitter& JsonEmitter::Break(int indent) {
    breakAt_ = indent;
    return *this;
}

bool JsonEmitter::Finish() {
    std::fputc('\n', out_);
    return std::ferror(out_) == 0;
}

// ---- XML ----

XmlEmitter::XmlEmitter(std::FILE* out) : out_(out) {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", out_);
}

void XmlEmitter::StartTag(std::string_view name, Attributes attributes, const char* end) {
    if (!open_.empty()) {
        Element& parent = open_.back();
        if (!parent.oneLine) {
            std::fputc('\n', out_);
            // The stack's size is the child's depth: with just the root open, its child gets two
            // blanks.
            Blanks(out_, 2 * static_cast<int>(open_.size()));
        }
        ++parent.children;
    }
    std::fprintf(out_, "<%.*s", static_cast<int>(name.size()), name.data());
    for (const auto& [key, value] : attributes) {
        std::fprintf(out_, " %.*s=\"%s\"", static_cast<int>(key.size()), key.data(),
                     XmlEscaped(value).c_str());
    }
    std::fputs(end, out_);
}

void XmlEmitter::Open(std::string_view name, Attributes attributes, bool oneLine) {
    StartTag(name, attributes, ">");
    open_.push_back({std::string(name), oneLine, 0});
}

void XmlEmitter::Close() {
    const Element o = open_.back();
    open_.pop_back();
    if (!o.oneLine && o.children > 0) {
        std::fputc('\n', out_);
        // The element is already popped, so the size is its own depth again and the end tag lines
        // up with its start tag.
        Blanks(out_, 2 * static_cast<int>(open_.size()));
    }
    std::fprintf(out_, "</%s>", o.name.c_str());
}

void XmlEmitter::Empty(std::string_view name, Attributes attributes) {
    StartTag(name, attributes, "/>");
}

void XmlEmitter::Text(std::string_view name, Attributes attributes, std::string_view text) {
    StartTag(name, attributes, ">");
    std::fprintf(out_, "%s</%.*s>", XmlEscaped(text).c_str(), static_cast<int>(name.size()),
                 name.data());
}

bool XmlEmitter::Finish() {
    std::fputc('\n', out_);
    return std::ferror(out_) == 0;
}

}  // namespace atshost
