/*
 * Decides what each key of the track menu does, purely from the focus, row positions and flags
 * passed in. No state is kept between calls: the caller gets back an action or plan and carries it
 * out itself.
 */
#include "core/tracks/keys.h"

namespace kiv::tracks {

UpAction key_up(Focus focus, long long stream_index, long long settings_rows) {
    if (focus == Focus::Config) return UpAction::SettingsUp;
    if (stream_index != 0) return UpAction::PreviousStream;
    // an empty settings list has no row to hand the focus to
    return settings_rows > 0 ? UpAction::ToSettings : UpAction::Nothing;
}

// An empty settings list also leads to the streams: index 0 is not below 0 - 1. With three rows,
// index 1 still moves down and index 2 leaves the list.
DownAction key_down(Focus focus, long long settings_index, long long settings_rows) {
    if (focus == Focus::Streams) return DownAction::NextStream;
    return settings_index < settings_rows - 1 ? DownAction::SettingsDown : DownAction::ToStreams;
}

bool quick_menu_offered(bool subtitle_set, bool equals_no_subtitle) { return subtitle_set && !equals_no_subtitle; }

RightPlan key_right(bool colour, Focus focus, Page page, Row row, bool quick_menu) {
    RightPlan plan;
    // A colour key reaches the settings row even while the streams have the focus.
    if ((colour || focus == Focus::Config) && row != Row::None && row != Row::Placeholder) {
        if (page == Page::Audio && row == Row::Action)
            plan.act = RightAction::RunAction;
        else if (page == Page::Subtitles && quick_menu)
            plan.act = RightAction::OpenQuickMenu;
        else
            plan.act = RightAction::HostRight;
    }
    // Independent of `act`: Right on the streams only switches the page, a colour key never does.
    plan.switch_page = focus == Focus::Streams && !colour;
    return plan;
}

OkAction key_ok(Focus focus, long long stream_rows) {
    if (focus == Focus::Config) return OkAction::AsRight;
    return stream_rows > 0 ? OkAction::ChooseStream : OkAction::Nothing;
}

std::optional<long long> number_row(long long number, long long stream_rows) {
    if (number < 1 || number > stream_rows) return std::nullopt;
    return number - 1;
}

MenuStep menu_step(bool protect, const std::function<bool()>& setup_pin_active,
                   const std::function<bool()>& context_menus_protected) {
    // The order of the operands matters, as && stops at the first false one and the later settings
    // are then not read.
    return protect && setup_pin_active() && context_menus_protected() ? MenuStep::AskPin : MenuStep::OpenSetup;
}

PinOutcome pin_outcome(bool answer_is_none, bool answer_true) {
    if (answer_true) return PinOutcome::OpenSetup;
    return answer_is_none ? PinOutcome::Abandoned : PinOutcome::Wrong;
}

}  // namespace kiv::tracks
