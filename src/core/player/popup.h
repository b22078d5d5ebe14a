// The popup list's rules without its widgets: how many rows it shows, how the selection moves,
// its width and where it goes on the screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv::player {

constexpr int kPopupRows = 25;  // row widgets button0 ... button24

// Rows shown by one showing: what the caller asks for, within the row widgets and the rows given.
int popup_rows(long long asked, long long given);

// The selection after up or down, among `rows` rows whose label is blank where `blank(i)` says so.
// It wraps at both ends and steps over one blank row, and it never leaves the list: a blank row
// at either end is stepped over onto the other end.
int popup_up(int index, int rows, const std::function<bool(int)>& blank);
int popup_down(int index, int rows, const std::function<bool(int)>& blank);

// Width of every row: the present width of button0 (`width` 0), the widest label plus the offset
// ("auto"), or the width given.
struct PopupWidth {
    enum Kind { Present, Auto, Given } kind = Present;
    int given = 0;
};
int popup_width(const PopupWidth& w, int present, const std::vector<int>& label_widths, int width_offset);

// Height of every row: the one asked for, or the one at which all rows fit the screen's height
// (25 rows of 60 pixels are taller than a 1080-line screen).
int popup_row_height(int asked, int rows, int screen_height);

// Top left corner: a side given as "center" is centred on the screen (half pixels dropped); the
// list is then kept inside the screen, since nobody can steer a menu he cannot see (a list wider
// or taller than the screen starts at its edge).
struct Side {
    bool centre = false;
    int pixels = 0;
};
struct Corner {
    int x, y;
};
Corner popup_corner(Side left, Side top, int width, int height, int screen_width, int screen_height);

}  // namespace kiv::player
