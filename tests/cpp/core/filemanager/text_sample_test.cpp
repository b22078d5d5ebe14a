#include "core/filemanager/text_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fm = kiv::filemanager;

namespace {

// 2000 lines of 50 bytes, "é" in the lines `accented` names (all when empty).
std::string lines_of_text(const std::vector<int>& accented = {}) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        if (accented.empty() || std::find(accented.begin(), accented.end(), i) != accented.end()) line += "caf\xc3\xa9";
        line.resize(49, '.');
        text += line + "\n";
    }
    return text;
}

}  // namespace

TEST(DetectionSample, FirstTellingByte) {
    EXPECT_EQ(fm::first_telling_byte("plain ~ { text\n"), std::string::npos);
    EXPECT_EQ(fm::first_telling_byte("ab\xc3\xa9"), 2u);
    EXPECT_EQ(fm::first_telling_byte(std::string("a\0b", 3)), 1u);
    EXPECT_EQ(fm::first_telling_byte("ab\x1b$B"), 2u);
    EXPECT_EQ(fm::first_telling_byte("HZ ~{<:"), 3u);
    EXPECT_EQ(fm::first_telling_byte("\xef\xbb\xbf"), 0u);
}

TEST(DetectionSample, WholeLinesSpreadOverTheFileWithinTheBound) {
    const std::string text = lines_of_text();
    const auto spans = fm::detection_sample(text, 1000, 8);
    ASSERT_EQ(spans.size(), 8u);
    EXPECT_EQ(spans[0].start, 0u);
    size_t total = 0, previous_end = 0;
    for (const auto& s : spans) {
        EXPECT_GE(s.start, previous_end);
        EXPECT_TRUE(s.start == 0 || text[s.start - 1] == '\n') << s.start;
        EXPECT_EQ(text[s.start + s.length - 1], '\n') << s.start;
        total += s.length;
        previous_end = s.start + s.length;
    }
    EXPECT_LE(total, 8000u);
    EXPECT_GT(spans.back().start, text.size() * 3 / 4);   // reaches the end of the file
}

TEST(DetectionSample, StretchesGoWhereTheTellingBytesAre) {
    std::vector<size_t> starts;
    for (const auto& s : fm::detection_sample(lines_of_text({700, 1500, 1990}), 1000, 8)) starts.push_back(s.start);
    EXPECT_EQ(starts, (std::vector<size_t>{700 * 50, 1500 * 50, 1990 * 50}));
    // several between two aims: the later stretches take the next ones in turn
    starts.clear();
    for (const auto& s : fm::detection_sample(lines_of_text({100, 110, 130, 160}), 100, 8)) starts.push_back(s.start);
    EXPECT_EQ(starts, (std::vector<size_t>{100 * 50, 110 * 50, 130 * 50, 160 * 50}));
}

TEST(DetectionSample, LongLinesAndSmallFiles) {
    // no line end at all: the head of the file, cut by the bound
    const std::string one_line(100000, '\xe9');
    auto spans = fm::detection_sample(one_line, 1000, 4);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 0u);
    EXPECT_EQ(spans[0].length, 4000u);
    // a line longer than the window is taken whole while the bound allows
    const std::string lines = "short\n" + std::string(2500, '\xe9') + "\n" + std::string(5000, 'x') + "\n";
    spans = fm::detection_sample(lines, 1000, 4);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans[0].start, 6u);
    EXPECT_EQ(spans[0].length, 2501u);
    // a file smaller than the window: all of it from the telling line on
    spans = fm::detection_sample("one\ntw\xc3\xb3\n", 1000, 4);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 4u);
    EXPECT_EQ(spans[0].length, 5u);
    EXPECT_TRUE(fm::detection_sample("", 1000, 4).empty());
}
