/*
 * Checks the seek bar's arithmetic, which works in percent of the length: the starting percent
 * comes from a position, steps move it, and the result turns into a target in ticks and a cursor
 * place. Ticks run at 90000 a second.
 */
#include "core/player/seekbar.h"

#include <gtest/gtest.h>

namespace player = kiv::player;

TEST(SeekbarSteps, ClampAtBothEnds) {
    player::SeekbarSettings s;
    double p = 0.0;
    // A big step is 9.5, so ten of them reach 95; the next would give 104.5 and is held at 100.
    for (int i = 0; i < 10; ++i) p = player::step_forward(p, s.big_step);
    EXPECT_DOUBLE_EQ(p, 95.0);
    EXPECT_DOUBLE_EQ(player::step_forward(p, s.big_step), 100.0);
    EXPECT_DOUBLE_EQ(player::step_back(0.0, s.small_step), 0.0);
    EXPECT_DOUBLE_EQ(player::step_back(10.0, s.small_step), 8.1);
    // beyond the length at opening: forward brings it back to 100, back only subtracts
    EXPECT_DOUBLE_EQ(player::step_forward(120.0, s.small_step), 100.0);
    EXPECT_DOUBLE_EQ(player::step_back(120.0, s.big_step), 110.5);
}

TEST(SeekbarStart, PercentOfThePosition) {
    EXPECT_DOUBLE_EQ(player::start_percent(7200LL * 90000, 0), 0.0);
    EXPECT_DOUBLE_EQ(player::start_percent(7200LL * 90000, -5), 0.0);
    EXPECT_DOUBLE_EQ(player::start_percent(7200LL * 90000, 3600LL * 90000), 50.0);
    // A position past the length is not clamped, so the steps must cope with a start above 100.
    EXPECT_DOUBLE_EQ(player::start_percent(100, 150), 150.0);
}

TEST(SeekbarTarget, TicksCursorAndTime) {
    player::SeekbarSettings s;
    EXPECT_EQ(player::target_ticks(7200LL * 90000, 50.0), 3600LL * 90000);
    EXPECT_DOUBLE_EQ(player::cursor_x(s, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(player::cursor_x(s, 50.0), 1 + 19.15 * 50);
    // Part seconds are cut, not rounded: one tick short of a minute still reads 00:00:59.
    const std::pair<long long, const char*> times[] = {
        {0, "00:00:00"}, {3725LL * 90000, "01:02:05"}, {3600LL * 90000, "01:00:00"},
        {100LL * 3600 * 90000, "100:00:00"}, {59LL * 90000 + 89999, "00:00:59"}};
    for (const auto& [ticks, text] : times) EXPECT_EQ(player::time_text(ticks), text);
}
