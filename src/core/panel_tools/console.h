// The command console of the control-panel tools: how one run of a shell line goes from the
// first output to the close, as effects the screen carries out, and the decoding of the child's
// output pieces.
#pragma once

#include <string>
#include <string_view>

namespace kiv::panel_tools {

constexpr int kEventDone = 10;       // the run ended by itself
constexpr int kEventCancelled = 5;   // the user aborted it
constexpr int kForceQuitMs = 2500;   // after an abort, "Done." follows this late

enum class ConsoleState { Running, Ended, Aborting, Aborted, Closed };

// Lines the console appends; each is translated words with fixed line breaks around them.
enum class ConsoleText { None, Finished, Stopped, Aborting, Done };
struct FramedText {
    const char* before;
    const char* words;  // passes through the translation function
    const char* after;
};
FramedText framing(ConsoleText text);

// What the screen does for one event, in this order: stop the force-quit timer, kill the
// child, show "Exit" and the OK label, append the text, start the timers, close.
struct ConsoleEffects {
    bool stop_force_quit = false;
    bool kill_child = false;
    bool show_exit = false;
    ConsoleText append = ConsoleText::None;
    bool start_force_quit = false;
    int start_auto_close_ms = 0;  // > 0: single shot of that many ms
    int close_with = 0;           // kEventDone or kEventCancelled: the screen closes with it
};

struct AutoClose {
    bool on = true;
    int delay_s = 10;
};

// One run. The flags are the screen's `user_cancelled` and `finished`.
class ConsoleRun {
public:
    ConsoleRun(bool user_cancelled = false, bool finished = false)
        : user_cancelled_(user_cancelled), finished_(finished) {}

    // The state this object has seen (the flags alone cannot tell an abort whose force-quit
    // time passed from one whose child has ended).
    ConsoleState state() const;
    bool user_cancelled() const { return user_cancelled_; }
    bool finished() const { return finished_; }

    // The child ended, or none could be started.
    ConsoleEffects child_ended(const AutoClose& settings);
    // "ok", "green" and the auto-close time-out.
    ConsoleEffects ok(bool child_running);
    // "back" and "red".
    ConsoleEffects abort(bool child_running);
    // The force-quit time-out.
    ConsoleEffects force_quit();

private:
    bool user_cancelled_;
    bool finished_;
    bool child_ended_ = false;
    bool closed_ = false;
};

// Child output arrives in pieces that may split a character. `text` is the valid UTF-8 of the
// piece, invalid bytes dropped; an incomplete character at its end stays in `rest`, to be put
// in front of the next piece.
struct DecodedPiece {
    std::string text;
    std::string rest;
};
DecodedPiece decode_piece(std::string_view bytes);

}  // namespace kiv::panel_tools
