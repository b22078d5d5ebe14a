#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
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
