// Geometry of the scheduler's screens: the choice dialogs' window fitted to the question, the
// cells of a menu row, and which way the row list steps over a divider row.
#pragma once

namespace kiv::cron {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// The choice dialogs' fit around the question. `text_width`/`text_height` is what the label
// needs for the question; `window` the window as the skin laid it out.
struct ChoiceLayout {
    Box window;  // new position and size of the window
    Box label;   // size of the question label (its position stays)
    Box list;    // position and size of the row list inside the window
    bool operator==(const ChoiceLayout&) const = default;
};
ChoiceLayout choice_layout(int text_width, int text_height, const Box& window, int extra_height, int list_height);

// Cells of a menu row: the picture of an ordinary row or of a divider line, and the text.
struct EntryCells {
    Box picture;
    Box text;
    int font_size;  // font 0 of the list
};
EntryCells entry_cells(bool corvel, bool divider);
inline constexpr int kRowHeight = 48;

// Which way the list moves when the selection has landed on a divider. The move goes down
// unless the selection came from a row below (`index < last`); it stops at an end of a list
// without wrap-around, and once `steps_taken` moves have passed every row without finding an
// ordinary one.
enum class Step { None, Up, Down };
Step divider_step(int index, int last, int rows, bool wrap_around, int steps_taken);

}  // namespace kiv::cron
