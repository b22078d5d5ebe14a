// What the player's keys do, by button, player state and the overlay that is up; the pause
// decision; and the settings' integer reading.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace kiv::player {

// The player's state as the keys see it.
enum class PlayState { Idle, Playing, Paused };

// What OK does.
enum class OkAction {
    StopOffsetDisplay,  // the subtitle-offset display was up: only it goes
    ShowBar,            // the bar was down: it comes up, nothing else
    PlayPause,          // "Play" while paused, "Pause" always
    Stop,
    Information,
    Bookmarks,
    SubtitlesMenu,
    SettingsMenu,
    Nothing,
};

struct OkContext {
    bool offset_shown = false;
    bool bar_shown = true;
    int button = 1;            // the marked button, 1 to 7
    PlayState state = PlayState::Idle;
    bool broadcast_clip = false;  // the broadcast-error clip plays
};

OkAction ok_action(const OkContext& c);

// The buttons whose OK asks for a popup menu: the auto-hide timer is cancelled after them.
bool keeps_bar_up(OkAction a);

// What Exit does.
enum class ExitAction { HideBar, StopOffsetDisplay, AskToExit };
ExitAction exit_action(bool bar_shown, bool offset_shown);

// What left and right do once the overlays are closed.
enum class SideAction { SubtitleDelay, MoveMark, SeekBar };
SideAction side_action(bool offset_shown, bool bar_shown);

// The next button from `button` one step right (or left), wrapping 7 to 1 and 1 to 7.
int next_button(int button, bool right);

// setSeekState: what is asked of the service and the state recorded afterwards.
enum class SeekAsk { Pause, Play, Other };
struct SeekDecision {
    enum Call { None, Pause, Unpause } call = None;
    std::optional<PlayState> state;  // nothing: the state stays as it was
    bool show_bar = false;           // the infobar with its buttons (showME)
};
// A pause with the bar down brings the whole bar up, so that the bar's flag and the screen agree
// (the host's show() sets the same flag); a player covered by another screen (not `in_front`)
// is left as the session keeps it.
SeekDecision seek_decision(bool has_service, bool has_pause, SeekAsk asked, bool bar_shown, bool in_front);

// Python's int() of a setting's value: an integer (a flag counts as 0 or 1), a number cut toward
// zero, or a text holding a whole number. Nothing when int() would raise.
using SettingValue = std::variant<long long, bool, double, std::string>;
std::optional<long long> setting_int(const SettingValue& value);

}  // namespace kiv::player
