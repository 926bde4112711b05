// The emitter every CI report of atshost is written with (run, validate and check-train, JSON and
// JUnit XML alike): values escaped once (Markup.h), separators and indentation kept by the
// emitter, each container laid out as its report has always been laid out, so that a report
// changes only when what it says does. Both write as they go. Hand-written rather than
// nlohmann-json, measured: run's report of a million expect statements takes atshost 4.8 MB at
// most, where the same report held as an nlohmann::ordered_json tree takes 721 MB before a byte
// is written; and its dump has two layouts only (all on one line without blanks, or every value
// on a line of its own), neither of them the reports'.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace atshost {

class JsonEmitter {
  public:
    // Where a container's items go: on its own line after ", " (the default), or each on a line
    // of its own after indent blanks, the close on a line of its own after closeIndent blanks or,
    // with kRightAfter, right after the last item. An empty container is [] or {} either way.
    struct Layout {
        int indent = -1;
        int closeIndent = 0;
    };
    static constexpr int kRightAfter = -1;
    static constexpr Layout Lines(int indent, int closeIndent) { return {indent, closeIndent}; }

    explicit JsonEmitter(std::FILE* out) : out_(out) {}

    // A value: the document, an array's next item, or the value of the Key just written.
    void Object(Layout layout);
    void Array(Layout layout);
    void Object() { Object(Layout{}); }
    void Array() { Array(Layout{}); }
    void String(std::string_view text);
    void Int(long long value);
    void Unsigned(unsigned long long value);
    // A number with a fixed count of decimals (a time in seconds, say).
    void Fixed(double value, int decimals);
    void Bool(bool value);
    // Ends the innermost object or array.
    void End();
    // An object's next member; its value follows.
    JsonEmitter& Key(std::string_view key);
    // The next item of this container, laid out on one line, starts a line of its own after
    // indent blanks.
    JsonEmitter& Break(int indent);

    // Ends the document's line; false when the file could not be written.
    bool Finish();

  private:
    struct Container {
        Layout layout;
        int items = 0;
        char close;
    };
    void Item();  // the separator before an item
    void Begin(char open, char close, Layout layout);

    std::FILE* out_;
    std::vector<Container> open_;
    int breakAt_ = -1;
    bool afterKey_ = false;
};

class XmlEmitter {
  public:
    using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

    // Writes the XML declaration.
    explicit XmlEmitter(std::FILE* out);

    // An element whose children each go on a line of their own, two blanks deeper than it, its
    // end tag on a line of its own; or, oneLine, all of them and the end tag right after it.
    void Open(std::string_view name, Attributes attributes, bool oneLine = false);
    void Close();
    // <name a="v"/>
    void Empty(std::string_view name, Attributes attributes);
    // <name a="v">text</name>
    void Text(std::string_view name, Attributes attributes, std::string_view text);

    // Ends the document's line; false when the file could not be written.
    bool Finish();

  private:
    struct Element {
        std::string name;
        bool oneLine;
        int children = 0;
    };
    void StartTag(std::string_view name, Attributes attributes, const char* end);

    std::FILE* out_;
    std::vector<Element> open_;
};

}  // namespace atshost
