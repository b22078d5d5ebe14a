#include "core/player/videomode.h"

#include <gtest/gtest.h>

namespace player = kiv::player;

TEST(ModeDisplay, RatesGetTheirHertz) {
    const std::pair<const char*, const char*> cases[] = {
        {"720p50", "720p@50hz"},     {"1080i50", "1080i@50hz"},  {"1080i60", "1080i@60hz"},
        {"1080p23", "1080p@23.976hz"}, {"1080p24", "1080p@24hz"}, {"1080p25", "1080p@25hz"},
        {"1080p29", "1080p@29hz"},   {"1080p30", "1080p@30hz"},  {"2160p60", "2160p60"}, {"", ""}};
    for (const auto& [name, text] : cases) EXPECT_EQ(player::mode_display(name), text);
}

TEST(ModeNames, TheDriversLine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(player::mode_names("pal 720p50 1080i50 1080p24\n"), (V{"720p50", "1080i50", "1080p24"}));
    EXPECT_EQ(player::mode_names("ntsc 480i 720p50 \n"), (V{"480i", "720p50", ""}));
    EXPECT_EQ(player::mode_names("720p50  1080i50"), (V{"720p50", "", "1080i50"}));
    EXPECT_EQ(player::mode_names(""), (V{""}));
}

TEST(ModeHeader, SizeAndRate) {
    EXPECT_EQ(player::playing_header(0x780, 0x438, 50000), "Playing Video: 1920x1080@50.0hz");
    EXPECT_EQ(player::playing_header(1280, 720, 23976), "Playing Video: 1280x720@23.976hz");
    EXPECT_EQ(player::playing_header(1280, 720, 59940), "Playing Video: 1280x720@59.94hz");
}

TEST(ModeRows, KeysStartRowAndWhatIsWritten) {
    const auto rows = player::mode_rows("H", player::mode_names("pal 720p50 1080i50 1080p24\n"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].text, "--");
    EXPECT_EQ(rows[3].text, "1080i@50hz");
    EXPECT_EQ(rows[3].value, "1080i50");
    const auto keys = player::mode_keys();
    ASSERT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys[0], "green");
    EXPECT_EQ(keys[2], "blue");
    EXPECT_EQ(keys[3], "");
    EXPECT_EQ(keys[13], "9");
    EXPECT_EQ(player::mode_start_row(rows, "1080i50"), 3);
    EXPECT_EQ(player::mode_start_row(rows, "2160p50"), 0);
    EXPECT_EQ(player::mode_to_write(rows, "1080p24"), "1080p24");
    for (const char* nothing : {"", "exit", "auto", "H", "--", "576i"})
        EXPECT_FALSE(player::mode_to_write(rows, nothing)) << nothing;
}
