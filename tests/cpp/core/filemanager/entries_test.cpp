/*
 * Checks on a real file system that creating or renaming an entry does not destroy one already
 * there, and that failures come back as errno values, with 0 for success. Each test that makes
 * entries does so in its own TempDir, whose destructor removes the tree even when an ASSERT ends
 * the test early. The last test formats error texts without touching a file.
 */
#include "core/filemanager/entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fm = kiv::filemanager;

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        // A writable array, because mkdtemp fills in the six X in place.
        char tmpl[] = "/tmp/kiv-entries-XXXXXX";
        path = mkdtemp(tmpl);
    }
    // rm -rf unlinks a symlink without following it, which matters because one test leaves a link
    // to / in here.
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(Entries, NewFolderUnderTheUmask) {
    TempDir d;
    // The umask belongs to the whole process, so the old one is put back before the ASSERTs, which
    // could leave the test early.
    const mode_t old = umask(022);
    EXPECT_EQ(fm::make_folder(d / "a"), 0);
    EXPECT_EQ(fm::make_folder(d / "a"), EEXIST);
    EXPECT_EQ(fm::make_folder(d / "x/y"), ENOENT);
    umask(027);
    EXPECT_EQ(fm::make_folder(d / "b"), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((d / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((d / "b").c_str(), &st), 0);
    // The mode follows the umask: 0777 & ~022 is 0755 for "a", 0777 & ~027 is 0750 here.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST(Entries, NewFileNeverEmptiesAnExistingOne) {
    TempDir d;
    EXPECT_EQ(fm::make_new_file(d / "n.txt", "\n\n"), 0);
    EXPECT_EQ(read(d / "n.txt"), "\n\n");
    write(d / "kept.txt", "data");
    EXPECT_EQ(fm::make_new_file(d / "kept.txt", "\n\n"), EEXIST);
    EXPECT_EQ(read(d / "kept.txt"), "data");
    ASSERT_EQ(mkdir((d / "dir").c_str(), 0755), 0);
    EXPECT_EQ(fm::make_new_file(d / "dir", "\n\n"), EEXIST);
    // a dangling link is an entry too: nothing is created through it
    ASSERT_EQ(symlink((d / "nowhere").c_str(), (d / "link").c_str()), 0);
    EXPECT_EQ(fm::make_new_file(d / "link", "\n\n"), EEXIST);
    EXPECT_NE(access((d / "nowhere").c_str(), F_OK), 0);
}

TEST(Entries, RenameNeverReplacesAnotherEntry) {
    TempDir d;
    write(d / "a", "A");
    write(d / "b", "B");
    // A plain rename(2) would silently replace "b"; both files must keep their contents.
    EXPECT_EQ(fm::rename_entry(d / "a", d / "b"), EEXIST);
    EXPECT_EQ(read(d / "a"), "A");
    EXPECT_EQ(read(d / "b"), "B");
    EXPECT_EQ(fm::rename_entry(d / "a", d / "c"), 0);
    EXPECT_EQ(read(d / "c"), "A");
    EXPECT_EQ(fm::rename_entry(d / "c", d / "c"), 0);          // the same entry is no clash
    ASSERT_EQ(link((d / "c").c_str(), (d / "hard").c_str()), 0);
    EXPECT_EQ(fm::rename_entry(d / "c", d / "hard"), 0);       // one file under two names
    EXPECT_EQ(fm::rename_entry(d / "missing", d / "d"), ENOENT);
}

TEST(Entries, MountPointsAndWriteAccess) {
    TempDir d;
    // The root is its own parent, so comparing its device with its parent's shows no difference,
    // yet it must count.
    EXPECT_TRUE(fm::is_mount_point("/"));
    EXPECT_FALSE(fm::is_mount_point(d.path));
    EXPECT_FALSE(fm::is_mount_point(d / "missing"));
    ASSERT_EQ(symlink("/", (d / "root").c_str()), 0);
    EXPECT_FALSE(fm::is_mount_point(d / "root"));               // a link is never one
    write(d / "f", "x");
    EXPECT_FALSE(fm::is_mount_point(d / "f"));
    EXPECT_TRUE(fm::is_mount_point("/proc"));
    EXPECT_FALSE(fm::is_mount_point("/proc/version"));   // a file on the same device as its folder
    EXPECT_TRUE(fm::writable(d.path));
    EXPECT_FALSE(fm::writable(d / "missing"));
}

TEST(Entries, ErrorTextsAsThePlatformWordsThem) {
    EXPECT_EQ(fm::error_text(EEXIST, "/m/a"), "[Errno 17] File exists: '/m/a'");
    EXPECT_EQ(fm::error_text(ENOENT, "/m/a", "/m/b"), "[Errno 2] No such file or directory: '/m/a' -> '/m/b'");
}
