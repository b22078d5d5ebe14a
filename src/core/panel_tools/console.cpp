/*
 * Models one console run as a small state machine and decodes the child's output. Each event
 * method of ConsoleRun updates the flags and returns the effects for the screen to carry out;
 * nothing here touches a timer, a process or a window. Once an effect with close_with has been
 * returned the run is closed, and later events yield empty effects. decode_piece is independent of
 * the run and leaves it to the caller to carry its rest into the next piece.
 */
#include "core/panel_tools/console.h"

namespace kiv::panel_tools {

FramedText framing(ConsoleText text) {
    switch (text) {
        case ConsoleText::Finished: return {"\n", "Execution finished.", "\n"};
        case ConsoleText::Stopped: return {"", "Process stopped.", "\n"};
        case ConsoleText::Aborting: return {"\n", "!!! ABORTING... FORCE KILL SENT !!!", "\n"};
        case ConsoleText::Done: return {"", "Done.", "\n"};
        case ConsoleText::None: break;
    }
    return {"", "", ""};
}

// Cancelling outranks finished_, because force_quit sets finished_ while the child may still live:
// such a run stays Aborting until child_ended is called.
ConsoleState ConsoleRun::state() const {
    if (closed_) return ConsoleState::Closed;
    if (user_cancelled_) return child_ended_ ? ConsoleState::Aborted : ConsoleState::Aborting;
    return finished_ ? ConsoleState::Ended : ConsoleState::Running;
}

ConsoleEffects ConsoleRun::child_ended(const AutoClose& settings) {
    ConsoleEffects e;
    // A child that ends after the screen closed must not append text or close it a second time.
    if (closed_) return e;
    e.stop_force_quit = true;
    finished_ = true;
    child_ended_ = true;
    e.show_exit = true;
    e.append = user_cancelled_ ? ConsoleText::Stopped : ConsoleText::Finished;
    // An aborted run never closes by itself, so "Process stopped." stays readable until a key is
    // pressed.
    if (settings.on && !user_cancelled_) {
        // A delay of 10 gives 10000 ms. Zero or less closes at once, since start_auto_close_ms of
        // 0 means that no timer is wanted.
        const int ms = settings.delay_s * 1000;
        if (ms > 0) {
            e.start_auto_close_ms = ms;
        } else {
            e.close_with = kEventDone;
            closed_ = true;
        }
    }
    return e;
}

// A running child blocks the close unless the user has already aborted; then OK may leave without
// waiting for it.
ConsoleEffects ConsoleRun::ok(bool child_running) {
    ConsoleEffects e;
    if (closed_ || (child_running && !user_cancelled_)) return e;
    e.close_with = user_cancelled_ ? kEventCancelled : kEventDone;
    closed_ = true;
    return e;
}

ConsoleEffects ConsoleRun::abort(bool child_running) {
    ConsoleEffects e;
    if (closed_) return e;
    if (child_running) {
        user_cancelled_ = true;
        e.kill_child = true;
        e.show_exit = true;
        e.append = ConsoleText::Aborting;
        e.start_force_quit = true;
        return e;
    }
    // With no child left, aborting is the same as OK and reports the same event. A run that
    // neither finished nor was cancelled ignores the key.
    if (finished_ || user_cancelled_) return ok(child_running);
    return e;
}

// Leaves child_ended_ and closed_ alone, so a child that ends later is still reported through
// child_ended.
ConsoleEffects ConsoleRun::force_quit() {
    ConsoleEffects e;
    if (closed_) return e;
    finished_ = true;
    e.append = ConsoleText::Done;
    e.show_exit = true;
    return e;
}

namespace {

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the sequence a lead byte starts and the allowed range of its second byte;
// 0 for a byte that starts none.
struct Lead {
    int length;
    unsigned char low, high;
};
// The narrowed second-byte ranges after E0 and F0, like the missing leads C0 and C1, keep out
// overlong forms.
Lead lead(unsigned char c) {
    if (c < 0x80) return {1, 0, 0};
    if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    if (c == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

}  // namespace

DecodedPiece decode_piece(std::string_view bytes) {
    DecodedPiece out;
    out.text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const Lead l = lead(c);
        if (l.length == 0) {
            ++i;  // dropped, as decoding with "ignore" does
            continue;
        }
        if (l.length == 1) {
            out.text.push_back(bytes[i++]);
            continue;
        }
        // Take the longest valid start of the sequence; a break drops what was taken.
        size_t n = 1;
        bool broken = false;
        while (n < static_cast<size_t>(l.length) && i + n < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i + n]);
            // Only the second byte has a range that depends on the lead.
            const bool ok = n == 1 ? (b >= l.low && b <= l.high) : continuation(b);
            if (!ok) {
                broken = true;
                break;
            }
            ++n;
        }
        if (broken) {
            // The breaking byte is not skipped, as it may start a character itself: E2 82 41 drops
            // two bytes and keeps "A".
            i += n;
            continue;
        }
        if (n < static_cast<size_t>(l.length)) {  // the piece ends inside the character
            // At most three bytes. "a" followed by C3 gives the text "a" and the rest C3; with A9
            // arriving next, the joined bytes decode as one character.
            out.rest.assign(bytes.substr(i));
            break;
        }
        out.text.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace kiv::panel_tools
