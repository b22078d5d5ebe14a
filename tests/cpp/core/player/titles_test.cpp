#include "core/player/titles.h"

#include <gtest/gtest.h>

namespace player = kiv::player;
using player::ParseField;

namespace {
ParseField text(const char* t) { return {ParseField::Value, t, 0}; }
ParseField number(long long n) { return {ParseField::Value, "", n}; }
ParseField other() { return {ParseField::Other, "", 0}; }
ParseField missing() { return {}; }
}  // namespace

TEST(DisplayTitle, FollowsTheParse) {
    struct Case {
        player::ReleaseParse parse;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {{text("Show"), number(1), number(2), missing()}, "Show (S01E02)"},
        {{text("Show"), number(12), number(105), text("2020")}, "Show (S12E105)"},
        {{text("Film"), missing(), missing(), text("2019")}, "Film (2019)"},
        {{text("Film"), number(1), missing(), text("2019")}, "Film (2019)"},
        {{text("Film"), missing(), missing(), missing()}, "Film"},
        // season and episode without a title: the year form needs the title too, so the
        // player keeps its own
        {{missing(), number(1), number(2), text("2019")}, std::nullopt},
        {{missing(), missing(), missing(), missing()}, std::nullopt},
        // a list of seasons, or a title that is no text
        {{text("Show"), other(), number(2), missing()}, std::nullopt},
        {{other(), missing(), missing(), text("2019")}, std::nullopt},
        {{other(), missing(), missing(), missing()}, std::nullopt},
        {{text(""), missing(), missing(), missing()}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(player::display_title(c.parse), c.title) << c.title.value_or("(keep)");
}

TEST(Titles, RemoteNoteShortTitleStatusLine) {
    for (const char* remote : {"http://x/a.mkv", "https://x", "httpfoo", "ftp://x", "sftp://x", "rtmp://x", "rtsp://x"})
        EXPECT_TRUE(player::is_remote_source(remote)) << remote;
    for (const char* local : {"ftp:/x", "smb://x/a", "/media/hdd/Film.mkv", "", "HTTP://x"})
        EXPECT_FALSE(player::is_remote_source(local)) << local;

    EXPECT_EQ(player::short_title("Show (S01E02)"), "Show");
    EXPECT_EQ(player::short_title("  Film  "), "Film");
    EXPECT_EQ(player::short_title("A (b) (c)"), "A");
    EXPECT_EQ(player::short_title("(2019)"), "");

    EXPECT_EQ(player::status_line(""), " ");
    EXPECT_EQ(player::status_line(" \n\t"), " ");
    EXPECT_EQ(player::status_line("  12 peers, 3.1 MB/s\n"), "12 peers, 3.1 MB/s");
}

TEST(Titles, LogLinesKeepNoPassword) {
    EXPECT_EQ(player::loggable_source("http://user:secret@host:8080/a.ts?x=@"), "http://***@host:8080/a.ts?x=@");
    EXPECT_EQ(player::loggable_source("ftp://me@host/a"), "ftp://***@host/a");
    EXPECT_EQ(player::loggable_source("http://host/a@b"), "http://host/a@b");
    EXPECT_EQ(player::loggable_source("/media/hdd/a@b.mkv"), "/media/hdd/a@b.mkv");
}
