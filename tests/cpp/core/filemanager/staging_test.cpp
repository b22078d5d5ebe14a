#include "core/filemanager/staging.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "../test_folder.h"
#include "../tmpfs.h"
#include "../waits.h"

namespace fm = kiv::filemanager;
namespace fs = std::filesystem;

// The removals of this program, counted in a child that ends itself at the Nth one, as a restart
// of the UI does at any moment; untouched anywhere else.
namespace {
std::atomic<long> end_at_removal{0};

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void count_removal() {
    if (end_at_removal > 0 && --end_at_removal == 0) ::_exit(9);
}
}  // namespace

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    count_removal();
    return next(folder, path, flags);
}

extern "C" int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    count_removal();
    return next(path);
}

extern "C" int rmdir(const char* path) {
    static const auto next = real<int (*)(const char*)>("rmdir");
    count_removal();
    return next(path);
}

// Run once, just before the next folder is made (armed by a test, on its own thread).
namespace {
std::function<void(const char*)> before_mkdir;
}

extern "C" int mkdir(const char* path, mode_t mode) {
    static const auto next = real<int (*)(const char*, mode_t)>("mkdir");
    if (before_mkdir) std::exchange(before_mkdir, nullptr)(path);
    return next(path, mode);
}

namespace {

struct Place : TestFolder {
    Place() : TestFolder("kiv_staging_") { fs::create_directories(dir + "/folder"); }
};

std::string bare(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// What an interrupted extraction leaves: a folder on record (no longer held), with what the tool
// unpacked and the placement set aside.
std::string interrupted_extraction(const Place& p, const std::string& record) {
    const std::string made = fm::make_unpacking_folder(p / "folder", record);
    const std::string tool = fm::tool_folder(made);
    for (int i = 0; i < 6; ++i) {
        fs::create_directories(tool + "d" + std::to_string(i % 2));
        std::ofstream(tool + "d" + std::to_string(i % 2) + "/f" + std::to_string(i)) << i;
    }
    fs::create_directories(made + std::string(fm::held_folder_name()));
    fs::create_symlink("/", made + std::string(fm::held_folder_name()) + "/0");
    std::ofstream(made + "c1") << "a copy on its way";
    fm::release_unpacking(made);
    return made;
}

}  // namespace

TEST(Staging, ARestartAtAnyMomentOfARemovalLeavesAMarkedRecordedFolderOrNothing) {
    Place p;
    const std::string record = p / "record";
    for (long step = 1;; ++step) {
        const std::string folder = interrupted_extraction(p, record);
        const pid_t child = ::fork();
        if (child == 0) {
            end_at_removal = step;
            fm::discard_folders(record, {folder});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 9;
        // the folder went, or keeps its mark, or holds nothing more: the next start finds it,
        // removes it and forgets it
        const bool there = fs::exists(fs::symlink_status(bare(folder)));
        const bool marked = there && fs::exists(folder + std::string(kiv::records::kMark));
        EXPECT_TRUE(!there || marked || fs::is_empty(folder)) << "step " << step;
        const auto left = fm::recorded_leftovers(record);
        EXPECT_EQ(left, marked ? std::vector<std::string>{bare(folder)} : std::vector<std::string>{}) << "step " << step;
        EXPECT_TRUE(fm::discard_folders(record, left).empty()) << "step " << step;
        EXPECT_TRUE(fs::is_empty(p / "folder")) << "step " << step;
        EXPECT_FALSE(fs::exists(fs::symlink_status(record))) << "step " << step;
        if (!ended || ::testing::Test::HasFailure()) break;
    }
}

TEST(Staging, WhatCannotBeRemovedKeepsItsMarkAndItsLine) {
    Place p;
    const std::string record = p / "record";
    const std::string folder = interrupted_extraction(p, record);
    const std::string disk = fm::tool_folder(folder) + "disk";
    fs::create_directories(disk);
    Tmpfs mounted(disk, "64k");
    if (!mounted.reason.empty()) GTEST_SKIP() << mounted.reason;
    std::ofstream(disk + "/on-the-disk") << "x";
    const auto said = fm::discard_folders(record, {folder});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("a mount point"), std::string::npos) << said[0];
    EXPECT_EQ(fm::recorded_leftovers(record), std::vector<std::string>{bare(folder)});
    ASSERT_TRUE(mounted.unmount());
    EXPECT_TRUE(fm::discard_folders(record, {folder}).empty());
    EXPECT_TRUE(fs::is_empty(p / "folder"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
}

TEST(Staging, AtTheStartOnlyOurMarkedFoldersGo) {
    Place p;
    const std::string record = p / "record";
    const std::string token(32, 'a');
    auto folder = [&](const std::string& name) { return p / ("folder/.kiv-extracting-" + name); };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // (name, content) in it
        bool stays;        // the folder is there after the start
        bool line_stays;
    };
    const Case cases[] = {
        // made, and the restart came before its mark was whole: nothing of anyone's in it
        {"empty", {}, false, false},
        {"half-marked", {{".kiv-mark", std::string(token, 0, 5)}}, false, false},
        // the user's, whatever the record says
        {"photos", {{"beach.jpg", "photo"}}, true, false},
        {"photos-marked", {{".kiv-mark", token.substr(0, 5)}, {"beach.jpg", "photo"}}, true, false},
        {"wrong-mark", {{".kiv-mark", std::string(32, 'b')}}, true, false},
    };
    std::string lines;
    for (const Case& c : cases) {
        fs::create_directories(folder(c.name));
        for (const auto& [name, content] : c.files) std::ofstream(folder(c.name) + "/" + name) << content;
        lines += token + " " + folder(c.name) + '\0';
    }
    // a marked one whose disk is not there now waits for it; one that is gone is forgotten
    lines += token + " " + p / "unplugged/.kiv-extracting-away" + '\0';
    lines += token + " " + folder("gone") + '\0';
    // a mark that is a FIFO: neither waited on nor trusted
    fs::create_directories(folder("fifo"));
    ASSERT_EQ(::mkfifo((folder("fifo") + "/.kiv-mark").c_str(), 0600), 0);
    lines += token + " " + folder("fifo") + '\0';
    std::ofstream(record, std::ios::binary) << lines;

    fm::Notes notes;
    without_waiting_on(folder("fifo") + "/.kiv-mark", [&] { EXPECT_TRUE(fm::recorded_leftovers(record, &notes).empty()); });
    EXPECT_TRUE(notes.empty()) << notes.front();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder(c.name)), c.stays) << c.name;
    EXPECT_TRUE(fs::exists(folder("fifo")));
    EXPECT_EQ(kiv::records::lines_of(kiv::records::read(record).bytes),
              std::vector<std::string>{token + " " + p / "unplugged/.kiv-extracting-away"});
}

TEST(Staging, ADamagedRecordIsSaidAndReplacedByTheNextFolder) {
    Place p;
    const std::string record = p / "record";
    std::ofstream(p / "settings") << "config.osd.language=en_GB\n";
    fs::create_symlink(p / "settings", record);
    fm::Notes notes;
    EXPECT_TRUE(fm::recorded_leftovers(record, &notes).empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], record + ": damaged, not trusted: a symbolic link");
    notes.clear();
    const std::string made = fm::make_unpacking_folder(p / "folder", record, &notes);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_FALSE(fs::is_symlink(record));
    std::ifstream settings(p / "settings");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(settings), {}), "config.osd.language=en_GB\n");
    EXPECT_TRUE(fm::discard_folders(record, {made}).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
}

TEST(Staging, AStartBetweenAFoldersLineAndTheFolderLeavesTheLineAndKeepsWhatOthersAdd) {
    Place p;
    const std::string record = p / "record";
    const std::string left = interrupted_extraction(p, record);
    auto on_record = [&](const std::string& folder) {
        return kiv::records::read(record).bytes.find(bare(folder) + '\0') != std::string::npos;
    };
    // a start's pass runs in the moment after the new folder's line is written, before the folder
    std::vector<std::string> found;
    before_mkdir = [&](const char*) {
        found = fm::recorded_leftovers(record);
        EXPECT_TRUE(fm::discard_folders(record, found).empty());
    };
    const std::string made = fm::make_unpacking_folder(p / "folder", record);
    EXPECT_EQ(found, std::vector<std::string>{bare(left)});
    EXPECT_FALSE(fs::exists(bare(left)));
    EXPECT_TRUE(on_record(made) && fs::exists(made));
    // a pass's lines are judged from what it took; a folder made meanwhile keeps its line
    const std::string earlier = bare(interrupted_extraction(p, record));
    fs::remove_all(earlier);
    const auto groups = fm::claim_leftovers(record);
    ASSERT_EQ(groups.size(), 1u);
    const std::string meanwhile = fm::make_unpacking_folder(p / "folder", record);
    EXPECT_TRUE(fm::judge_leftovers(record, groups.front()).empty());
    EXPECT_FALSE(on_record(earlier + "/"));
    EXPECT_TRUE(on_record(made) && on_record(meanwhile));
    EXPECT_TRUE(fm::discard_folders(record, {made, meanwhile}).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
}
