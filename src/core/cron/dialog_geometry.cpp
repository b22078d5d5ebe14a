/*
 * Works out pixel boxes and selection steps for the scheduler's screens from its arguments alone,
 * keeping no state between calls.
 */
#include "core/cron/dialog_geometry.h"

#include <algorithm>

namespace kiv::cron {

namespace {
// Python's floor division, as the layout has always been worked out.
int floor_half(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }
}  // namespace

ChoiceLayout choice_layout(int text_width, int text_height, const Box& window, int extra_height, int list_height) {
    const int label_width = text_width + 50;
    const int label_height = text_height + 50;
    const int width = std::max(label_width + 60, 280);
    const int height = label_height + extra_height;
    ChoiceLayout out;
    // Halving the difference in width keeps the window's centre: x 100 and width 500 fitted to a
    // width of 310 gives x 195, centre 350 both times.
    out.window = {window.x + floor_half(window.width - width), window.y, width, height};
    out.label = {0, 0, label_width, label_height};
    out.list = {0, label_height, width, list_height};
    return out;
}

EntryCells entry_cells(bool corvel, bool divider) {
    EntryCells cells;
    cells.picture = divider ? Box{0, 22, 470, 4} : Box{0, 0, 48, 48};
    cells.text = corvel ? Box{60, 5, 800, 38} : Box{60, 10, 450, 38};
    cells.font_size = corvel ? 27 : 21;
    return cells;
}

Step divider_step(int index, int last, int rows, bool wrap_around, int steps_taken) {
    if (rows <= 0 || steps_taken >= rows) return Step::None;
    if (index < last) {
        // A divider in row 0 has nothing above it, so going up from there needs the wrap-around.
        if (index <= 0 && !wrap_around) return Step::None;
        return Step::Up;
    }
    if (index >= rows - 1 && !wrap_around) return Step::None;
    return Step::Down;
}

}  // namespace kiv::cron
