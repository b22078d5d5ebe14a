/*
 * Checks human_size, which turns a count into text, given as a number or, where 64 bits cannot
 * hold it, as decimal digits in a string. The unit is chosen first, then the value is rounded to
 * one decimal; plain bytes get no decimals, and commas group the thousands. A SizeFormat changes
 * the base, unit, prefixes and starting power.
 */
#include "core/filemanager/sizes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fm = kiv::filemanager;

// 1048575 is below 1024 * 1024, so it stays in KiB, and its 1023.999 rounds up to "1,024.0 KiB"
// instead of moving on to "1.0 MiB".
TEST(Sizes, TheUnitIsChosenBeforeTheValueIsRounded) {
    struct Case {
        unsigned long long n;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1,023 B"},
        {1024, "1.0 KiB"},
        {1024 * 1024 - 1, "1,024.0 KiB"},
        {1024 * 1024, "1.0 MiB"},
        {25ull * 1024 * 1024, "25.0 MiB"},
        {20971521, "20.0 MiB"},
        {1024ull * 1024 * 1024, "1.0 GiB"},
        {1536, "1.5 KiB"},
        {1075, "1.0 KiB"},  // 1.0498... below the tie
        {1076, "1.1 KiB"},
        {1ull << 60, "1.0 EiB"},
        {18446744073709551615ull, "16.0 EiB"},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::human_size(c.n), c.text) << c.n;
}

TEST(Sizes, CountsBeyondSixtyFourBitsStayExactAndStopAtTheLastPrefix) {
    // 1024^7, 1024^8, 1024^9 and 10^30 as Python gives their digits
    EXPECT_EQ(fm::human_size("1180591620717411303424", false, {}), "1.0 ZiB");
    EXPECT_EQ(fm::human_size("1208925819614629174706176", false, {}), "1.0 YiB");
    EXPECT_EQ(fm::human_size("1208925819614629174706175", false, {}), "1,024.0 ZiB");
    EXPECT_EQ(fm::human_size("1237940039285380274899124224", false, {}), "1,024.0 YiB");
    EXPECT_EQ(fm::human_size("1000000000000000000000000000000", false, {}), "827,180.6 YiB");
    // The power says how many steps the count is already scaled by: 1 at power 8 is 1024^8 bytes.
    // Power 9 is past the last prefix, so 2 becomes 2 * 1024 YiB.
    EXPECT_EQ(fm::human_size("1", false, {.power = 8}), "1.0 YiB");
    EXPECT_EQ(fm::human_size("2", false, {.power = 9}), "2,048.0 YiB");
}

TEST(Sizes, OtherBasesUnitsAndPrefixes) {
    // 1000^5 is exactly a P, where a rounded logarithm gives 4.999...
    fm::SizeFormat decimal{.base = 1000, .unit = "B", .prefixes = {"", "K", "M", "G", "T", "P"}};
    EXPECT_EQ(fm::human_size("1000000000000000", false, decimal), "1.0 PB");
    EXPECT_EQ(fm::human_size("999999999999999", false, decimal), "1,000.0 TB");
    EXPECT_EQ(fm::human_size("1234", false, decimal), "1.2 KB");
    EXPECT_EQ(fm::human_size("3", false, {.power = 1, .base = 1024, .unit = "bit"}), "3.0 Kibit");
    EXPECT_EQ(fm::human_size("5000", false, {.prefixes = {""}}), "5,000 B");
    // below 1: no prefix, no decimals
    EXPECT_EQ(fm::human_size("1234567", true, {}), "-1,234,567 B");
}

TEST(Sizes, ImpossibleFormats) {
    EXPECT_THROW(fm::human_size("5", false, {.base = 1}), std::invalid_argument);
    EXPECT_THROW(fm::human_size("5", false, {.prefixes = {}}), std::out_of_range);
    EXPECT_THROW(fm::human_size("12a", false, {}), std::invalid_argument);
    // A lone prefix leaves nothing to scale by, and 400 digits are past a double's range of about
    // 1.8e308.
    EXPECT_THROW(fm::human_size(std::string(400, '9'), false, {.prefixes = {""}}), std::overflow_error);
}
