/*
 * Finds the places where a script reads the plug-in's panel and works out the index wherever it is
 * a constant. The infix reader searches the text for the name and its brackets, while the postfix
 * reader splits the script into tokens and looks at the one before the function. Both pass the
 * index text to SlotOf, which evaluates it through ConstantValue. An index that does not evaluate
 * is still returned, with constant false and its text, so that the caller can report it.
 */
#include "host/train/FunctionScript.h"

#include <cmath>

#include "host/train/Text.h"
#include "host/train/TrainDat.h"

namespace atshost::train {

namespace {

constexpr std::string_view kInfixName = "pluginstate";
constexpr std::string_view kPostfixNames[] = {"pluginstate", "ats"};
// Two to the 31st. The size is tested before the cast in SlotOf, so the rounded value fits a
// 64-bit integer.
constexpr double kSlotLimit = 2147483648.0;

bool IdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A recursive descent over + - * / and parentheses.
class Expression {
  public:
    // Keeps a view, so the text must outlive the object. The position is not reset, so an object
    // serves for one evaluation.
    explicit Expression(std::string_view text) : s_(text) {}
    bool Evaluate(double& value) {
        if (!Sum(value)) return false;
        Skip();
        // Text left over makes the whole expression fail, as in "1 2", and so does a result that
        // overflowed to infinity.
        return at_ == s_.size() && std::isfinite(value);
    }

  private:
    void Skip() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    }
    bool Take(char c) {
        Skip();
        if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
        return false;
    }
    // Looping rather than recursing on the right side groups from the left: "8-3-2" gives 3, not
    // 7.
    bool Sum(double& v) {
        if (!Product(v)) return false;
        for (;;) {
            double r = 0;
            if (Take('+')) {
                if (!Product(r)) return false;
                v += r;
            } else if (Take('-')) {
                if (!Product(r)) return false;
                v -= r;
            } else {
                return true;
            }
        }
    }
    bool Product(double& v) {
        if (!Unary(v)) return false;
        for (;;) {
            double r = 0;
            if (Take('*')) {
                if (!Unary(r)) return false;
                v *= r;
            } else if (Take('/')) {
                // Division by zero fails at once, before it could produce an infinity or a NaN.
                if (!Unary(r) || r == 0) return false;
                v /= r;
            } else {
                return true;
            }
        }
    }
    // Calls itself after a minus, so "2*-3" and "--3" are accepted. A leading plus is not.
    bool Unary(double& v) {
        if (Take('-')) {
            if (!Unary(v)) return false;
            v = -v;
            return true;
        }
        if (Take('(')) return Sum(v) && Take(')');
        Skip();
        // Takes digits and dots alone. In "1e3" it stops at the 'e', which Evaluate then rejects
        // as left over.
        const std::size_t start = at_;
        while (at_ < s_.size() && ((s_[at_] >= '0' && s_[at_] <= '9') || s_[at_] == '.')) ++at_;
        if (at_ == start) return false;
        return ParseLooseNumber(s_.substr(start, at_ - start), v);
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

// For " 1+2*3 " the index is kept as "1+2*3" and the slot is 7.
ScriptSlot SlotOf(std::string_view index) {
    ScriptSlot slot;
    slot.index = std::string(Trim(index));
    double v = 0;
    if (ConstantValue(slot.index, v) && std::fabs(v) < kSlotLimit) {
        slot.constant = true;
        slot.slot = static_cast<std::int64_t>(RoundHalfToEven(v));
    }
    return slot;
}

}  // namespace

bool ConstantValue(std::string_view expression, double& value) {
    return Expression(expression).Evaluate(value);
}

std::vector<ScriptSlot> PluginSlotsOfInfix(std::string_view script) {
    std::vector<ScriptSlot> slots;
    // Lowering changes no lengths, so positions found in lowered also hold in script, from which
    // the index is cut as written.
    const std::string lowered = LowerAscii(script);
    for (std::size_t at = lowered.find(kInfixName); at != std::string::npos;
         at = lowered.find(kInfixName, at + 1)) {
        const std::size_t end = at + kInfixName.size();
        // The name must stand as a whole word: "mypluginstate" and "pluginstate2" are passed over.
        if ((at > 0 && IdentifierChar(lowered[at - 1])) ||
            (end < lowered.size() && IdentifierChar(lowered[end]))) {
            continue;
        }
        std::size_t open = end;
        while (open < lowered.size() && lowered[open] == ' ') ++open;
        if (open >= lowered.size() || lowered[open] != '[') continue;
        // Counting depth finds the bracket that closes this index. The search then resumes just
        // after the start of the name, so "pluginState[pluginState[3]]" gives an unresolved outer
        // index and then slot 3.
        int depth = 0;
        std::size_t close = open;
        for (; close < lowered.size(); ++close) {
            if (lowered[close] == '[') ++depth;
            if (lowered[close] == ']' && --depth == 0) break;
        }
        // Without a closing bracket the rest of the script is taken as an unresolved index and the
        // search ends.
        if (close >= lowered.size()) {
            slots.push_back({false, 0, std::string(script.substr(open + 1))});
            break;
        }
        slots.push_back(SlotOf(script.substr(open + 1, close - open - 1)));
    }
    return slots;
}

std::vector<ScriptSlot> PluginSlotsOfPostfix(std::string_view script) {
    std::vector<ScriptSlot> slots;
    std::vector<std::string_view> tokens;
    for (std::size_t i = 0; i < script.size();) {
        while (i < script.size() && (script[i] == ' ' || script[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < script.size() && script[i] != ' ' && script[i] != '\t') ++i;
        if (i > start) tokens.push_back(script.substr(start, i - start));
    }
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        bool reads = false;
        for (std::string_view name : kPostfixNames)
            reads |= EqualsIgnoringAsciiCase(tokens[k], name);
        if (!reads) continue;
        // Only an index written just before the function is a constant for certain.
        if (k > 0) {
            ScriptSlot slot = SlotOf(tokens[k - 1]);
            if (slot.constant) {
                slots.push_back(slot);
                continue;
            }
        }
        // In "2 3 + pluginstate" the token before the function is "+", so the index is reported as
        // all that precedes it, "2 3 +".
        std::string before;
        for (std::size_t j = 0; j < k; ++j) before += (j ? " " : "") + std::string(tokens[j]);
        slots.push_back({false, 0, before});
    }
    return slots;
}

}  // namespace atshost::train
