#include "core/filemanager/mounts.h"

#include <gtest/gtest.h>

using namespace kiv::filemanager;

namespace {

const char* kTable =
    "rootfs / rootfs rw 0 0\n"
    "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n"
    "//nas/films /media/net/My\\040Films cifs rw 0 0\n"
    "rclone:x /net/Tarne2\\040Images fuse.rclone ro 0 0\n"
    "\n"
    "garbage\n"
    "tmpfs /run tmpfs rw 0 0";

struct Case {
    const char* path;
    bool mounted;
};

class IsMounted : public ::testing::TestWithParam<Case> {};

TEST_P(IsMounted, AgainstTable) {
    EXPECT_EQ(is_mounted(GetParam().path, kTable), GetParam().mounted) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsMounted,
    ::testing::Values(
        Case{"", false}, Case{"None", false}, Case{"/", true},
        // component boundary
        Case{"/media/hdd", true}, Case{"/media/hdd/", true}, Case{"/media/hdd/movie/", true},
        Case{"/media/hdd2/", false}, Case{"/media/hddx", false},
        // escaped blanks
        Case{"/media/net/My Films/", true}, Case{"/media/net/My\\040Films/", false},
        Case{"/net/Tarne2 Images/OU/", true},
        // the root mount does not stand in for a missing disk ...
        Case{"/media/usb/", false}, Case{"/mnt/x/", false},
        // ... but does for everything else
        Case{"/home/root/", true}, Case{"/etc", true},
        // a mount under a prefix counts like any other
        Case{"/run/user/0/", true}));

TEST(IsMountedTable, EmptyTableMountsNothingButRoot) {
    EXPECT_FALSE(is_mounted("/home/root/", ""));
    EXPECT_TRUE(is_mounted("/", ""));
}

TEST(UnderMountPrefix, OnlyTheFourPrefixes) {
    EXPECT_TRUE(under_mount_prefix("/media/hdd/"));
    EXPECT_TRUE(under_mount_prefix("/mnt/a"));
    EXPECT_TRUE(under_mount_prefix("/net/a/"));
    EXPECT_TRUE(under_mount_prefix("/run/a"));
    EXPECT_FALSE(under_mount_prefix("/media"));
    EXPECT_FALSE(under_mount_prefix("/mediax/"));
    EXPECT_FALSE(under_mount_prefix("/home/root/"));
}

TEST(ToBox, StripsTheRootOnlyAtAComponentBoundary) {
    EXPECT_EQ(to_box("/tmp/r/media/hdd/", "/tmp/r"), "/media/hdd/");
    EXPECT_EQ(to_box("/tmp/r", "/tmp/r"), "/");
    EXPECT_EQ(to_box("/tmp/rx/a", "/tmp/r"), "/tmp/rx/a");
    EXPECT_EQ(to_box("/elsewhere/", "/tmp/r"), "/elsewhere/");
    EXPECT_EQ(to_box("/media/hdd/", ""), "/media/hdd/");
}

}  // namespace
