#include "core/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace text = kiv::text;

TEST(CodePoints, InvalidBytesCountOneEach) {
    EXPECT_EQ(text::code_points("a\xc4\x8d" "b").size(), 3u);
    EXPECT_EQ(text::code_points("\xff\xe0\xa0x").size(), 4u);
    EXPECT_EQ(text::code_points("\xf0\x9f\x98\x80").size(), 1u);
}


TEST(CodePoints, LengthAndTailCountAsPythonDoes) {
    EXPECT_EQ(text::length("a\xc4\x8d" "b\xff"), 4u);
    EXPECT_EQ(text::tail("a\xc4\x8d" "b", 1), "\xc4\x8d" "b");
    EXPECT_EQ(text::tail("a\xc4\x8d" "b", 2), "b");
    EXPECT_EQ(text::tail("ab", 5), "");
}

// As Python's bytes.decode("utf-8", "replace"): the longest valid beginning of a broken
// sequence is one mark, every other bad byte one each.
TEST(ValidUtf8, ReplacesWhatCannotBeEncoded) {
    const auto marks = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += "\xEF\xBF\xBD";
        return out;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"ok \xC3\xA9 and an ASCII run past eight bytes", "ok \xC3\xA9 and an ASCII run past eight bytes"},
        {"a\xFF" "b", "a" + marks(1) + "b"},
        {"a\xE2\x82" "b", "a" + marks(1) + "b"},                  // a cut sequence: one mark
        {"\xED\xA0\x80", marks(3)},                               // a lone surrogate's three bytes
        {"\xED\xA0\xBD\xED\xB8\x80", marks(6)},                   // a pair, each half on its own
        {"\xF0\x9F\x98", marks(1)},
        {"\xC0\xAF", marks(2)},                                    // overlong
        {"0123456\xE9" "89abcdef", "0123456" + marks(1) + "89abcdef"},  // Latin-1 inside a long run
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(text::valid_utf8(in), out) << in;
        EXPECT_EQ(text::is_valid_utf8(in), in == out) << in;
    }
}

TEST(EditedName, GivesBackTheBytesOfEveryMarkTheEditKept) {
    // a name, as a text field shows it, what the user made of that text, and the name's bytes
    const std::string mark = "\xEF\xBF\xBD";
    struct Case {
        std::string name, edited, bytes;
        const char* why;
    } cases[] = {
        {"caf\xE9.txt", "caf" + mark + ".txt", "caf\xE9.txt", "unchanged: the name itself"},
        {"caf\xE9.txt", "caf" + mark + "s.txt", "caf\xE9s.txt", "typed after the mark"},
        {"caf\xE9.txt", "x" + mark + "y", "x\xE9y", "edited on both sides of the mark"},
        {"caf\xE9.txt", "cafe.txt", "cafe.txt", "the mark typed over"},
        {"\xE9t\xE9.txt", mark + "t.txt", "\xE9t.txt", "one of two marks deleted"},
        {"\xE9" "a\xFC", "a" + mark, "a\xFC", "the first of two marks deleted: the text around tells which"},
        {"\x81" "ber \xE2\x82.txt", "Uber " + mark + ".txt", "Uber \xE2\x82.txt", "a cut sequence is one mark"},
        {"\xE9\xFC", mark + mark, "\xE9\xFC", "two marks, each its own byte back"},
        {"caf\xE9", "", "", "all deleted"},
        {"caf\xE9", "caf" + mark + mark, "caf\xE9" + mark, "a mark the edit added stays the user's"},
        {"caf\xC3\xA9", "caf" + mark, "caf" + mark, "a valid name: the text as it is"},
        {"\xEF\xBF\xBD\xE9", mark + mark, "\xEF\xBF\xBD\xE9", "the name's own U+FFFD, and a byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::edited_name(c.name, c.edited), c.bytes) << c.why;
    // a long text typed into a field of a short name: the middle is too long to align, and
    // still what the user typed, the kept ends with their bytes back
    const std::string long_middle(5000, 'a');
    EXPECT_EQ(text::edited_name(std::string(3000, '\xE9'), mark + long_middle + mark),
              "\xE9" + long_middle + "\xE9");
}

TEST(Lines, EachLineWithoutItsLineFeed) {
    auto lines = [](std::string_view s) {
        std::vector<std::string> out;
        for (std::string_view l : text::Lines(s)) out.emplace_back(l);
        return out;
    };
    EXPECT_EQ(lines(""), std::vector<std::string>{});
    EXPECT_EQ(lines("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(lines("a\n"), std::vector<std::string>{"a"});
    EXPECT_EQ(lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(lines("\n"), std::vector<std::string>{""});
}

TEST(Split, KeepsEmptyPieces) {
    EXPECT_EQ(text::split("/a//b", '/'), (std::vector<std::string>{"", "a", "", "b"}));
    EXPECT_EQ(text::trim(" \t x y \n"), "x y");
}

TEST(Numbers, FixedRoundsTheBinaryValueAsPrintfDoes) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2.0, 1, "2.0"},        {0.125, 2, "0.12"},   // a tie rounds as the binary value falls
        {0.375, 2, "0.38"},     {2.675, 2, "2.67"},   // 2.675 is a little below in binary
        {-0.004, 2, "-0.00"},   {1e21, 0, "1000000000000000000000"},
        {23.976, 3, "23.976"},  {7.0, 0, "7"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(text::fixed(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(text::fixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
    EXPECT_EQ(text::fixed(std::numeric_limits<double>::max(), 3).size(), 313u);  // 309 digits, point, 3
}

TEST(Numbers, ParseNumberTakesTheWholeTextOrNothing) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"23.976", 23.976}, {"+1.5", 1.5}, {"-2", -2.0}, {".5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0},
        {"1E-3", 0.001},    {"inf", inf},  {"-Infinity", -inf},
        {"1e999", inf},     {"-1e999", -inf}, {"123.4e307", inf},     // beyond the largest double
        {"1e-400", 0.0},    {"0.0001e-320", 0.0},                        // below the smallest
        {"23,976", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt},
        {" 1", std::nullopt},     {"1 ", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
        {"1_0", std::nullopt},    {"abc", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(text::parse_number(c.text), c.value) << '"' << c.text << '"';
    EXPECT_TRUE(std::signbit(*text::parse_number("-1e-400")));
    EXPECT_TRUE(std::isnan(*text::parse_number("nan")));
}

TEST(AsciiLower, OnlyAsciiLettersChange) {
    EXPECT_EQ(text::ascii_lower("TRAILER \xc3\x84 .MKV 9"), "trailer \xc3\x84 .mkv 9");
}

TEST(Text, BaseName) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/media/hdd/movies/a.mkv", "a.mkv"},
        {"/media/hdd/Film.2019.mkv", "Film.2019.mkv"},
        {"a.mkv", "a.mkv"},  // no folder: the whole path
        {"/media/hdd/", ""},  // a folder path names no file
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::base_name(c.path), c.name) << c.path;
}
