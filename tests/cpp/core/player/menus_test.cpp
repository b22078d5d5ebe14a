#include "core/player/menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace menus = kiv::player::menus;
using menus::Action;
using menus::Anchor;
using menus::Row;
using menus::Rows;

namespace {
std::string same(const std::string& s) { return s; }
// The brackets make translation visible in the result: text left outside them never went through
// the translator, and doubled brackets would mean it went through twice.
std::string marked(const std::string& s) { return "<" + s + ">"; }
}  // namespace

// Milliseconds come out as seconds, with the sign turned into words: -600 gives "ahead by 0.6",
// and zero gets no words. At -0.01 ms the seconds are -1e-05, and losing both minus signs leaves
// 1e05.
TEST(Menus, DelayText) {
    const std::pair<double, const char*> cases[] = {
        {1400, "delayed by 1.4"}, {-600, "ahead by 0.6"}, {0, "0.0"}, {60000, "delayed by 0.0"},
        {-60000, "ahead by 60.0"}, {123, "delayed by 0.123"}, {61500, "delayed by 1.5"}, {12000, "delayed by 12.0"},
        {-0.01, "ahead by 1e05"},  // the sign goes wherever it stands, as written
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(menus::delay_text(ms, same), text) << ms;
    // Only the words are translated; the blank and the number are added afterwards.
    EXPECT_EQ(menus::delay_text(-600, marked), "<ahead by> 0.6");
}

TEST(Menus, SubtitlesMenuTranslatesAllButTheDelay) {
    // The delay text arrives already translated, so the menu has to insert it unchanged between
    // the parentheses and add the unit "s" itself.
    const Rows rows = menus::subtitles_menu("<delayed by> 1.4", marked);
    // ASSERT ends the test here on a wrong count, so the fixed indexes below cannot read past the
    // end of the vector.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[3], (Row{"<Subtitle offset> (<delayed by> 1.4s)", "subtitle_offset"}));
    // A blank row has neither text nor id but still takes an index, so it counts when a row number
    // is turned into an id.
    EXPECT_EQ(rows[5], (Row{"", ""}));
    EXPECT_EQ(rows[8], (Row{"", ""}));
    EXPECT_EQ(rows[9], (Row{"<Audio streams>", "audio_list"}));
    EXPECT_EQ(rows[0].id, "download_browse_subtitle");
}

// The video's own rate is optional and adds a seventh row at the end, which leaves the indexes of
// the six fixed rates, and so the marks, unchanged.
TEST(Menus, FrameRateMenuAndMark) {
    EXPECT_EQ(menus::fps_menu(std::nullopt).size(), 6u);
    const Rows with = menus::fps_menu(std::string("23.976"));
    ASSERT_EQ(with.size(), 7u);
    EXPECT_EQ(with[1], (Row{"23.980", "23.980"}));
    EXPECT_EQ(with[6], (Row{"Video FPS = 23.976", "moviefps"}));
    // The mark is the index of the row with that rate. A rate without a row, such as 50 or 23.97,
    // gives 0, so 0 alone does not tell a match with 23.976 from no match.
    const std::pair<double, int> marks[] = {{23.976, 0}, {23.98, 1}, {24, 2}, {25.0, 3}, {29.97, 4},
                                            {30, 5},     {23.97, 0}, {50, 0}, {0, 0}};
    for (const auto& [fps, mark] : marks) EXPECT_EQ(menus::fps_mark(fps), mark) << fps;
}

TEST(Menus, BookmarkRows) {
    // Positions count 90000 ticks to the second: 3725 * 90000 = 335250000 is shown as 01:02:05,
    // while the id keeps the raw ticks. An empty optional gets no row. At the limit, 359999
    // seconds is 99:59:59 and stays, but 360000 would need nine characters and is dropped.
    const long long s = 90000;
    const Rows rows = menus::bookmark_menu({100 * s, std::nullopt, 3725 * s}, marked);
    const Rows expected = {{"00:00:00", "seek_to_start"},
                           {"00:01:40", "position_bookmark-9000000"},
                           {"01:02:05", "position_bookmark-335250000"},
                           {"<Clear Bookmarks>", "clear_bookmarks"},
                           {"<Add New Bookmark>", "add_bookmark"}};
    EXPECT_EQ(rows, expected);
    // only unreadable ones: "Clear Bookmarks" all the same; none stored: the two fixed rows
    EXPECT_EQ(menus::bookmark_menu({std::nullopt}, same).size(), 3u);
    EXPECT_EQ(menus::bookmark_menu({}, same), (Rows{{"00:00:00", "seek_to_start"}, {"Add New Bookmark", "add_bookmark"}}));
    // 100 hours and more have no 8-character label
    EXPECT_EQ(menus::bookmark_menu({360000 * s, 359999 * s}, same).size(), 4u);
}

TEST(Menus, AtMostTwentyTwoBookmarksSoTheFixedRowsFit) {
    std::vector<menus::StoredMark> many;
    for (long long i = 1; i <= 30; ++i) many.push_back(i * 90000);
    const Rows rows = menus::bookmark_menu(many, same);
    // One start row, 22 bookmarks and the two closing rows make 25; the other 8 of the 30
    // bookmarks get no row.
    ASSERT_EQ(rows.size(), 25u);
    // With the start row at index 0, bookmark i stands in row i, so 22 seconds in row 22 shows
    // that the first ones given are kept.
    EXPECT_EQ(rows[22].text, "00:00:22");
    EXPECT_EQ(rows[23].id, "clear_bookmarks");
    EXPECT_EQ(rows[24].id, "add_bookmark");
}

// The result is the text between the first dash and the next one or the end. Neither the prefix
// nor the digits are checked, so "abc" comes back as it is and the caller must cope with it.
TEST(Menus, BookmarkPiece) {
    EXPECT_EQ(menus::bookmark_piece("position_bookmark-335070000"), "335070000");
    EXPECT_EQ(menus::bookmark_piece("position_bookmark-12-34"), "12");
    EXPECT_EQ(menus::bookmark_piece("xposition_bookmark-abc"), "abc");
}

// The extension starts at the last dot of the last path part, so the dot in "/m.d/file" does not
// count, nor do dots that lead a name. Letter case and a query after the extension are kept.
TEST(Menus, ServiceExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/media/hdd/film.TS", ".TS"}, {"/m/a.b.mkv", ".mkv"},      {"/m/.hidden", ""},
        {"/m/..x", ""},                {"/m/noext", ""},            {"http://h/live.ts?token=1", ".ts?token=1"},
        {"/m.d/file", ""},             {"film.asf", ".asf"},        {"", ""},
    };
    for (const auto& [path, ext] : cases) EXPECT_EQ(menus::service_extension(path), ext) << path;
}

TEST(Menus, SettingsMenuRowsAndMark) {
    struct Case {
        // The backend now playing, in the numbers action_for returns for the reload ids; empty
        // when nothing plays.
        std::optional<long long> playing;
        bool ext3, gst;
        const char* ext;
        bool filters;
        std::vector<const char*> ids;
        // Index of the row for the playing backend, or -1 without such a row: in the third case
        // backend 1 plays an .mkv, for which no DVB row is offered.
        int mark;
    };
    const Case cases[] = {
        {1, true, true, ".ts", true,
         {"reaload_and_play_with_gstreamer", "reaload_and_play_with_exteplayer3", "reaload_and_play_with_gstplayer",
          "reaload_and_play_with_dvbplayer", "", "change_aspect_ratio", "change_video_resolution",
          "video_enhancement_setup", "", "player_options", "get_player_info"},
         3},
        {5001, false, true, ".mkv", false,
         {"reaload_and_play_with_gstreamer", "reaload_and_play_with_gstplayer", "", "change_aspect_ratio",
          "change_video_resolution", "", "player_options", "get_player_info"},
         1},
        {1, false, false, ".mkv", false,
         {"reaload_and_play_with_gstreamer", "", "change_aspect_ratio", "change_video_resolution", "", "player_options",
          "get_player_info"},
         -1},
        {4097, false, false, ".ASF", false,
         {"reaload_and_play_with_gstreamer", "reaload_and_play_with_dvbplayer", "", "change_aspect_ratio",
          "change_video_resolution", "", "player_options", "get_player_info"},
         0},
        {std::nullopt, true, false, ".ts", false,
         {"reaload_and_play_with_gstreamer", "reaload_and_play_with_exteplayer3", "reaload_and_play_with_dvbplayer", "",
          "change_aspect_ratio", "change_video_resolution", "", "player_options", "get_player_info"},
         -1},
    };
    for (const Case& c : cases) {
        const menus::Menu m = menus::settings_menu({c.playing, c.ext3, c.gst, c.ext, c.filters}, same);
        std::vector<std::string> ids;
        for (const Row& r : m.rows) ids.push_back(r.id);
        EXPECT_EQ(ids, std::vector<std::string>(c.ids.begin(), c.ids.end())) << c.ext;
        EXPECT_EQ(m.mark, c.mark) << c.ext;
    }
    // Backend 5001 is in row 2 here, and that row alone reads "Playing with" where the others say
    // "Play with".
    const menus::Menu m = menus::settings_menu({5001, true, true, ".ts", false}, marked);
    EXPECT_EQ(m.rows[0].text, "<Play with Gstreamer>");
    EXPECT_EQ(m.rows[2].text, "<Playing with Gstreamer (App)>");
    EXPECT_EQ(m.rows[3].text, "<Play with DVB service>");
}

// Following the buttons and fixed pixels give a coordinate; centring gives nullopt, so the caller
// has to work out the position itself.
TEST(Menus, Placement) {
    const Anchor follow{Anchor::FollowButtons};
    const Anchor centre{Anchor::Centre};
    EXPECT_EQ(menus::place_left(follow, 1000, 100, 10), 400);
    EXPECT_EQ(menus::place_top(follow, 950, 10, 20), 330);
    EXPECT_EQ(menus::place_left({Anchor::Pixels, 1200}, 1000, 100, 10), 600);
    EXPECT_EQ(menus::place_top({Anchor::Pixels, 900}, 950, 3, 20), 700);
    EXPECT_EQ(menus::place_left(centre, 1000, 100, 10), std::nullopt);
    EXPECT_EQ(menus::place_top(centre, 950, 3, 20), std::nullopt);
}

TEST(Menus, ActionTable) {
    struct Case {
        const char* id;
        Action action;
        // Filled for SetFps alone, as backend is for Reload; other actions leave both at 0.
        double fps;
        int backend;
    };
    const Case cases[] = {
        {"download_browse_subtitle", Action::DownloadBrowseSubtitle, 0, 0},
        {"23.976", Action::SetFps, 23.976, 0},
        {"23.980", Action::SetFps, 23.98, 0},
        {"24.000", Action::SetFps, 24.0, 0},
        {"30.000", Action::SetFps, 30.0, 0},
        {"moviefps", Action::MovieFps, 0, 0},
        {"reaload_and_play_with_gstplayer", Action::Reload, 0, 5001},
        {"reaload_and_play_with_exteplayer3", Action::Reload, 0, 5002},
        {"reaload_and_play_with_dvbplayer", Action::Reload, 0, 1},
        {"reaload_and_play_with_gstreamer", Action::Reload, 0, 4097},
        {"position_bookmark-90000", Action::Bookmark, 0, 0},
        {"xx position_bookmark-abc", Action::Bookmark, 0, 0},
        {"MovieFPS", Action::None, 0, 0},  // the caller lower-cases first
        {"", Action::None, 0, 0},
        {"25", Action::None, 0, 0},
    };
    for (const Case& c : cases) {
        const menus::Chosen got = menus::action_for(c.id);
        EXPECT_EQ(got.action, c.action) << c.id;
        // The comparison is exact, so "23.980" must become the very double written as 23.98. A
        // number that is no menu id, such as "25", gives None instead of a rate.
        EXPECT_EQ(got.fps, c.fps) << c.id;
        EXPECT_EQ(got.backend, c.backend) << c.id;
    }
}

TEST(Menus, PlayerInfoText) {
    EXPECT_EQ(menus::player_info_text({"KIVplayer", "1.2", "1.0", "2.0", "6.0", "2025"}),
              "\nKIVplayer - v. 1.2\nSubsSupport - v. 1.0\nServiceApp - v. 2.0\nFFmpeg - v. 6.0\n\nTarnE2 - 2025");
}

// Thousandths become frames per second, and zero or less counts as not measured. Snapping takes a
// known rate about 0.01 away at most: 23970 gives 23.97, which is 0.006 from 23.976 and becomes
// it, while 50.0 has no near rate.
TEST(FrameRate, MeasuredAndSnapped) {
    struct Case {
        long long thousandths;
        std::optional<double> measured, snapped;
    };
    const Case cases[] = {
        {25000, 25.0, 25.0},      {23976, 23.976, 23.976}, {23970, 23.97, 23.976}, {24005, 24.005, 24.0},
        {50000, 50.0, std::nullopt}, {59940, 59.94, std::nullopt}, {60000, 60.0, std::nullopt},
        {24010, 24.01, std::nullopt},  // 24.01 - 24.0 is a hair above 0.01 in doubles
        {29960, 29.96, 29.97},         // ... and 29.97 - 29.96 a hair below
        {23977, 23.977, 23.976},
        {0, std::nullopt, std::nullopt}, {-1000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = menus::measured_fps(c.thousandths);
        EXPECT_EQ(m, c.measured) << c.thousandths;
        if (m) EXPECT_EQ(menus::snap_fps(*m), c.snapped) << c.thousandths;
    }
    EXPECT_EQ(menus::unsupported_fps_line(50.0), "[getFps] unsupported fps: 50.0000!");
}

TEST(FrameRate, EndTimeUnderAFixedZone) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; after that, old serves only to
    // tell whether TZ was set.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC-1", 1);  // one hour east of UTC
    tzset();
    // 2026-12-14 20:30:15 UTC is 21:30:15 here
    const double now = 1797280215;
    EXPECT_EQ(menus::end_time_text(now, 3600, false), "22:30   ");
    EXPECT_EQ(menus::end_time_text(now, 3600, true), "22:30:15   ");
    // 9599.5 seconds after 21:30:15 is 00:10:14.5, and the half second is cut off, not rounded up.
    EXPECT_EQ(menus::end_time_text(now, 9600 - 0.5, true), "00:10:14   ");  // after midnight, no date
    EXPECT_EQ(menus::end_time_text(now + 0.9, 0, true), "21:30:15   ");
    // An unset TZ must be removed again, since an empty value is a setting of its own; tzset then
    // makes the C library read the restored state.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
