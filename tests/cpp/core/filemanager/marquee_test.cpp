#include "core/filemanager/marquee.h"

#include <gtest/gtest.h>

#include "core/filemanager/panes.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "../test_folder.h"

namespace marquee = kiv::filemanager::marquee;

TEST(Marquee, RowsWrapAtThePaneHeight) {
    EXPECT_EQ(marquee::row_offset(10, 720), 80);
    EXPECT_EQ(marquee::row_offset(9, 720), 0);
    EXPECT_EQ(marquee::row_offset(1, 720), 80);
    EXPECT_EQ(marquee::row_offset(-1, 720), 640);   // floor modulo, as the screen computes it
}

TEST(Marquee, LastNameOfARowText) {
    EXPECT_EQ(marquee::last_name("/media/hdd/Some folder/"), "Some folder");
    EXPECT_EQ(marquee::last_name("/media/hdd/film.mkv"), "film.mkv");
    EXPECT_EQ(marquee::last_name("film.mkv"), "film.mkv");
    EXPECT_EQ(marquee::last_name("///"), "");
}

TEST(Marquee, RotationByCodePoint) {
    EXPECT_EQ(marquee::rotated("abc", 0), "abc");
    EXPECT_EQ(marquee::rotated("abc", 1), "bca");
    EXPECT_EQ(marquee::rotated("\xc4\x8d" "ab", 1), "ab\xc4\x8d");
    EXPECT_EQ(marquee::rotated("x\xffy", 2), "yx\xff");   // a byte no decoder takes counts as one
}

TEST(Marquee, LimitsByRowKind) {
    // The frame text carries the ten-space gap: 45 + 10 scrolls for a file, 50 + 10 for a folder.
    EXPECT_TRUE(marquee::frame_scrolls(55, false));
    EXPECT_FALSE(marquee::frame_scrolls(54, false));
    EXPECT_TRUE(marquee::frame_scrolls(60, true));
    EXPECT_FALSE(marquee::frame_scrolls(59, true));
}

TEST(RefreshInterval, MillisecondsAtLeastOne) {
    EXPECT_EQ(kiv::filemanager::refresh_interval_ms(1), 1000);
    EXPECT_EQ(kiv::filemanager::refresh_interval_ms(0.5), 500);
    EXPECT_EQ(kiv::filemanager::refresh_interval_ms(0), 1);
    EXPECT_EQ(kiv::filemanager::refresh_interval_ms(-3), 1);
    EXPECT_EQ(kiv::filemanager::refresh_interval_ms(0.0001), 1);
}

TEST(ReadFolder, ReadsAFolderAndSaysWhyOneCannotBe) {
    TestFolder t("kiv_read_folder_");
    std::filesystem::create_directory(t / "sub");
    std::ofstream(t / "file") << "x";
    std::filesystem::create_symlink(t / "gone", t / "broken");  // shown as the pane shows it
    EXPECT_EQ(kiv::filemanager::read_folder(t.dir + "/"), 0);
    EXPECT_EQ(kiv::filemanager::read_folder(t / "missing/"), ENOENT);
    EXPECT_EQ(kiv::filemanager::read_folder(t / "file"), ENOTDIR);
}
