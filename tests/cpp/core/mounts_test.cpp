#include "core/mounts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_folder.h"

using kiv::mounts::parse;

TEST(MountTable, FieldsWithEscapesDecodedAndShortLinesSkipped) {
    auto table = parse("a /x\\011y t\nonlyone\n b  /z\\134w t o 0 0\n/dev/sdb1 /media/My\\040Disk vfat rw,noatime 0 0");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].mount_point, "/x\ty");
    EXPECT_EQ(table[0].type, "t");
    EXPECT_EQ(table[0].options, "");
    EXPECT_EQ(table[1].mount_point, "/z\\w");
    EXPECT_EQ(table[1].options, "o");
    EXPECT_EQ(table[2].device, "/dev/sdb1");
    EXPECT_EQ(table[2].mount_point, "/media/My Disk");
    EXPECT_EQ(table[2].type, "vfat");
}

TEST(MountTable, BackslashWithoutThreeOctalDigitsStays) {
    EXPECT_EQ(kiv::mounts::decode_escapes("a\\04"), "a\\04");
    EXPECT_EQ(kiv::mounts::decode_escapes("a\\089"), "a\\089");
    EXPECT_EQ(kiv::mounts::decode_escapes("\\040"), " ");
}

TEST(MountTable, WhoAnswersALookAtAFileSystem) {
    using kiv::mounts::Answers;
    struct Case {
        const char* device;
        const char* type;
        Answers answers;
    } cases[] = {
        {"/dev/sda1", "ext4", Answers::AtOnce},
        {"/dev/sdb1", "fuseblk", Answers::AtOnce},  // ntfs-3g on a local disk
        {"tmpfs", "tmpfs", Answers::AtOnce},
        {"overlay", "overlay", Answers::AtOnce},
        {"proc", "proc", Answers::ByKernel},
        {"sysfs", "sysfs", Answers::ByKernel},
        {"remote:", "fuse.rclone", Answers::ByOthers},
        {"//nas/share", "cifs", Answers::ByOthers},
        {"nas:/export", "nfs4", Answers::ByOthers},
        {"systemd-1", "autofs", Answers::ByOthers},  // a look waits for the mount it makes
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::mounts::answers_of({c.device, "/x", c.type, ""}), c.answers) << c.type;
}

// The mount that holds a path, its links followed where a look does not wait, and not a step
// further where it would: a mount point of a share is never looked at (nor anything in it).
TEST(MountTable, TheHolderOfAPathWithItsLinksFollowed) {
    TestFolder t("kiv_holder_");
    namespace fs = std::filesystem;
    fs::create_directories(t / "disk/notes");
    std::ofstream(t / "disk/notes/a.txt") << "a\n";
    fs::create_symlink(t / "share/film.txt", t / "disk/to_share");          // into the share
    fs::create_symlink("notes/a.txt", t / "disk/relative");                // stays on the disk
    fs::create_symlink("/proc/version", t / "disk/to_kernel");
    fs::create_symlink(t / "disk/loop", t / "disk/loop");
    const std::vector<kiv::mounts::Mount> table = {
        {"/dev/root", "/", "ext4", ""},
        {"/dev/sda1", t.dir + "/disk", "ext4", ""},
        {"remote:", t.dir + "/share", "fuse.rclone", ""},  // no such folder: it is not looked at
        {"proc", "/proc", "proc", ""},
    };
    struct Case {
        std::string path;
        std::string mount_point;
    } cases[] = {
        {t / "disk/notes/a.txt", t / "disk"},
        {t / "disk/relative", t / "disk"},
        {t / "disk/to_share", t / "share"},
        {t / "disk/to_share/../x", t / "share"},
        {t / "share", t / "share"},
        {t / "disk/to_kernel", "/proc"},
        {t / "disk/missing/../notes/a.txt", t / "disk"},
        {t / "disk/loop", t / "disk"},  // a loop of links: the open says so
        {t.dir + "/disk/./notes//a.txt", t / "disk"},
    };
    for (const Case& c : cases) {
        const auto holder = kiv::mounts::holder_of(c.path, table);
        ASSERT_TRUE(holder) << c.path;
        EXPECT_EQ(holder->mount_point, c.mount_point) << c.path;
    }
    EXPECT_FALSE(kiv::mounts::holder_of("/x", {}));
}
