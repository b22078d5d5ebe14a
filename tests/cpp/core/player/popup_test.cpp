/*
 * Checks the arithmetic of a popup list: how many rows it shows, how the marker moves past blank
 * rows, and how wide, how high and where on the screen it is drawn. The functions under test work
 * on plain numbers, with a callback telling which rows are blank, so no screen is needed.
 */
#include "core/player/popup.h"

#include <gtest/gtest.h>

#include <set>

namespace player = kiv::player;

namespace {
// The set is captured by copy because the parameter is gone by the time the returned function is
// called.
std::function<bool(int)> blanks(std::set<int> rows) {
    return [rows](int i) { return rows.count(i) > 0; };
}
}  // namespace

TEST(PopupRows, WithinTheWidgetsAndTheRowsGiven) {
    // The smaller of 25 and the second argument caps the count, and a negative count becomes 0.
    EXPECT_EQ(player::popup_rows(25, 25), 25);
    EXPECT_EQ(player::popup_rows(30, 30), 25);
    EXPECT_EQ(player::popup_rows(10, 4), 4);
    EXPECT_EQ(player::popup_rows(1, 1), 1);
    EXPECT_EQ(player::popup_rows(-3, 5), 0);
}

TEST(PopupKeys, WrapAndStepOverOneBlankRow) {
    struct Case {
        int index, rows;
        std::set<int> blank;
        int up, down;
    };
    // Only one blank row is skipped, with no second look: from 1 with 2 and 3 blank, down meets 2,
    // moves on to 3 and stays there.
    const Case cases[] = {
        {0, 5, {}, 4, 1},        {4, 5, {}, 3, 0},         {0, 1, {}, 0, 0},
        {1, 5, {2}, 0, 3},       {3, 5, {2}, 1, 4},        // a blank middle row is stepped over
        {1, 6, {2, 3}, 0, 3},    {4, 6, {2, 3}, 2, 5},     // of two blanks the second is taken
        {3, 5, {4}, 2, 0},       {0, 5, {4}, 3, 1},        // a blank last row never takes the marker
        {1, 5, {0}, 4, 2},       {4, 5, {0}, 3, 1},        // nor a blank first row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player::popup_up(c.index, c.rows, blanks(c.blank)), c.up) << "up from " << c.index;
        EXPECT_EQ(player::popup_down(c.index, c.rows, blanks(c.blank)), c.down) << "down from " << c.index;
    }
    EXPECT_EQ(player::popup_up(0, 0, blanks({})), 0);
    EXPECT_EQ(player::popup_down(0, 0, blanks({})), 0);
}

TEST(PopupWidth, PresentAutoOrGiven) {
    using W = player::PopupWidth;
    EXPECT_EQ(player::popup_width({W::Present, 0}, 690, {100, 300}, 20), 690);
    // Auto takes the widest entry plus the extra: 300 + 20 = 320. With no entries it gives 0,
    // without the extra.
    EXPECT_EQ(player::popup_width({W::Auto, 0}, 690, {100, 300, 250}, 20), 320);
    EXPECT_EQ(player::popup_width({W::Auto, 0}, 690, {}, 20), 0);
    EXPECT_EQ(player::popup_width({W::Given, 400}, 690, {100}, 20), 400);
}

TEST(PopupCorner, CentredSidesDropTheirHalfPixel) {
    const player::Side centre{true, 0};
    const auto both = player::popup_corner(centre, centre, 690, 301, 1920, 1080);
    EXPECT_EQ(both.x, 615);
    EXPECT_EQ(both.y, 389);  // 779 / 2 = 389.5
    const auto left_given = player::popup_corner({false, 100}, centre, 690, 300, 1920, 1080);
    EXPECT_EQ(left_given.x, 100);
    EXPECT_EQ(left_given.y, 390);
    // (1920 - 691) / 2 is 614.5, which drops to 614.
    const auto top_given = player::popup_corner(centre, {false, 40}, 691, 300, 1920, 1080);
    EXPECT_EQ(top_given.x, 614);
    EXPECT_EQ(top_given.y, 40);
}

TEST(PopupCorner, TheListStaysOnTheScreen) {
    struct Case {
        player::Side left, top;
        int width, height;
        int x, y;
    } cases[] = {
        {{false, -26}, {false, -140}, 690, 420, 0, 0},       // settings over a bar at the left
        {{false, 1500}, {false, 900}, 690, 300, 1230, 780},  // past the right and the bottom edge
        {{false, 1230}, {false, 780}, 690, 300, 1230, 780},  // touching both edges: unchanged
        {{true, 0}, {false, -550}, 690, 1075, 615, 0},
        {{true, 0}, {true, 0}, 690, 1200, 615, 0},           // taller than the screen: from the top
        {{false, 0}, {false, 0}, 690, 0, 0, 0},              // the zero-height showing before a menu
    };
    // The furthest corner is the screen less the list: 1920 - 690 = 1230 and 1080 - 300 = 780. The
    // bound at 0 wins over it: a list 1200 high, centred, would start at -60 but starts at 0.
    for (const Case& c : cases) {
        const auto corner = player::popup_corner(c.left, c.top, c.width, c.height, 1920, 1080);
        EXPECT_EQ(corner.x, c.x) << c.left.pixels;
        EXPECT_EQ(corner.y, c.y) << c.top.pixels;
    }
}

TEST(PopupRows, RowsShrinkToFitTheScreen) {
    EXPECT_EQ(player::popup_row_height(60, 11, 1080), 60);
    EXPECT_EQ(player::popup_row_height(60, 18, 1080), 60);   // exactly the screen
    // 1080 / 19 is 56.8, cut to 56 so that all rows still fit; 25 rows get 43 from 43.2.
    EXPECT_EQ(player::popup_row_height(60, 19, 1080), 56);
    EXPECT_EQ(player::popup_row_height(60, 25, 1080), 43);
    EXPECT_EQ(player::popup_row_height(0, 1, 1080), 0);
    // Without rows there is nothing to divide by, and the height stays as given.
    EXPECT_EQ(player::popup_row_height(60, 0, 1080), 60);
}
