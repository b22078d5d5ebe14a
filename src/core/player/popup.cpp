/*
 * Works out the row count, selection, size and place of a popup list from plain numbers. The
 * functions keep no state between calls; the caller supplies the blank-row test and the screen
 * size.
 */
#include "core/player/popup.h"

#include <algorithm>

namespace kiv::player {

int popup_rows(long long asked, long long given) {
    long long n = std::min<long long>({asked, kPopupRows, given});
    return static_cast<int>(std::max<long long>(n, 0));
}

int popup_up(int index, int rows, const std::function<bool(int)>& blank) {
    if (rows <= 0) return 0;
    // An index outside the list lands on the last row, as index 0 does. With 3 rows and row 0
    // blank, going up from 1 finds 0 blank and ends on 2.
    int next = index < 1 || index > rows - 1 ? rows - 1 : index - 1;
    if (blank(next)) next = next > 0 ? next - 1 : rows - 1;
    return next;
}

int popup_down(int index, int rows, const std::function<bool(int)>& blank) {
    if (rows <= 0) return 0;
    int next = index > rows - 2 || index < 0 ? 0 : index + 1;
    if (blank(next)) next = next < rows - 1 ? next + 1 : 0;
    return next;
}

int popup_width(const PopupWidth& w, int present, const std::vector<int>& label_widths, int width_offset) {
    switch (w.kind) {
    case PopupWidth::Present:
        return present;
    case PopupWidth::Auto: {
        int widest = 0;
        for (int lw : label_widths) widest = std::max(widest, lw + width_offset);
        return widest;
    }
    case PopupWidth::Given:
        return w.given;
    }
    return present;
}

int popup_row_height(int asked, int rows, int screen_height) {
    // The product is taken in long long so that it cannot overflow int. 25 rows of 60 pixels need
    // 1500 of 1080, so each row gets 1080 / 25 = 43.
    if (rows <= 0 || screen_height <= 0 || static_cast<long long>(asked) * rows <= screen_height) return asked;
    return screen_height / rows;
}

Corner popup_corner(Side left, Side top, int width, int height, int screen_width, int screen_height) {
    // (screen - size) / 2 as a real, the half pixel dropped toward zero
    auto centred = [](int screen, int size) { return static_cast<int>((screen - size) / 2.0); };
    // The lower bound is applied last, so a list larger than the screen gets 0 and not a negative
    // corner.
    auto inside = [](int at, int size, int screen) { return std::max(0, std::min(at, screen - size)); };
    return {inside(left.centre ? centred(screen_width, width) : left.pixels, width, screen_width),
            inside(top.centre ? centred(screen_height, height) : top.pixels, height, screen_height)};
}

}  // namespace kiv::player
