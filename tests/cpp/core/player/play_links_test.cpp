/*
 * Exercises the symbolic links that stand in for media paths whose bytes the host refuses, on a
 * real file system and with real process numbers. Each test first points KIV_ROOT at a folder of
 * its own, under which the links go to tmp/kiv-play/ and a folder named after the process. The
 * tests then make links, remove them and clear leftovers, and check both what vanished and what
 * had to stay. The media files need not exist, so the checks look at the links themselves.
 */
#include "core/player/play_links.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../test_folder.h"

namespace fs = std::filesystem;
namespace links = kiv::play_links;

namespace {

// Redirects KIV_ROOT for the length of one test. The variable belongs to the whole process, so two
// of these must not overlap: the first to end would unset it for the other.
struct BoxRoot {
    TestFolder folder{"play_links_"};
    BoxRoot() { setenv("KIV_ROOT", folder.dir.c_str(), 1); }
    ~BoxRoot() { unsetenv("KIV_ROOT"); }
};

// Reads the link without following it, so the target may be missing. It throws if the path is not
// a link, which fails the test.
std::string target_of(const std::string& link) { return fs::read_symlink(link).string(); }

// Yields the number of a process that has ended. waitpid reaps the child; until then it would
// remain as a zombie whose number still counts as in use.
pid_t gone_pid() {
    const pid_t child = fork();
    // _exit skips the exit handlers and the flushing of stream buffers copied from the parent,
    // which could print test output twice.
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(PlayLinks, ANameTheHostRefusesGetsALinkWithAPlainNameToTheFile) {
    BoxRoot box;
    struct Case {
        std::string path, ending;
    } cases[] = {
        {"/media/usb/caf\xe9.mkv", ".mkv"},                // Latin-1
        {"/media/usb/\x8e\x84.MP3", ".MP3"},               // code page 437, as an extraction keeps it
        {"/media/usb/film.mk\xe9", ""},                    // an extension of no plain letters is left off
        {std::string("/media/usb/a\xe9.ts\0tail", 21), ".ts"},  // the kernel's name ends at the NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(links::host_takes(c.path));
        const std::string link = links::make(c.path);
        EXPECT_TRUE(links::host_takes(link) && links::is_ours(link));
        EXPECT_EQ(fs::path(link).parent_path().string(), links::folder());
        // For an empty ending this compares two empty strings and proves nothing; the length check
        // on the next line then shows that no extension was added.
        EXPECT_EQ(link.substr(link.size() - c.ending.size()), c.ending);
        // The part before the ending has 16 characters, so a .mkv link has a name of 20.
        EXPECT_EQ(fs::path(link).filename().string().size(), 16 + c.ending.size());
        // Without a NUL, find gives npos and substr keeps the whole path. In the last case the NUL
        // is at index 16, so 16 of the 21 bytes remain.
        EXPECT_EQ(target_of(link), c.path.substr(0, c.path.find('\0')));
        EXPECT_EQ(links::make(c.path), link);  // the same file, the same name, made again in place
        EXPECT_EQ(target_of(link), c.path.substr(0, c.path.find('\0')));
    }
    // Bytes beyond ASCII are no reason to refuse a name as long as they form valid UTF-8.
    EXPECT_TRUE(links::host_takes("/media/usb/Čćž café.mkv"));
    EXPECT_EQ(links::folder(), box.folder.dir + "/tmp/kiv-play/" + std::to_string(getpid()));
}

TEST(PlayLinks, OnlyOurLinksAreRemovedAndTheFolderGoesWithTheLast) {
    BoxRoot box;
    const std::string a = links::make("/media/usb/a\xe9.mkv");
    const std::string b = links::make("/media/usb/b\xe9.mkv");
    EXPECT_NE(a, b);
    // This is a link as well, so only its place outside the folder tells it from ours.
    const std::string mine = box.folder / "film.mkv";
    fs::create_symlink("/media/usb/x.mkv", mine);
    links::remove(mine);
    // The path begins with our folder but climbs out of it, so it must not be taken for the link
    // a, whose file name it carries.
    links::remove(links::folder() + "/../" + fs::path(a).filename().string());
    EXPECT_TRUE(fs::is_symlink(mine) && fs::is_symlink(a));
    EXPECT_FALSE(links::is_ours(links::folder() + "/sub/x.mkv"));
    links::remove(a);
    // symlink_status looks at the link itself. A plain exists follows it and would say false for a
    // link still in place whose target is missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(a)));
    EXPECT_TRUE(fs::is_directory(links::folder()));
    links::remove(b);
    EXPECT_FALSE(fs::exists(links::folder()));
}

TEST(PlayLinks, WhatARunCutShortLeftGoesAtTheNextStartAndNothingElse) {
    BoxRoot box;
    const std::string base = box.folder / "tmp/kiv-play/";
    const std::string dead = base + std::to_string(gone_pid());
    // The parent process is alive while the test runs, so its folder must survive.
    const std::string running = base + std::to_string(getppid());
    const std::string other = base + "notes";
    // beyond any process's number: not the running one its low bits name
    const std::string beyond = base + std::to_string((1LL << 32) + getppid());
    fs::create_directories(base);
    // create_directories is subject to the umask, so the mode is set by hand. With a mode other
    // than 0700 the base would be left alone and the removals expected below would not happen.
    fs::permissions(base, fs::perms::owner_all, fs::perm_options::replace);
    for (const std::string& dir : {dead, running, other, beyond}) {
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_symlink("/media/usb/x.mkv", dir + "/0123456789abcdef.mkv");
    }
    // a gone process's name that leads elsewhere: what is there stays
    const std::string elsewhere = box.folder / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(elsewhere + "/0123456789abcdef.mkv") << "x";
    const std::string led = base + std::to_string(gone_pid());
    fs::create_directory_symlink(elsewhere, led);
    links::remove_leftovers();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(beyond));
    EXPECT_TRUE(fs::exists(fs::symlink_status(running + "/0123456789abcdef.mkv")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(other + "/0123456789abcdef.mkv")));
    EXPECT_TRUE(fs::exists(elsewhere + "/0123456789abcdef.mkv"));
}

// /tmp is everyone's: whatever stands at /tmp/kiv-play that is not a folder of ours with mode 0700
// is neither cleaned nor written into, and the user reads why the file cannot be played.
TEST(PlayLinks, WhatIsNotOurOwnFolderIsNeitherCleanedNorWrittenInto) {
    const std::string dead = std::to_string(gone_pid());
    const std::string mine = std::to_string(getpid());
    struct Case {
        const char* what;
        // Puts the obstacle at base, either by creating it there or by moving the prepared folder
        // into its place.
        std::function<void(const std::string& base, const std::string& elsewhere)> lay;
        const char* words;
        bool needs_root;
    } cases[] = {
        {"a link to a folder",
         [](const std::string& base, const std::string& elsewhere) { fs::create_directory_symlink(elsewhere, base); },
         "/tmp/kiv-play is a link, not a folder of its own", false},
        {"a file", [](const std::string& base, const std::string&) { std::ofstream(base) << "mine"; },
         "/tmp/kiv-play is not a folder", false},
        {"a folder of another owner",
         [](const std::string& base, const std::string& elsewhere) {
             // The rename keeps the contents, so a gone process's folder lies ready under base and
             // only the owner speaks against cleaning it.
             fs::rename(elsewhere, base);
             ASSERT_EQ(::chown(base.c_str(), 65534, 65534), 0);
         },
         "/tmp/kiv-play belongs to another user", true},
        {"a folder open to others",
         [](const std::string& base, const std::string& elsewhere) {
             fs::rename(elsewhere, base);
             fs::permissions(base, fs::perms::all, fs::perm_options::replace);
         },
         "/tmp/kiv-play is open to others (mode 0777, not 0700)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) continue;  // only root gives a folder away
        BoxRoot box;
        const std::string base = box.folder / "tmp/kiv-play";
        const std::string elsewhere = box.folder / "elsewhere";
        // what someone else keeps there: a gone process's folder of links, files of theirs
        fs::create_directories(elsewhere + "/" + dead);
        fs::create_symlink("/media/usb/x.mkv", elsewhere + "/" + dead + "/0123456789abcdef.mkv");
        std::ofstream(elsewhere + "/" + dead + "/notes.txt") << "theirs";
        // and a file where this process's link would be
        fs::create_directories(elsewhere + "/" + mine);
        std::ofstream(elsewhere + "/" + mine + "/0123456789abcdef.mkv") << "theirs";
        fs::create_directories(box.folder / "tmp");
        c.lay(base, elsewhere);
        // is_directory follows links, so base is listed wherever it leads to a folder. Where base
        // is a plain file, elsewhere has stayed in place and is listed instead.
        const std::string held = fs::is_directory(base) ? base : elsewhere;
        auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::recursive_directory_iterator(held)) names.push_back(e.path().string());
            // Directory iteration has no fixed order; sorting makes the two listings comparable.
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto before = listing();
        // Cleaning, making and removing all run before the one comparison with the first listing,
        // so a change by any of them shows.
        links::remove_leftovers();
        try {
            links::make("/media/usb/caf\xe9.mkv");
            ADD_FAILURE() << "a link was made";
        } catch (const links::Unavailable& e) {
            EXPECT_STREQ(e.what(), c.words);
        }
        // Where base leads to a folder, this path names a real file laid there above, so the
        // removal has something to delete and must still hold back.
        links::remove(links::folder() + "/0123456789abcdef.mkv");
        EXPECT_EQ(listing(), before);
        if (fs::is_regular_file(fs::symlink_status(base))) {
            // Listings hold names only, so the content of the file at base is checked separately.
            std::ifstream in(base);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
        }
    }
}

TEST(PlayLinks, TheFolderIsMadeOursWhateverTheUmask) {
    BoxRoot box;
    // This umask turns a requested 0700 into 0500, a folder its owner cannot write to, so passing
    // the mode at creation is not enough. The box is made before it, so only make() runs under it.
    const mode_t before = ::umask(0277);
    const std::string link = links::make("/media/usb/caf\xe9.mkv");
    ::umask(before);
    for (const std::string& dir : {fs::path(link).parent_path().parent_path().string(), links::folder()})
        EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all) << dir;
}
