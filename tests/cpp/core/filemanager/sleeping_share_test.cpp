// Records that name paths on a share that sleeps, and work that waits on it: nothing on the box's
// own disk waits with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/filemanager/extraction.h"
#include "core/filemanager/staging.h"
#include "core/filemanager/text_editor.h"
#include "core/files.h"
#include "core/records.h"
#include "../sleeping_share.h"
#include "../test_folder.h"

namespace fm = kiv::filemanager;
namespace records = kiv::records;
namespace fs = std::filesystem;

namespace {

struct Place : TestFolder {
    Place() : TestFolder("kiv_asleep_") { fs::create_directories(dir + "/disk/target"); }
};

std::string bare(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

bool recorded(const std::string& record, const std::string& what) {
    return kiv::files::read_file_or_empty(record).find(what) != std::string::npos;
}

// An extraction's unpacking folder in `in`, the tool's work done: one file.
std::string unpacked_in(const std::string& in, const std::string& record, const std::string& name) {
    const std::string made = fm::make_unpacking_folder(in, record);
    std::ofstream(fm::tool_folder(made) + name) << name << "\n";
    return made;
}

}  // namespace

TEST(SleepingShare, NothingOnTheBoxsDiskWaitsForAShareThatSleeps) {
    Place p;
    SleepingShare share(p / "nas-disk", p / "nas");
    if (!share.reason.empty()) GTEST_SKIP() << share.reason;
    const std::string folders = p / "folders", links = p / "links", saves = p / "saves";
    const std::string nas = p / "nas", disk = p / "disk";

    // What interrupted work left, on the share and on the box's disk, on record: the share's
    // reached through a link on the disk, as a pane shows it.
    fs::create_directory_symlink(nas, disk + "/nas");
    const std::string left_there = bare(fm::make_unpacking_folder(disk + "/nas", folders));
    EXPECT_EQ(left_there.rfind(nas + "/", 0), 0u) << left_there;
    const std::string left_here = bare(fm::make_unpacking_folder(disk, folders));
    fm::release_unpacking(left_there);
    fm::release_unpacking(left_here);
    std::ofstream(p / "nas-disk/notes.txt") << "notes\n";
    std::ofstream(p / "nas-disk/.notes.txt.Ab12Cd") << "";
    records::add_lines(saves, {"F1 1 " + nas + "/.notes.txt.Ab12Cd"}, records::Damaged::Replaced);
    // (a FUSE mount has no file system id: 0)
    records::add_lines(links, {"F0 1 " + nas + "/gone"}, records::Damaged::Replaced);
    // an extraction onto the share whose entries are about to be placed
    const std::string onto_share = unpacked_in(nas, folders, "for-the-share.txt");
    fs::create_directories(p / "nas-disk/target");

    share.sleep();
    std::vector<std::thread> waiting;
    // The start's passes: each record's lines are taken without a look, grouped by mount; the
    // share's group waits on a worker of its own, the disk's is done.
    const auto groups = fm::claim_leftovers(folders);
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& group : groups) {
        if (group.front().find(nas) != std::string::npos)
            waiting.emplace_back([&folders, group] { fm::discard_folders(folders, fm::judge_leftovers(folders, group)); });
        else
            ends_while_asleep(share, "the disk's leftovers", [&] {
                EXPECT_TRUE(fm::discard_folders(folders, fm::judge_leftovers(folders, group)).empty());
            });
    }
    EXPECT_FALSE(fs::exists(left_here));
    for (const auto& group : fm::claim_link_lines(links)) waiting.emplace_back([&links, group] { fm::judge_link_lines(links, group); });
    for (const auto& group : fm::claim_save_lines(saves, nullptr))
        waiting.emplace_back([&saves, group] { fm::judge_save_lines(saves, group); });
    // and work on the share that waits: a placement there, a new folder there
    waiting.emplace_back([&] {
        fm::discard_folders(folders, fm::place_unpacked(onto_share, nas + "/target", {links, folders}).leftovers);
    });
    waiting.emplace_back([&] { fm::discard_folders(folders, {fm::make_unpacking_folder(nas, folders)}); });

    // Meanwhile an extraction onto the box's disk starts and lands, and a save lands.
    ends_while_asleep(share, "an extraction onto the disk", [&] {
        const std::string made = unpacked_in(disk, folders, "landed.txt");
        const auto placed = fm::place_unpacked(made, disk + "/target", {links, folders});
        EXPECT_TRUE(placed.failures.empty());
        const fm::Notes notes = fm::discard_folders(folders, placed.leftovers);
        EXPECT_TRUE(notes.empty()) << notes.front();
    });
    EXPECT_EQ(kiv::files::read_file(disk + "/target/landed.txt"), "landed.txt\n");
    ends_while_asleep(share, "a save on the disk", [&] {
        fm::SaveRecord record(saves);
        std::vector<std::string> made;
        const auto outcome = fm::save_text(disk + "/notes.txt", "saved\n", 0644, false, [&](const std::string& path, int fd) {
            made.push_back(path);
            record.add(path, fd);
        });
        EXPECT_EQ(outcome.failure, "");
        for (const std::string& path : made) record.remove(path);
    });
    EXPECT_EQ(kiv::files::read_file(disk + "/notes.txt"), "saved\n");
    // what lies on the share waits for it
    EXPECT_TRUE(fs::exists(p / ("nas-disk/" + left_there.substr(nas.size() + 1))));
    EXPECT_TRUE(recorded(folders, left_there));

    share.wake();
    for (std::thread& t : waiting) t.join();
    // once it answers, what was left there goes, and the work on it ends
    EXPECT_FALSE(fs::exists(p / ("nas-disk/" + left_there.substr(nas.size() + 1))));
    EXPECT_EQ(kiv::files::read_file(p / "nas-disk/target/for-the-share.txt"), "for-the-share.txt\n");
    EXPECT_FALSE(recorded(links, nas + "/gone"));
    EXPECT_FALSE(kiv::files::exists(folders)) << kiv::files::read_file_or_empty(folders);
}
