// The keys of the track menu without its widgets: which list has the focus, what Up, Down,
// Right and OK do in each focus, the number keys, and the parental PIN before the language setup.
#pragma once

#include <functional>
#include <optional>

namespace kiv::tracks {

enum class Focus { Config = 0, Streams = 1 };
enum class Page { Audio, Subtitles, Other };

// ---------------------------------------------------------------- focus

enum class UpAction {
    SettingsUp,      // the settings list moves its selection up
    ToSettings,      // the focus goes to the settings list, on its last row
    PreviousStream,  // the stream list selects the previous row (wrapping)
    Nothing,
};
// Up on the first stream row hands the focus to the settings list, unless that list is empty.
UpAction key_up(Focus focus, long long stream_index, long long settings_rows);

enum class DownAction {
    SettingsDown,  // the settings list moves its selection down
    ToStreams,     // the focus goes back to the stream list, where its selection was
    NextStream,    // the stream list selects the next row (wrapping)
};
DownAction key_down(Focus focus, long long settings_index, long long settings_rows);

// ---------------------------------------------------------------- acting on a settings row

// The current settings row as the keys see it.
enum class Row {
    None,         // the list is empty
    Placeholder,  // the one-item row that stands for no audio track
    Action,       // a row that carries an action (a plugin row)
    Element,      // any other row
};

// The subtitle quick menu is offered for the player's shown subtitle: one is set and it is not
// (0, 0, 0, 0) as a whole value.
bool quick_menu_offered(bool subtitle_set, bool equals_no_subtitle);

enum class RightAction { RunAction, OpenQuickMenu, HostRight, Nothing };
struct RightPlan {
    RightAction act = RightAction::Nothing;
    bool switch_page = false;  // afterwards: the page switches
};
// Right (also OK with the settings focus, and a colour key with `colour` true). A row that
// offers nothing to act on (the placeholder, an empty list) is left alone.
RightPlan key_right(bool colour, Focus focus, Page page, Row row, bool quick_menu);

enum class OkAction { ChooseStream, AsRight, Nothing };
OkAction key_ok(Focus focus, long long stream_rows);

// The stream row a number key selects (1 is the first), or nothing when there are fewer rows.
std::optional<long long> number_row(long long number, long long stream_rows);

// ---------------------------------------------------------------- the language setup

enum class MenuStep { AskPin, OpenSetup };
// The PIN is asked while this screen has not opened the setup yet and the parental control
// protects setup screens and context menus; the settings are read in that order, each only
// when the ones before hold.
MenuStep menu_step(bool protect, const std::function<bool()>& setup_pin_active,
                   const std::function<bool()>& context_menus_protected);

enum class PinOutcome { OpenSetup, Abandoned, Wrong };
// The PIN screen's answer: a true value accepts, None is backing out, any other value is wrong.
PinOutcome pin_outcome(bool answer_is_none, bool answer_true);

}  // namespace kiv::tracks
