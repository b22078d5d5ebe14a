#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace files = kiv::files;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path dir;
    TempDir() {
        dir = fs::temp_directory_path() / ("kiv_files_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string operator/(const char* name) const { return (dir / name).string(); }
};

struct stat stat_of(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

}  // namespace

TEST(ReplaceFile, KeepsModeAndLeavesNoTemporaryFile) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("fmmain_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "rclone.conf").string();

    EXPECT_EQ(files::read_file_or_empty(path), "");
    files::replace_file(path, "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ::chmod(path.c_str(), 0640);
    files::replace_file(path, "second\n");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(files::read_file_or_empty(path), "second\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(files::replace_file((dir / "missing" / "x.conf").string(), "x"), std::system_error);
    fs::remove_all(dir);
}

TEST(ReplaceFile, FollowsALinkAndKeepsIt) {
    TempDir d;
    std::ofstream(d / "real.conf") << "old\n";
    ::chmod((d / "real.conf").c_str(), 0640);
    fs::create_directory(d.dir / "etc");
    fs::create_symlink("../real.conf", d.dir / "etc" / "link.conf");    // relative, as rclone's often is
    files::replace_file(d / "etc/link.conf", "new\n");
    EXPECT_TRUE(S_ISLNK(stat_of(d / "etc/link.conf").st_mode));
    EXPECT_EQ(files::read_file(d / "real.conf"), "new\n");
    EXPECT_EQ(stat_of(d / "real.conf").st_mode & 07777, 0640u);
    // A link to a file not there yet makes that file.
    fs::create_symlink(d / "later.conf", d.dir / "dangling");
    files::replace_file(d / "dangling", "x");
    EXPECT_EQ(files::read_file(d / "later.conf"), "x");
    EXPECT_EQ(files::resolve_links(d / "etc/link.conf"), d / "etc/../real.conf");
}

TEST(ReplaceFile, KeepsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to someone else";
    TempDir d;
    std::ofstream(d / "owned") << "a";
    ASSERT_EQ(::chown((d / "owned").c_str(), 1234, 5678), 0);
    files::replace_file(d / "owned", "b");
    EXPECT_EQ(stat_of(d / "owned").st_uid, 1234u);
    EXPECT_EQ(stat_of(d / "owned").st_gid, 5678u);
}

TEST(Files, ErrorsCarryThePathAndPythonsWording) {
    TempDir d;
    try {
        files::read_file(d / "missing");
        FAIL();
    } catch (const files::FsError& e) {
        EXPECT_EQ(e.error_number(), ENOENT);
        EXPECT_EQ(e.path(), d / "missing");
        EXPECT_EQ(std::string(e.what()), "[Errno 2] No such file or directory: '" + (d / "missing") + "'");
    }
    EXPECT_EQ(files::read_file_or_empty(d / "missing"), "");
    EXPECT_THROW(files::read_file(d.dir.string()), files::FsError);   // a folder
}

TEST(Files, MakeFoldersMakesEveryLevelAndNamesTheOneThatFails) {
    TempDir d;
    files::make_folders(d / "a/b//c");
    EXPECT_TRUE(fs::is_directory(d.dir / "a" / "b" / "c"));
    files::make_folders(d / "a/b/c");   // already there
    std::ofstream(d / "file") << "";
    try {
        files::make_folders(d / "file/sub/deeper");
        FAIL();
    } catch (const files::FsError& e) {
        EXPECT_EQ(e.path(), d / "file/sub");
    }
    EXPECT_EQ(files::folder_of("/a/b/c"), "/a/b");
    EXPECT_EQ(files::folder_of("/c"), "/");
    EXPECT_EQ(files::folder_of("c"), "");
}

TEST(Files, ProbesFollowLinks) {
    TempDir t;
    std::ofstream(t / "file") << "x";
    fs::create_directory(t / "folder");
    fs::create_symlink(t / "file", t / "link_to_file");
    fs::create_symlink(t / "folder", t / "link_to_folder");
    fs::create_symlink(t / "gone", t / "dangling");
    struct Case {
        std::string path;
        bool exists, is_file, is_folder;
    } cases[] = {
        {t / "file", true, true, false},
        {t / "folder", true, false, true},
        {t / "link_to_file", true, true, false},
        {t / "link_to_folder", true, false, true},
        {t / "dangling", false, false, false},  // a link to nothing is not there
        {t / "missing", false, false, false},
        {t / "file/below", false, false, false},  // ENOTDIR is no error either
        {t / "file" + std::string(1, '\0') + "x", false, false, false},  // c_str() would probe "file"
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::exists(c.path), c.exists) << c.path;
        EXPECT_EQ(files::is_file(c.path), c.is_file) << c.path;
        EXPECT_EQ(files::is_folder(c.path), c.is_folder) << c.path;
    }
}

TEST(Files, FreeSpaceAndItsErrors) {
    TempDir t;
    const files::Space space = files::space_of(t.dir.string());
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.available, space.total);
    EXPECT_GE(files::free_kb(t.dir.string()), 0.0);
    try {
        files::free_kb(t / "missing");
        FAIL() << "no error";
    } catch (const files::FsError& e) {
        EXPECT_EQ(e.error_number(), ENOENT);
        EXPECT_EQ(e.path(), t / "missing");
    }
    EXPECT_THROW(files::space_of(t.dir.string() + std::string(1, '\0')), files::FsError);
}

TEST(Files, BoxFilesAsBytesAndAsText) {
    TempDir t;
    fs::create_directories(t.dir / "etc");
    std::ofstream(t / "etc/crlf", std::ios::binary) << "a\r\nb\rc\n";
    std::ofstream(t / "etc/latin1", std::ios::binary) << "caf\xe9";
    setenv("KIV_ROOT", t.dir.c_str(), 1);
    EXPECT_EQ(files::read_box_file("/etc/crlf"), "a\r\nb\rc\n");
    EXPECT_EQ(files::read_box_text("/etc/crlf"), "a\nb\nc\n");
    EXPECT_EQ(files::read_box_text("/etc/latin1"), std::nullopt);  // not text: no value
    EXPECT_EQ(files::read_box_text("/etc/missing"), std::nullopt);
    try {
        files::read_box_file("/etc/missing");
        FAIL() << "no error";
    } catch (const files::FsError& e) {
        EXPECT_EQ(e.path(), "/etc/missing");  // the box path, as the log lines name it
    }
    unsetenv("KIV_ROOT");
}
