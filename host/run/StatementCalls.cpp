/*
 * Turns a call or key press statement into host calls and sends them in order; other statements
 * give none. The run loop takes the calls from CallsOf and sends each itself, after telling its
 * observers, while SendCalls does both steps at once.
 */
#include "host/run/StatementCalls.h"

#include <algorithm>

namespace atshost {

int CallsOf(const HostProfile& host, const Statement& s,
            HostCall (&calls)[kMostCallsPerStatement]) {
    HostCall call{s.call, s.line, {}};
    std::copy(std::begin(s.args), std::end(s.args), call.args);
    switch (s.op) {
        case Op::Call:
            // The parser left the default host's number in args; a word is numbered again here for
            // the host being played. A negative word means the argument stays as written.
            if (s.word >= 0 && s.call == Call::Start) {
                call.args[0] = StartValue(host, StartWord(s.word));
            } else if (s.word >= 0 && s.call == Call::Horn) {
                call.args[0] = HornValue(host, HornWord(s.word));
            }
            calls[0] = call;
            return 1;
        case Op::KeyPress:
            calls[0] = call;
            calls[0].call = Call::KeyDown;
            calls[1] = call;
            calls[1].call = Call::KeyUp;
            return 2;
        case Op::Frame:
        case Op::Frames:
        case Op::Preset:
        case Op::Arrays:
        case Op::Expect:
        case Op::Name:
        case Op::Include:
        case Op::Host:
            break;
    }
    return 0;
}

std::optional<std::int32_t> SendCalls(Plugin& plugin, const HostProfile& host, const Statement& s) {
    HostCall calls[kMostCallsPerStatement];
    std::optional<std::int32_t> answer;
    const int n = CallsOf(host, s, calls);
    for (int i = 0; i < n; ++i) {
        // A call without an answer leaves an earlier one standing.
        if (const std::optional<std::int32_t> a = SendCall(plugin, calls[i])) answer = a;
    }
    return answer;
}

}  // namespace atshost
