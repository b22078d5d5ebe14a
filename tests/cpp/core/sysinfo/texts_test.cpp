/*
 * Checks the functions that turn raw file contents and numbers into the short texts of the
 * information pages. Tables put good and bad inputs side by side, and the kind of failure matters:
 * some functions return a fixed text, others an empty optional that the caller has to handle. The
 * time test changes the time zone of the process and puts it back before it ends.
 */
#include "core/sysinfo/texts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace si = kiv::sysinfo;

namespace {
// Stands for a file that is not there, which differs from an empty one: build_date_text answers
// "No info" with a small i for it and "No Info" for an empty file.
const std::optional<std::string> kMissing;
}

TEST(BuildDate, FirstEightCharactersOfTheFirstLine) {
    struct Case {
        std::optional<std::string> file;
        const char* expected;
    } cases[] = {
        {"202503051230\nlater lines\n", "05.03.2025"},
        {"20250305", "05.03.2025"},
        {"20250305\r\n", "05.03.2025"},
        {kMissing, "No info"},
        {"", "No Info"},
        {"20251305\n", "No Info"},   // month 13
        {"20250230\n", "No Info"},   // 30 February
        {"20240229\n", "29.02.2024"},
        {"20230229\n", "No Info"},
        {"2025035\n", "No Info"},    // seven digits and the line end
        {"2025-03-05\n", "No Info"},
        {"\n20250305\n", "No Info"},  // the date must stand on the first line
        {"2025030\xff\n", "No Info"},  // not text
        {"20250305 \xff\n", "No Info"},
    };
    for (const auto& c : cases) EXPECT_EQ(si::build_date_text(c.file), c.expected) << (c.file ? *c.file : "(none)");
}

// The whole text has to be the date: 202501011 is refused here, whereas build_date_text takes the
// first eight characters of a longer line.
TEST(DriverDate, EightDigitsOfARealDateOnly) {
    EXPECT_EQ(si::driver_date_text("20250101"), "01.01.2025");
    EXPECT_EQ(si::driver_date_text("20191231"), "31.12.2019");
    for (const char* raw : {"", "2025-01-01", "2025011", "202501011", "20250132", "00000101", " 20250101"})
        EXPECT_FALSE(si::driver_date_text(raw)) << raw;
}

TEST(FixedTimeText, TwentyFourCharactersInEnglishLocalTime) {
    const char* saved = std::getenv("TZ");
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(si::fixed_time_text(1741183629), "Wed Mar  5 14:07:09 2025");
    EXPECT_EQ(si::fixed_time_text(0), "Thu Jan  1 00:00:00 1970");
    // The text carries its own rules for summer time. Its hours count westward, so -1 is one hour
    // ahead of UTC and 14:07:09 becomes 15:07:09. July falls under CEST, two hours ahead, so 18:40
    // UTC reads 20:40.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    EXPECT_EQ(si::fixed_time_text(1741183629), "Wed Mar  5 15:07:09 2025");
    EXPECT_EQ(si::fixed_time_text(1752000000), "Tue Jul  8 20:40:00 2025");  // summer time
    EXPECT_EQ(si::fixed_time_text(1752000000).size(), 24u);
    if (saved)
        setenv("TZ", saved, 1);
    else
        unsetenv("TZ");
}

TEST(Uptime, DaysOnlyAfterOneWholeDay) {
    // 90061 seconds are one day, one hour, one minute and one second, and the odd second is
    // dropped. Exactly 86400 still reads 24h, since days begin above one whole day. 1e3 is taken
    // as 1000 seconds, which is 16 full minutes.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"59.12 102.5\n", " 0h:00m"},
        {"3725.99 1.0\n", " 1h:02m"},
        {"36000.00 5\n", "10h:00m"},
        {"86400.00 5\n", "24h:00m"},
        {"86400.99 5\n", "24h:00m"},   // the fraction is cut off first
        {"90061.00 5\n", "1d  1h:01m"},
        {"1000000.00 5\n", "11d 13h:46m"},
        {"3725", " 1h:02m"},
        {"1e3 0", " 0h:16m"},
    };
    for (const auto& c : cases) EXPECT_EQ(si::uptime_text(c.line), std::optional<std::string>(c.expected)) << c.line;
    // Blanks in front of the number are refused, and a tab does not end it.
    for (const char* bad : {"", "\n", "abc 1", "inf 1", "nan 1", "12x 3", " 5 6", "  3725  \n", "3725\t9\n"})
        EXPECT_FALSE(si::uptime_text(bad)) << bad;
}

TEST(HumanSize, ScaledBy1024WithOneSpaceBeforeTheUnit) {
    // The next unit begins at exactly 1024, so 1023 stays in bytes. PB is the last unit, and
    // larger values go on counting there.
    struct Case {
        double size;
        int precision;
        const char* expected;
    } cases[] = {
        {512, 2, "512.00 B"},
        {1023, 2, "1023.00 B"},
        {1024, 2, "1.00 KB"},
        {1536, 1, "1.5 KB"},
        {0, 2, "0.00 B"},
        {1152921504606846976.0, 2, "1024.00 PB"},  // 2 to the power 60 stays in PB
        {1099511627776.0, 1, "1.0 TB"},
        {3.0 * 1024 * 1024 * 1024, 0, "3 GB"},
        {-5, 1, "-5.0 B"},
        {1048575, 1, "1024.0 KB"},  // just under a megabyte rounds up in kilobytes
    };
    for (const auto& c : cases) EXPECT_EQ(si::human_size(c.size, c.precision), c.expected) << c.size;
}

TEST(VersionTexts, GStreamerAndOpkgFields) {
    EXPECT_EQ(si::gstreamer_text("GStreamer 1.22.0"), "1.22.0");
    EXPECT_EQ(si::gstreamer_text(" gstreamer-1.16 "), "-1.16");
    EXPECT_EQ(si::gstreamer_text(""), "");

    const std::string control = "Package: ffmpeg\nVersion: 6.1.1-r0\nDepends: libc6\n";
    EXPECT_EQ(si::grep_lines(control, "Version"), "Version: 6.1.1-r0\n");
    EXPECT_EQ(si::grep_lines("Version: 1", "Version"), "Version: 1\n");
    EXPECT_EQ(si::grep_lines("", "Version"), "");
    // The input has the form grep_lines returns, line end included; the result is in small
    // letters.
    EXPECT_EQ(si::opkg_version("Version: 6.1.1-R0\n"), "6.1.1-r0");
    EXPECT_FALSE(si::opkg_version(""));
    EXPECT_EQ(si::opkg_version("Version 3\n"), "version 3");  // only the field name with its colon goes
}

TEST(RootSubdir, WordBehindTheMarker) {
    using K = si::RootSubdir;
    // Name needs the marker and an accepted word behind it: other1 is not one and gives NoValue,
    // while nothing but blanks behind the marker gives Blank.
    struct Case {
        const char* content;
        K::Kind kind;
        const char* name;
    } cases[] = {
        {"boot emmcflash0.kernel1 rootsubdir=linuxrootfs1 kernel=/dev/mmcblk0p19 rw", K::Name, "linuxrootfs1"},
        {"rootsubdir=linuxrootfs4\n", K::Name, "linuxrootfs4"},
        {"boot rootsubdir=other1 x", K::NoValue, ""},
        {"boot rootsubdir=", K::Blank, ""},
        {"boot rootsubdir=   ", K::Blank, ""},
        {" ", K::Blank, ""},  // what a missing file reads as
        {"", K::Blank, ""},
        // no marker: a word that merely stands there names nothing
        {"0123456789 linuxrootfs2", K::NoValue, ""},
        {"short", K::Blank, ""},
    };
    for (const auto& c : cases) {
        const auto r = si::root_subdir(c.content);
        EXPECT_EQ(r.kind, c.kind) << c.content;
        EXPECT_EQ(r.name, c.name) << c.content;
    }
}

TEST(TextMode, NewlinesAndUtf8) {
    EXPECT_EQ(si::universal_newlines("a\r\nb\rc\n"), "a\nb\nc\n");
    EXPECT_TRUE(si::valid_utf8("Sm\xc3\xa5 f\xc3\xb6r"));
    EXPECT_FALSE(si::valid_utf8("\xff"));
    EXPECT_FALSE(si::valid_utf8("\xed\xa0\x80"));  // a surrogate
    // The first byte of a two-byte character, with the second one missing.
    EXPECT_FALSE(si::valid_utf8("\xc3"));
}
