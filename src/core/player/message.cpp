/*
 * Computes the geometry of a message box and the small steps of its marker, countdown and spinner,
 * all from plain numbers. The sizes come first: the offset and form width found by message_sizes
 * are what button_places expects, and the form's size goes into centre. Each step function takes
 * the current value and returns the next, so the caller keeps the state.
 */
#include "core/player/message.h"

#include "core/player/numbers.h"

namespace kiv::player {

MessageSizes message_sizes(const MessageMeasures& m) {
    MessageSizes s{};
    s.offset = m.width_offset > 0 ? 10 : 32;
    s.message_width = m.message_width + m.width_offset;
    s.message_height = m.text_height + s.offset;
    s.form_width = m.dialog_width + m.width_offset;
    const int buttons = (m.yes_no || m.ok) ? m.button_height : 0;
    // A low text does not count toward the height; a fourth offset stands in for it. With title
    // 50, buttons 60 and offset 32 the form is 238 high.
    if (m.text_height <= 55)
        s.form_height = m.title_height + buttons + 4 * s.offset;
    else
        s.form_height = m.title_height + m.text_height + buttons + 3 * s.offset;
    return s;
}

ButtonPlaces button_places(const MessageMeasures& m, int offset, int form_width) {
    ButtonPlaces p{};
    // Buttons not in use keep this place, off the screen's top left. When both flags are set,
    // yes/no wins.
    const Place parked{-500, -500};
    p.yes = p.no = p.ok_button = p.marker = parked;
    const int row = m.title_height + m.text_height + 2 * offset;
    if (m.yes_no) {
        p.yes_no = true;
        p.yes = {160, row};
        p.no = {450, row};
        p.marker = {160, row};
    } else if (m.ok) {
        p.ok = true;
        const double x = form_width / 2.0 - m.ok_button_width / 2.0;
        p.ok_button = p.marker = {static_cast<int>(x), row};
    }
    return p;
}

Place centre(int screen_width, int screen_height, int form_width, int form_height, Rounding rounding) {
    auto half = [rounding](int length) {
        // The two roundings differ only for a form larger than the screen by an odd amount: -5
        // gives -3 rounded down, else -2.
        return rounding == Rounding::down ? static_cast<int>(floor_div(length, 2)) : length / 2;
    };
    return {half(screen_width - form_width), half(screen_height - form_height)};
}

// The two places are 0 and 1, and the flag tells whether the marker moved. From 0 a step right
// gives 1 and true; another stays at 1 with false. A direction of 0 counts as right.
MarkerStep marker_step(int index, int direction, bool ok_mode) {
    if (ok_mode) return {index, false};
    if (direction < 0) {
        if (index < 0) return {0, false};
        const int next = index - 1;
        if (next < 0 || next > 1) return {0, false};
        return {next, true};
    }
    if (index > 1) return {1, false};
    const int next = index + 1;
    if (next < 0 || next > 1) return {1, false};
    return {next, true};
}

CountdownTick countdown_tick(double count) {
    const double left = count - 1;
    return {left, "(" + float_text(left) + ")", left <= 0};
}

int next_spinner_frame(int frame) {
    const int next = frame + 1;
    // Frames run from 1 to 23; after 23 comes 1, so 0 is never returned in the cycle.
    return next >= 24 ? 1 : next;
}

}  // namespace kiv::player
