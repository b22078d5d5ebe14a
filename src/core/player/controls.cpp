/*
 * Turns key presses and pause requests into plain decisions that the caller carries out; the
 * functions keep no state between calls. The overlays on screen are tested first, so one key means
 * different things with the subtitle-offset display up, the bar up or neither. The pause decision
 * and the reading of a setting work the same way, with an empty optional where there is nothing to
 * report.
 */
#include "core/player/controls.h"

#include <cmath>

#include "core/player/numbers.h"

namespace kiv::player {

OkAction ok_action(const OkContext& c) {
    if (c.offset_shown) return OkAction::StopOffsetDisplay;
    if (!c.bar_shown) return OkAction::ShowBar;
    // While idle or during the error clip, buttons 4 to 7 do nothing; buttons 2 and 3 still act.
    const bool guarded = c.broadcast_clip || c.state == PlayState::Idle;
    switch (c.button) {
        case 1: return c.state == PlayState::Paused ? OkAction::PlayPause : OkAction::Nothing;
        case 2: return OkAction::PlayPause;
        case 3: return OkAction::Stop;
        case 4: return guarded ? OkAction::Nothing : OkAction::Information;
        case 5: return guarded ? OkAction::Nothing : OkAction::Bookmarks;
        case 6: return guarded ? OkAction::Nothing : OkAction::SubtitlesMenu;
        case 7: return guarded ? OkAction::Nothing : OkAction::SettingsMenu;
        default: return OkAction::Nothing;
    }
}

bool keeps_bar_up(OkAction a) {
    return a == OkAction::Bookmarks || a == OkAction::SubtitlesMenu || a == OkAction::SettingsMenu;
}

ExitAction exit_action(bool bar_shown, bool offset_shown) {
    // The bar is tested before the offset display, the reverse of ok_action: with both up, Exit
    // hides the bar first.
    if (bar_shown) return ExitAction::HideBar;
    return offset_shown ? ExitAction::StopOffsetDisplay : ExitAction::AskToExit;
}

SideAction side_action(bool offset_shown, bool bar_shown) {
    if (offset_shown) return SideAction::SubtitleDelay;
    return bar_shown ? SideAction::MoveMark : SideAction::SeekBar;
}

int next_button(int button, bool right) {
    const int next = button + (right ? 1 : -1);
    if (next < 1) return 7;
    if (next > 7) return 1;
    return next;
}

SeekDecision seek_decision(bool has_service, bool has_pause, SeekAsk asked, bool bar_shown, bool in_front) {
    SeekDecision d;
    if (!has_service) return d;
    // A service that cannot pause gets no call, and Playing is recorded even when Pause was asked.
    if (!has_pause) {
        d.state = PlayState::Playing;
        return d;
    }
    if (asked == SeekAsk::Pause) {
        d.call = SeekDecision::Pause;
        d.state = PlayState::Paused;
        d.show_bar = !bar_shown && in_front;
    } else if (asked == SeekAsk::Play) {
        d.call = SeekDecision::Unpause;
        d.state = PlayState::Playing;
    }
    return d;
}

std::optional<long long> setting_int(const SettingValue& value) {
    if (const auto* i = std::get_if<long long>(&value)) return *i;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) return std::nullopt;
        const double whole = std::trunc(*d);
        // The bound lies just below 2^63 (about 9.223e18), since casting a double outside the
        // range of long long is undefined.
        if (whole >= 9.2e18 || whole <= -9.2e18) return std::nullopt;
        return static_cast<long long>(whole);
    }
    return parse_int(std::get<std::string>(value));
}

}  // namespace kiv::player
