#include "core/cron/dialog_geometry.h"

#include <gtest/gtest.h>

namespace cron = kiv::cron;
using cron::Box;
using cron::Step;

namespace {

struct FitCase {
    const char* name;
    int text_width, text_height;
    int extra, list_height;
    cron::ChoiceLayout expected;
};

class ChoiceFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ChoiceFit, WindowAroundTheQuestion) {
    const FitCase& c = GetParam();
    // the skin's window: position 60,245, size 600,10
    EXPECT_EQ(cron::choice_layout(c.text_width, c.text_height, Box{60, 245, 600, 10}, c.extra, c.list_height),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceFit,
    ::testing::Values(
        // a short question: the window stays 280 wide, centred on the skin's middle
        FitCase{"short_daily", 66, 27, 90, 80, {{220, 245, 280, 167}, {0, 0, 116, 77}, {0, 77, 280, 80}}},
        FitCase{"short_weekday", 66, 27, 200, 190, {{220, 245, 280, 277}, {0, 0, 116, 77}, {0, 77, 280, 190}}},
        // a label of 220 gives exactly the floor of 280
        FitCase{"at_the_floor", 170, 27, 90, 80, {{220, 245, 280, 167}, {0, 0, 220, 77}, {0, 77, 280, 80}}},
        // a long question wrapped in two rows of the label's 520 pixels
        FitCase{"long", 517, 54, 90, 80, {{46, 245, 627, 194}, {0, 0, 567, 104}, {0, 104, 627, 80}}},
        // wider than the skin by an odd amount: rounds towards the left, as floor division does
        FitCase{"odd_width", 491, 27, 90, 80, {{59, 245, 601, 167}, {0, 0, 541, 77}, {0, 77, 601, 80}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryCells, GeometryBySkinAndKind) {
    const auto corvel = cron::entry_cells(true, false);
    EXPECT_EQ(corvel.picture, (Box{0, 0, 48, 48}));
    EXPECT_EQ(corvel.text, (Box{60, 5, 800, 38}));
    EXPECT_EQ(corvel.font_size, 27);
    const auto other = cron::entry_cells(false, false);
    EXPECT_EQ(other.text, (Box{60, 10, 450, 38}));
    EXPECT_EQ(other.font_size, 21);
    for (bool skin : {true, false}) EXPECT_EQ(cron::entry_cells(skin, true).picture, (Box{0, 22, 470, 4}));
}

struct StepCase {
    int index, last, rows;
    bool wrap;
    int steps;
    Step expected;
};

class DividerStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(DividerStep, Direction) {
    const StepCase& c = GetParam();
    EXPECT_EQ(cron::divider_step(c.index, c.last, c.rows, c.wrap, c.steps), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DividerStep,
                         ::testing::Values(StepCase{2, 1, 5, false, 0, Step::Down},  // came from above
                                           StepCase{2, 3, 5, false, 0, Step::Up},    // came from below
                                           StepCase{0, 0, 5, false, 0, Step::Down},  // at `last`: down
                                           StepCase{4, 3, 5, false, 0, Step::None},  // bottom, no wrap
                                           StepCase{0, 1, 5, false, 0, Step::None},  // top, no wrap
                                           StepCase{4, 3, 5, true, 0, Step::Down},   // bottom, wraps
                                           StepCase{0, 1, 5, true, 0, Step::Up},     // top, wraps
                                           StepCase{1, 0, 2, true, 1, Step::Down},   // one pass not yet over
                                           StepCase{0, 1, 2, true, 2, Step::None},   // one pass over
                                           StepCase{0, 0, 0, true, 0, Step::None}));

}  // namespace
