#include "core/player/play_links.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../test_folder.h"

namespace fs = std::filesystem;
namespace links = kiv::play_links;

namespace {

struct BoxRoot {
    TestFolder folder{"play_links_"};
    BoxRoot() { setenv("KIV_ROOT", folder.dir.c_str(), 1); }
    ~BoxRoot() { unsetenv("KIV_ROOT"); }
};

std::string target_of(const std::string& link) { return fs::read_symlink(link).string(); }

pid_t gone_pid() {
    const pid_t child = fork();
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
        EXPECT_EQ(link.substr(link.size() - c.ending.size()), c.ending);
        EXPECT_EQ(fs::path(link).filename().string().size(), 16 + c.ending.size());
        EXPECT_EQ(target_of(link), c.path.substr(0, c.path.find('\0')));
        EXPECT_EQ(links::make(c.path), link);  // the same file, the same name, made again in place
        EXPECT_EQ(target_of(link), c.path.substr(0, c.path.find('\0')));
    }
    EXPECT_TRUE(links::host_takes("/media/usb/Čćž café.mkv"));
    EXPECT_EQ(links::folder(), box.folder.dir + "/tmp/kiv-play/" + std::to_string(getpid()));
}

TEST(PlayLinks, OnlyOurLinksAreRemovedAndTheFolderGoesWithTheLast) {
    BoxRoot box;
    const std::string a = links::make("/media/usb/a\xe9.mkv");
    const std::string b = links::make("/media/usb/b\xe9.mkv");
    EXPECT_NE(a, b);
    const std::string mine = box.folder / "film.mkv";
    fs::create_symlink("/media/usb/x.mkv", mine);
    links::remove(mine);
    links::remove(links::folder() + "/../" + fs::path(a).filename().string());
    EXPECT_TRUE(fs::is_symlink(mine) && fs::is_symlink(a));
    EXPECT_FALSE(links::is_ours(links::folder() + "/sub/x.mkv"));
    links::remove(a);
    EXPECT_FALSE(fs::exists(fs::symlink_status(a)));
    EXPECT_TRUE(fs::is_directory(links::folder()));
    links::remove(b);
    EXPECT_FALSE(fs::exists(links::folder()));
}

TEST(PlayLinks, WhatARunCutShortLeftGoesAtTheNextStartAndNothingElse) {
    BoxRoot box;
    const std::string base = box.folder / "tmp/kiv-play/";
    const std::string dead = base + std::to_string(gone_pid());
    const std::string running = base + std::to_string(getppid());
    const std::string other = base + "notes";
    // beyond any process's number: not the running one its low bits name
    const std::string beyond = base + std::to_string((1LL << 32) + getppid());
    for (const std::string& dir : {dead, running, other, beyond}) {
        fs::create_directories(dir);
        fs::create_symlink("/media/usb/x.mkv", dir + "/0123456789abcdef.mkv");
    }
    links::make("/media/usb/caf\xe9.mkv");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(beyond));
    EXPECT_TRUE(fs::exists(fs::symlink_status(running + "/0123456789abcdef.mkv")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(other + "/0123456789abcdef.mkv")));
}
