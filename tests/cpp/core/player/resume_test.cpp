#include "core/player/resume.h"
#include "core/player/seekbar.h"
#include "core/text.h"

#include <gtest/gtest.h>

namespace player = kiv::player;

TEST(Trailer, TitleOrSecondLine) {
    EXPECT_TRUE(player::is_trailer("Film - Trailer", ""));
    EXPECT_TRUE(player::is_trailer("FILM - TRAILER 2", ""));
    EXPECT_TRUE(player::is_trailer("Film", "/media/hdd/Trailers/"));
    EXPECT_FALSE(player::is_trailer("Film Trailer", " "));  // the title needs "- trailer"
    EXPECT_FALSE(player::is_trailer("Film (2019)", "/media/hdd/movie"));
}

TEST(Positions, RangeShareAndThreshold) {
    EXPECT_EQ(player::position_in_range(5, 10), 5);
    EXPECT_FALSE(player::position_in_range(0, 10));
    EXPECT_FALSE(player::position_in_range(10, 10));
    EXPECT_FALSE(player::position_in_range(-1, 10));
    EXPECT_EQ(player::percentage_text(456, 1000), "45.60");
    EXPECT_EQ(player::percentage_text(1, 3), "33.33");
    EXPECT_EQ(player::percentage_text(2, 3), "66.67");
    EXPECT_FALSE(player::percentage_text(1, 0));
    EXPECT_FALSE(player::worth_storing(std::nullopt));
    EXPECT_FALSE(player::worth_storing(5999999));
    EXPECT_TRUE(player::worth_storing(6000000));
}

TEST(ResumePoints, PlayedToTheEnd) {
    const long long length = 90LL * 60 * 90000;
    struct Case {
        long long position, length;
        bool ended;
    } cases[] = {
        {length - 3600, length, true},         // a receiver's last position: a frame below the length
        {length, length, true},
        {length - 900000, length, true},       // ten seconds before the end still counts
        {length - 900001, length, false},      // a stream that broke off earlier keeps its point
        {0, length, false},                    // no position
        {3600, 0, false},                      // no length: a live stream
        {500000, 800000, true},                // a clip shorter than the margin
    };
    for (const Case& c : cases) EXPECT_EQ(player::played_to_end(c.position, c.length), c.ended) << c.position;
}

TEST(ResumeQuestion, TimeTextAndPercent) {
    const std::pair<long long, const char*> times[] = {
        {6000000, "00:01:06"},        {330 * 90000LL, "00:05:30"},      {(3600 + 61) * 90000LL, "01:01:01"},
        {0, "00:00:00"},              {99LL * 3600 * 90000 + 59 * 90000, "99:00:59"},
        {100LL * 3600 * 90000, "100:00:00"}};
    for (const auto& [ticks, text] : times) EXPECT_EQ(player::time_text(ticks), text) << ticks;
    EXPECT_EQ(player::resume_offer(6000000), "00:01:06");
    EXPECT_FALSE(player::resume_offer(5999999));
    EXPECT_FALSE(player::resume_offer(0));
    EXPECT_FALSE(player::resume_offer(100LL * 3600 * 90000));
    EXPECT_EQ(player::percent_part(45.60), " (45.6%)");
    EXPECT_EQ(player::percent_part(0.0), " (0.0%)");
    EXPECT_EQ(player::percent_part(12.5), " (12.5%)");
    EXPECT_EQ(player::percent_part(std::nullopt), "");
}

TEST(ResumePoints, KeyOfATitleIsValidTextAndItsOwn) {
    struct Case {
        std::string title, key;
    } cases[] = {
        // valid titles keep the key their records were stored under
        {"Film (2019)", "Film (2019)"},
        {"Caf\xc3\xa9 \\x41", "Caf\xc3\xa9 \\x41"},
        {"", ""},
        // a name's byte kept as a surrogate escape (U+DCE9), as a stray byte, another lone surrogate
        {"Caf\xed\xb3\xa9 (2019)", "Caf\\xe9 (2019)"},
        {"\xed\xb2\x8e\xed\xb2\x84 Film.mkv", "\\x8e\\x84 Film.mkv"},
        {"Caf\xe9", "Caf\\xe9"},
        {"a\xed\xa0\x80z", "a\\ud800z"},
        {"\xed\xb3\xbf\xc3\xa9", "\\xff\xc3\xa9"},
        // beside an escape a backslash is doubled: the literal text "\xe9" is no escaped byte
        {"\\xe9\xed\xb3\xbf", "\\\\xe9\\xff"},
        {"\xed\xb3\xa9\xed\xb3\xbf", "\\xe9\\xff"},
    };
    for (const auto& c : cases) {
        const std::string key = player::points_key(c.title);
        EXPECT_EQ(key, c.key) << c.title;
        EXPECT_TRUE(kiv::text::is_valid_utf8(key)) << c.title;
    }
}
