#include "core/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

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

namespace {

// A FIFO the test watches: whether anything opened it at all (inotify), and a watchdog whose
// writer's open ends the wait of a reader held in its open, so that the test fails instead of
// hanging.
class WatchedFifo {
public:
    explicit WatchedFifo(const std::string& path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        anchor_ = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        fifo_ = "/proc/self/fd/" + std::to_string(anchor_);
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(::inotify_add_watch(inotify_, path.c_str(), IN_OPEN), 0);
        watchdog_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) break;
                ::close(fd);
            }
            ended_ = true;
        });
    }
    ~WatchedFifo() {
        done_ = true;
        while (!ended_) {  // the watchdog's wait ends, wherever in its round it is
            const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            std::this_thread::yield();
        }
        watchdog_.join();
        ::close(inotify_);
        ::close(anchor_);
    }
    bool opened() {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(inotify_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                opens_ += (e->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        return opens_ > 0;
    }

private:
    int anchor_ = -1, inotify_ = -1, opens_ = 0;
    std::string fifo_;
    std::atomic<bool> done_{false}, ended_{false};
    std::thread watchdog_;
};

std::string refusal(const std::function<int()>& open) {
    try {
        ::close(open());
        return "opened";
    } catch (const files::FsError& e) {
        return e.what();
    }
}

}  // namespace

TEST(OpenRegular, OnlyARegularFileIsOpenedAndNothingElseAtAll) {
    TempDir t;
    std::ofstream(t / "file") << "bytes";
    fs::create_directory(t / "folder");
    fs::create_symlink(t / "fifo", t / "link_to_fifo");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, (t / "socket").c_str(), sizeof at.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    WatchedFifo fifo(t / "fifo");
    struct Case {
        std::string path;
        std::string said;
    } cases[] = {
        {t / "file", "opened"},
        {t / "fifo", "[Errno 22] Not a regular file (a FIFO): '" + (t / "fifo") + "'"},
        {t / "link_to_fifo", "[Errno 22] Not a regular file (a FIFO): '" + (t / "link_to_fifo") + "'"},
        {t / "socket", "[Errno 22] Not a regular file (a socket): '" + (t / "socket") + "'"},
        {"/dev/null", "[Errno 22] Not a regular file (a device): '/dev/null'"},
        {t / "folder", "[Errno 21] Is a directory: '" + (t / "folder") + "'"},
        {t / "missing", "[Errno 2] No such file or directory: '" + (t / "missing") + "'"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal([&] { return files::open_regular(c.path); }), c.said) << c.path;
    EXPECT_FALSE(fifo.opened());  // looked at, never opened
    const int fd = files::open_regular(t / "file");
    char got[8] = {};
    EXPECT_EQ(::read(fd, got, sizeof got), 5);
    ::close(fd);
    ::close(sock);
}

TEST(OpenRegular, ARefusalSaysWhatTheFileIsAndItsReasonCanBeReadBack) {
    TempDir t;
    WatchedFifo fifo(t / "fifo");
    try {
        ::close(files::open_regular(t / "fifo"));
        ADD_FAILURE() << "opened";
    } catch (const files::NotRegular& e) {
        EXPECT_EQ(e.kind(), "a FIFO");
        // as it reaches Python: the reason alone
        EXPECT_EQ(files::refused_kind(e.reason()), "a FIFO");
    }
    for (const char* reason : {"No such file or directory", "Not a regular file (", "Not a regular file (x"})
        EXPECT_EQ(files::refused_kind(reason), std::nullopt) << reason;
}

TEST(OpenRegular, OneSwappedInAfterTheLookIsRefusedByItsDescriptorWithoutAWait) {
    TempDir t;
    std::ofstream(t / "file") << "bytes";
    WatchedFifo fifo(t / "fifo");
    // the open after the look: no writer is there, so a blocking open would wait for one
    EXPECT_EQ(refusal([&] { return files::open_if_regular(t / "fifo"); }),
              "[Errno 22] Not a regular file (a FIFO): '" + (t / "fifo") + "'");
    EXPECT_TRUE(fifo.opened());
    // the open that served a regular file does not wait either
    const int fd = files::open_if_regular(t / "file");
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

// A kernel file that waits for events reads as a non-blocking pipe does: what it gives now, then
// a wait. Text given ends the file there; a wait before any text is said as such.
TEST(ReadStretch, AWaitEndsTheFileOnceItGaveTextAndIsSaidBeforeAnyText) {
    struct Case {
        const char* pending;
        bool writer_open;
        size_t room;
        unsigned long long gave;
        files::Stretch stretch;  // unused where it throws
        const char* read;
        bool would_wait;
    };
    const Case cases[] = {
        {"abc", true, 16, 0, files::Stretch::Ended, "abc", false},  // some text, then a wait
        {"", true, 16, 0, files::Stretch::Ended, "", true},         // a wait before any text
        {"", true, 16, 5, files::Stretch::Ended, "", false},        // a wait after an earlier stretch's text
        {"abcdef", true, 4, 0, files::Stretch::Full, "abcd", false},
        {"abc", false, 16, 0, files::Stretch::Ended, "abc", false},  // the end itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pending) + " gave " + std::to_string(c.gave));
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        files::Fd in{ends[0]}, out{ends[1]};
        ASSERT_EQ(::write(out.fd, c.pending, std::strlen(c.pending)), static_cast<ssize_t>(std::strlen(c.pending)));
        if (!c.writer_open) ::close(std::exchange(out.fd, -1));
        char buffer[16];
        size_t got = 0;
        if (c.would_wait) {
            EXPECT_THROW(files::read_stretch(in.fd, buffer, c.room, got, c.gave, "k"), files::WouldWait);
            continue;
        }
        EXPECT_EQ(files::read_stretch(in.fd, buffer, c.room, got, c.gave, "k"), c.stretch);
        EXPECT_EQ(std::string(buffer, got), c.read);
    }
}
