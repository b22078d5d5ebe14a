/*
 * Pins number formatting, rounding, integer parsing and floor arithmetic to the results Python
 * gives. The rounding checks go through float_text, so a failure there can come from either the
 * rounding or the formatting. The tests share no state and can run in any order.
 */
#include "core/player/numbers.h"

#include <gtest/gtest.h>

namespace player = kiv::player;

TEST(FloatText, WritesFloatsAsPythonShowsThem) {
    // The text is the shortest that reads back as the same double: 0.1 + 0.2 needs all 17 digits.
    // 1e15 and 0.0001 are the last powers of ten written out; 1e16 and 0.00001 switch to an
    // exponent.
    const std::pair<double, const char*> cases[] = {
        {4.0, "4.0"},        {0.2, "0.2"},         {1.234, "1.234"},     {59.8, "59.8"},
        {0.0, "0.0"},        {-0.5, "-0.5"},       {12.35, "12.35"},     {1e16, "1e+16"},
        {1.5e16, "1.5e+16"}, {1e15, "1000000000000000.0"},              {0.0001, "0.0001"},
        {0.00001, "1e-05"},  {23.976, "23.976"},   {50.0, "50.0"},       {0.1 + 0.2, "0.30000000000000004"},
        {-1.0, "-1.0"},      {123456789.0, "123456789.0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(player::float_text(value), text) << value;
}

TEST(RoundTo, RoundsTheBinaryValueAsPythonDoes) {
    EXPECT_EQ(player::float_text(player::round_to(9.876543, 2)), "9.88");
    EXPECT_EQ(player::float_text(player::round_to(24000.0 / 1001.0, 3)), "23.976");
    EXPECT_EQ(player::float_text(player::round_to(0.004, 2)), "0.0");
    EXPECT_EQ(player::float_text(player::round_to(2.675, 2)), "2.67");  // 2.675 is 2.67499... in binary
    EXPECT_EQ(player::float_text(player::round_to(0.125, 2)), "0.12");  // an exact tie goes to even
}

TEST(ParseInt, TakesWhatPythonIntTakes) {
    EXPECT_EQ(player::parse_int(" 42 "), 42);
    EXPECT_EQ(player::parse_int("-7"), -7);
    EXPECT_EQ(player::parse_int("+3"), 3);
    EXPECT_EQ(player::parse_int("1_000"), 1000);
    for (const char* bad : {"", " ", "4.5", "abc", "1__0", "_1", "1_", "0x10", "--1"})
        EXPECT_FALSE(player::parse_int(bad)) << bad;
}

TEST(Arithmetic, FloorDivisionAndModuloFollowPython) {
    EXPECT_EQ(player::floor_div(-7, 2), -4);
    EXPECT_EQ(player::floor_div(7, 2), 3);
    // -0.499 floors to -1, where C++ integer division would cut it to 0.
    EXPECT_EQ(player::floor_div(-499, 1000), -1);
    // The result takes the sign of the divisor; std::fmod would give -1.0.
    EXPECT_DOUBLE_EQ(player::py_mod(-1.0, 60.0), 59.0);
    EXPECT_DOUBLE_EQ(player::py_mod(125.0, 60.0), 5.0);
}
