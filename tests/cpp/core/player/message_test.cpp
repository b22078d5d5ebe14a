/*
 * Checks the arithmetic behind the player's message dialog: its size, the places of its buttons
 * and marker, its centring on the screen, and the steps of marker, countdown and spinner. The
 * functions get measured sizes or the previous state as plain values and return new ones, so no
 * window is needed and the caller must carry index, count and frame from call to call.
 * message_sizes yields the offset and form width that button_places takes, and the form size that
 * centre takes.
 */
#include "core/player/message.h"

#include <gtest/gtest.h>

namespace player = kiv::player;

namespace {
// Fixes the measures the cases do not vary, so that expected values can be added up by hand from
// title 50, button 60 and widths 700 and 800.
player::MessageMeasures measures(int text_height, bool yes_no, bool ok, int width_offset = 0) {
    player::MessageMeasures m;
    m.title_height = 50;
    m.text_height = text_height;
    m.message_width = 700;
    m.dialog_width = 800;
    m.button_height = 60;
    m.ok_button_width = 201;
    m.width_offset = width_offset;
    m.yes_no = yes_no;
    m.ok = ok;
    return m;
}
}  // namespace

TEST(MessageSizes, HeightFollowsTheMeasuredText) {
    struct Case {
        int text_height;
        bool yes_no, ok;
        int width_offset;
        // The message height is the text height plus one offset: 120 + 32 = 152. The form adds
        // title, buttons if there are any, and three offsets, or four when the text is too short
        // to count. A positive width offset widens both widths and reduces the offset from 32 to
        // 10.
        int offset, message_w, message_h, form_w, form_h;
    };
    const Case cases[] = {
        {55, false, false, 0, 32, 700, 87, 800, 50 + 4 * 32},          // short text: left out
        {56, false, false, 0, 32, 700, 88, 800, 50 + 56 + 3 * 32},     // one pixel more counts
        {55, true, false, 0, 32, 700, 87, 800, 50 + 60 + 4 * 32},      // buttons add their height
        {120, false, true, 0, 32, 700, 152, 800, 50 + 120 + 60 + 3 * 32},
        {120, false, false, 40, 10, 740, 130, 840, 50 + 120 + 3 * 10},  // wider, tighter
        {120, false, false, -40, 32, 660, 152, 760, 50 + 120 + 3 * 32}, // a negative offset only narrows
    };
    for (const Case& c : cases) {
        const auto s = player::message_sizes(measures(c.text_height, c.yes_no, c.ok, c.width_offset));
        EXPECT_EQ(s.offset, c.offset);
        EXPECT_EQ(s.message_width, c.message_w);
        EXPECT_EQ(s.message_height, c.message_h);
        EXPECT_EQ(s.form_width, c.form_w);
        EXPECT_EQ(s.form_height, c.form_h) << c.text_height;
    }
}

TEST(ButtonPlaces, YesNoOkAndNone) {
    const auto yes_no = player::button_places(measures(100, true, false), 32, 800);
    EXPECT_TRUE(yes_no.yes_no);
    EXPECT_EQ(yes_no.yes.x, 160);
    EXPECT_EQ(yes_no.no.x, 450);
    EXPECT_EQ(yes_no.marker.x, 160);
    // Title 50, text 100 and twice the offset of 32 put the buttons at 214.
    EXPECT_EQ(yes_no.yes.y, 50 + 100 + 64);
    // A button that is not in use is parked at -500, off the screen, instead of being reported as
    // absent.
    EXPECT_EQ(yes_no.ok_button.x, -500);

    // 801 / 2 - 201 / 2 = 300.0; 800 / 2 - 201 / 2 = 299.5 loses its half pixel
    EXPECT_EQ(player::button_places(measures(100, false, true), 32, 801).ok_button.x, 300);
    const auto ok = player::button_places(measures(100, false, true), 32, 800);
    EXPECT_EQ(ok.ok_button.x, 299);
    EXPECT_EQ(ok.marker.x, 299);
    EXPECT_EQ(ok.yes.x, -500);

    // both flags: placed as a question
    EXPECT_TRUE(player::button_places(measures(100, true, true), 32, 800).yes_no);

    const auto none = player::button_places(measures(100, false, false), 32, 800);
    for (auto p : {none.yes, none.no, none.ok_button, none.marker}) {
        EXPECT_EQ(p.x, -500);
        EXPECT_EQ(p.y, -500);
    }
}

TEST(Centre, RoundsDown) {
    // (1920 - 801) / 2 is 559.5, which becomes 559.
    EXPECT_EQ(player::centre(1920, 1080, 801, 301).x, 559);
    EXPECT_EQ(player::centre(1920, 1080, 801, 301).y, 389);
    EXPECT_EQ(player::centre(1280, 720, 1500, 100).x, -110);
    // The half of -221 is -110.5. Rounding down gives -111, where plain integer division in C++
    // would cut towards zero and give -110.
    EXPECT_EQ(player::centre(1280, 720, 1501, 100).x, -111);
}

TEST(Centre, RoundingIsTheCallersChoice) {
    using player::Rounding;
    struct Case {
        int form_width, form_height;
        // Matters only for a negative odd difference: 720 - 721 = -1 gives -1 when rounded down
        // and 0 towards zero.
        Rounding rounding;
        int x, y;
    } cases[] = {
        // the two roundings agree while the dialog fits the screen
        {801, 301, Rounding::down, 239, 209},
        {801, 301, Rounding::toward_zero, 239, 209},
        // wider than the screen by an odd count: the player's one pixel further left
        {1501, 100, Rounding::down, -111, 310},
        {1501, 100, Rounding::toward_zero, -110, 310},
        {1280, 721, Rounding::toward_zero, 0, 0},
        {1280, 721, Rounding::down, 0, -1},
    };
    for (const auto& c : cases) {
        const player::Place at = player::centre(1280, 720, c.form_width, c.form_height, c.rounding);
        EXPECT_EQ(at.x, c.x) << c.form_width;
        EXPECT_EQ(at.y, c.y) << c.form_height;
    }
}

TEST(MarkerStep, MovesBetweenYesAndNoAndStopsAtEitherEnd) {
    struct Case {
        int index, direction;
        bool ok_mode;
        int next;
        // True when index plus direction lands on 0 or 1, which is not the same as a changed
        // index: from -1 a step of -1 is clamped to 0 without counting as a move. In ok mode there
        // is one button, so the index comes back untouched.
        bool moves;
    };
    const Case cases[] = {
        {0, +1, false, 1, true},  {1, +1, false, 1, false}, {1, -1, false, 0, true},
        {0, -1, false, 0, false}, {-1, -1, false, 0, false}, {5, +1, false, 1, false},
        {-1, +1, false, 0, true}, {-1, +1, true, -1, false}, {0, +1, true, 0, false},
    };
    for (const Case& c : cases) {
        const auto s = player::marker_step(c.index, c.direction, c.ok_mode);
        EXPECT_EQ(s.index, c.next) << c.index << " " << c.direction;
        EXPECT_EQ(s.moves, c.moves) << c.index << " " << c.direction;
    }
}

// A tick takes one second off before it makes the text, so a count of 5.0 first shows (4.0). It
// asks to stop once the count is zero or less, which for 2.5 happens at -0.5.
TEST(Countdown, WholeSecondsEndAtZeroOthersBelowIt) {
    std::vector<std::string> seen;
    double count = 5.0;
    for (;;) {
        auto t = player::countdown_tick(count);
        seen.push_back(t.text);
        // The function keeps no state; unless the new count is handed back in, the countdown would
        // never end.
        count = t.count;
        if (t.stop) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"(4.0)", "(3.0)", "(2.0)", "(1.0)", "(0.0)"}));

    seen.clear();
    count = 2.5;
    // The bound makes a missing stop fail the comparison below instead of looping forever.
    for (int guard = 0; guard < 10; ++guard) {
        auto t = player::countdown_tick(count);
        seen.push_back(t.text);
        count = t.count;
        if (t.stop) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"(1.5)", "(0.5)", "(-0.5)"}));
}

TEST(Spinner, RunsThroughTwentyThreeFrames) {
    EXPECT_EQ(player::next_spinner_frame(1), 2);
    EXPECT_EQ(player::next_spinner_frame(22), 23);
    EXPECT_EQ(player::next_spinner_frame(23), 1);
    // Anything past the last frame also restarts at 1, so a number out of range cannot stick.
    EXPECT_EQ(player::next_spinner_frame(40), 1);
}
