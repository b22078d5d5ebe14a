#include "core/filemanager/mediainfo.h"

#include <gtest/gtest.h>

#include "core/filemanager/credentials.h"

namespace fm = kiv::filemanager;

TEST(MediaInfo, PlainPathsGiveTheLineAsWritten) {
    EXPECT_EQ(fm::analysis_line("/usr/bin/mediainfo", "/media/hdd/movie/film.mkv", ""),
              "/usr/bin/mediainfo \"/media/hdd/movie/film.mkv\"");
    const auto t = fm::export_target("/media/hdd/movie/film.mkv", "/tmp");
    EXPECT_EQ(fm::analysis_line("/usr/bin/mediainfo", "/media/hdd/movie/film.mkv",
                                fm::export_option(" --Output=HTML --Logfile=", t, ".MEDIAINFO.html")),
              "/usr/bin/mediainfo \"/media/hdd/movie/film.mkv\" --Output=HTML "
              "--Logfile=\"/media/hdd/movie/film.mkv.MEDIAINFO.html\"");
}

TEST(MediaInfo, CharactersThatActInsideDoubleQuotesAreEscaped) {
    EXPECT_EQ(fm::double_quoted("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(fm::double_quoted("$(id)`id`\\"), "\"\\$(id)\\`id\\`\\\\\"");
    EXPECT_EQ(fm::double_quoted("it's a name!"), "\"it's a name!\"");
}

TEST(MediaInfo, ProgramWord) {
    EXPECT_EQ(fm::program_word("/usr/bin/mediainfo"), "/usr/bin/mediainfo");
    EXPECT_EQ(fm::program_word("/tmp/my root/usr/bin/mediainfo"), "'/tmp/my root/usr/bin/mediainfo'");
}

TEST(MediaInfo, ExportTargets) {
    struct Case {
        const char* item;
        const char* folder;
        const char* file;
        bool stream;
    } cases[] = {
        {"/media/hdd/movie/film.mkv", "/media/hdd/movie", "film.mkv", false},
        {"/film.mkv", "/", "film.mkv", false},
        {"film.mkv", "", "film.mkv", false},
        {"/a//b//film.mkv", "/a//b", "film.mkv", false},
        {"http://host/live/stream.ts", "/tmp", "stream.ts", true},
        {"https://host/a/b.m3u8?token=1", "/tmp", "b.m3u8?token=1", true},
        {"rtsp://cam/live", "/tmp", "live", true},
        {"ftp://box/x.mkv", "/tmp", "x.mkv", true},
        {"rtmp://host/app/name", "rtmp://host/app", "name", false},  // another scheme keeps its folder
        {"http://host", "/tmp", "host", true},
    };
    for (const auto& c : cases) {
        const auto t = fm::export_target(c.item, "/tmp");
        EXPECT_EQ(t.folder, c.folder) << c.item;
        EXPECT_EQ(t.file, c.file) << c.item;
        EXPECT_EQ(t.stream, c.stream) << c.item;
    }
    EXPECT_EQ(fm::export_option(" --Logfile=", fm::export_target("http://h/x/live.ts", "/tmp"), ".MEDIAINFO.txt"),
              " --Logfile=\"/tmp/live.ts.MEDIAINFO.txt\"");
}

TEST(MediaInfo, TidyReport) {
    EXPECT_EQ(fm::tidy_report("Format\t\t  : Matroska\n\t\t  :x"), "Format:: Matroska\n::x");
    EXPECT_EQ(fm::tidy_report("Format     : Matroska\t :"), "Format     : Matroska\t :");
}

TEST(MediaInfo, CredentialsAreMaskedInLoggedLines) {
    struct Case {
        const char* line;
        const char* logged;
    } cases[] = {
        {"/usr/bin/mediainfo \"http://user:secret@host:8080/live/a.ts\"",
         "/usr/bin/mediainfo \"http://***@host:8080/live/a.ts\""},
        {"x \"https://host/play.m3u8?token=abc123&lang=en\" --Logfile=\"/tmp/play.m3u8?token=abc123&lang=en.MEDIAINFO.txt\"",
         "x \"https://host/play.m3u8?token=***&lang=***\" --Logfile=\"/tmp/play.m3u8?token=***&lang=***.MEDIAINFO.txt\""},
        {"rtsp://admin:pw@cam/stream?auth=x", "rtsp://***@cam/stream?auth=***"},
        {"/media/hdd/movie/film.mkv", "/media/hdd/movie/film.mkv"},
        {"ftp://host/a@b.mkv", "ftp://host/a@b.mkv"},  // an "@" in the path is no user
        {"a :// b", "a :// b"},
        {"m \"http://u:p@host\" --Logfile=\"/tmp/u:p@host.MEDIAINFO.txt\"",
         "m \"http://***@host\" --Logfile=\"/tmp/***@host.MEDIAINFO.txt\""},
    };
    for (const auto& c : cases) EXPECT_EQ(fm::mask_credentials(c.line), c.logged) << c.line;
}
