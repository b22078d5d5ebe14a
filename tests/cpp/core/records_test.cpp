#include "core/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/files.h"
#include "test_folder.h"
#include "tmpfs.h"
#include "waits.h"

namespace records = kiv::records;
namespace fs = std::filesystem;

namespace {

struct Folder : TestFolder {
    Folder() : TestFolder("kiv_records_") {}
};

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void socket_at(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

}  // namespace

TEST(Records, OnlyARegularFileOfOneNameAtItsOwnNameIsARecord) {
    Folder f;
    const std::string settings = f / "settings";
    std::ofstream(settings, std::ios::binary) << std::string("config.osd.language=en_GB\0", 26);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool damaged;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"a record", [](const std::string& p) { std::ofstream(p, std::ios::binary) << std::string("a\0b\0cut", 8); }, false},
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(settings, p); }, true},
        {"a link to nothing", [&](const std::string& p) { fs::create_symlink(f / "nowhere", p); }, true},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"a socket", [](const std::string& p) { socket_at(p); }, true},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, true},
        {"a second name of a file", [&](const std::string& p) { fs::create_hard_link(settings, p); }, true},
        {"past the limit", [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << std::string(records::kLimit + 1, 'x');
         }, true},
    };
    for (const Case& c : cases) {
        const std::string record = f / "rec";
        c.make(record);
        records::Contents read;
        without_waiting_on(record, [&] { read = records::read(record); });
        EXPECT_EQ(read.damaged(), c.damaged) << c.what << ": " << read.damage;
        if (c.damaged) EXPECT_TRUE(read.bytes.empty()) << c.what;
        fs::remove_all(record);
        EXPECT_EQ(text_of(settings), std::string("config.osd.language=en_GB\0", 26)) << c.what;
    }
    // a piece after the last NUL was cut short: no line
    std::ofstream(f / "rec", std::ios::binary) << std::string("a\0\0b\0cut", 8);
    EXPECT_EQ(records::lines_of(records::read(f / "rec").bytes), (std::vector<std::string>{"a", "", "b"}));
    // a device
    if (::mknod((f / "dev").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        EXPECT_EQ(records::read(f / "dev").damage, "a device");
}

TEST(Records, AWriteReplacesTheNameItselfAndNeverALinksTarget) {
    Folder f;
    const std::string settings = f / "settings", record = f / "rec";
    std::ofstream(settings) << "config.osd.language=en_GB\n";
    const std::function<void()> spoilt[] = {
        [&] { fs::create_symlink(settings, record); },
        [&] { fs::create_hard_link(settings, record); },
        [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); },
        [&] { std::ofstream(record) << std::string(records::kLimit + 1, 'x'); },
    };
    for (const auto& spoil : spoilt) {
        spoil();
        without_waiting_on(record, [&] { records::write(record, {"one", "two"}); });
        EXPECT_EQ(text_of(record), std::string("one\0two\0", 8));
        EXPECT_EQ(fs::status(record).type(), fs::file_type::regular);
        EXPECT_EQ(fs::hard_link_count(record), 1u);
        fs::remove(record);
        spoil();
        std::string damage;
        without_waiting_on(record, [&] { damage = records::append(record, "added"); });
        EXPECT_FALSE(damage.empty());
        EXPECT_EQ(text_of(record), std::string("added\0", 6)) << damage;
        EXPECT_EQ(fs::hard_link_count(record), 1u);
        EXPECT_EQ(text_of(settings), "config.osd.language=en_GB\n") << damage;
        fs::remove(record);
    }
    // to a record of ours, a line is added; no line, no record
    EXPECT_EQ(records::append(f / "sub/rec", "one"), "");
    EXPECT_EQ(records::append(f / "sub/rec", "two"), "");
    EXPECT_EQ(text_of(f / "sub/rec"), std::string("one\0two\0", 8));
    records::write(f / "sub/rec", {});
    EXPECT_FALSE(fs::exists(fs::symlink_status(f / "sub/rec")));
    // never past the limit
    try {
        records::write(record, {std::string(records::kLimit, 'x')});
        ADD_FAILURE() << "written past the limit";
    } catch (const kiv::files::FsError& e) {
        EXPECT_EQ(e.error_number(), EFBIG);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
    // what an archive may bring by our names, in any case
    for (const char* name : {".kiv-unpacking", ".KIV-Archive-Links", ".kiv-save-temporaries", ".kiv-mark",
                             ".kiv-extracting-AbC123", ".Kiv-Extracting-"})
        EXPECT_TRUE(records::is_ours(name)) << name;
    for (const char* name : {"kiv-unpacking", ".kiv-unpacking.bak", ".kiv-extractin", "settings", ".kiv-mark2"})
        EXPECT_FALSE(records::is_ours(name)) << name;
}

TEST(Records, ChangesApplyToTheRecordAsItIsNow) {
    Folder f;
    const std::string record = f / "rec";
    EXPECT_EQ(records::add_lines(record, {"a", "b"}, records::Damaged::Replaced), "");
    // judged from what was read before: "a" goes, "b" is said anew; meanwhile "c" and "a" again came
    EXPECT_EQ(records::add_lines(record, {"c", "a"}, records::Damaged::Kept), "");
    EXPECT_EQ(records::amend(record, {{"a", std::nullopt}, {"b", "B"}, {"gone meanwhile", std::nullopt}}), "");
    EXPECT_EQ(records::lines_of(records::read(record).bytes), (std::vector<std::string>{"B", "c", "a"}));
    EXPECT_EQ(records::amend(record, {{"B", std::nullopt}, {"c", std::nullopt}, {"a", std::nullopt}}), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
    // a damaged record is no record to change: left as it is, or replaced by lines that must be on record
    const std::string settings = f / "settings";
    std::ofstream(settings) << "config.osd.language=en_GB\n";
    fs::create_symlink(settings, record);
    EXPECT_EQ(records::amend(record, {{"a", std::nullopt}}), "a symbolic link");
    EXPECT_EQ(records::add_lines(record, {"a"}, records::Damaged::Kept), "a symbolic link");
    EXPECT_TRUE(fs::is_symlink(record));
    EXPECT_EQ(records::add_lines(record, {"a"}, records::Damaged::Replaced), "a symbolic link");
    EXPECT_EQ(text_of(record), std::string("a\0", 2));
    EXPECT_EQ(text_of(settings), "config.osd.language=en_GB\n");
}

// A start pass reads a record without its lock while another thread rewrites it: what it reads is
// the record before or after, never a damaged one.
TEST(Records, ARecordReadWhileItIsRewrittenIsTheRecordBeforeOrAfter) {
    Folder f;
    const std::string record = f / "rec";
    ASSERT_EQ(records::add_lines(record, {"kept", "a"}, records::Damaged::Replaced), "");
    std::atomic<bool> done{false};
    std::thread rewriting([&] {
        for (int i = 0; i < 2000; ++i)
            records::amend(record, {{i % 2 ? "b" : "a", i % 2 ? "a" : "b"}});
        done = true;
    });
    size_t reads = 0, damaged = 0;
    std::string damage;
    while (!done) {
        const records::Contents read = records::read(record);
        ++reads;
        const auto lines = records::lines_of(read.bytes);
        if (read.damaged() || read.missing || lines.size() != 2 || lines[0] != "kept") {
            ++damaged;
            damage = read.damaged() ? read.damage : "lines: " + std::to_string(lines.size());
        }
    }
    rewriting.join();
    EXPECT_EQ(damaged, 0u) << "of " << reads << " reads, the last: " << damage;
}

TEST(Records, WhatACutLeftOfARewriteGoesAtTheNextStartAndNothingElse) {
    Folder f;
    const std::string record = f / ".kiv-unpacking";
    // the name a rewrite gives its temporary
    std::string temporary;
    kiv::files::replace_file(record, "x", 0600, [&](const std::string& path, int) { temporary = path; });
    EXPECT_TRUE(records::is_rewrite_temporary(fs::path(temporary).filename().string(), ".kiv-unpacking")) << temporary;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool goes;
    };
    const std::string settings = f / "settings";
    std::ofstream(settings) << "config.osd.language=en_GB\n";
    auto file = [](const std::string& p) { std::ofstream(p) << "cut short"; };
    const Case cases[] = {
        {"..kiv-unpacking.Ab12Cd", file, true},
        {"..kiv-unpacking.zzzzzz", file, true},
        // not of the shape: the user's, or another record's
        {"..kiv-unpacking.Ab12C", file, false},
        {"..kiv-unpacking.Ab-12C", file, false},
        {".kiv-unpacking.Ab12Cd", file, false},
        {"..kiv-unpacking.Ab12Cd.bak", file, false},
        {"..kiv-archive-links.Ab12Cd", file, false},
        // of the shape, but nothing a rewrite makes
        {"..kiv-unpacking.Link00", [&](const std::string& p) { fs::create_symlink(settings, p); }, false},
        {"..kiv-unpacking.Fifo00", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"..kiv-unpacking.Named2", [&](const std::string& p) { fs::create_hard_link(settings, p); }, false},
        {"..kiv-unpacking.Folder", [](const std::string& p) { fs::create_directory(p); }, false},
    };
    for (const Case& c : cases) c.make(f / c.name);
    // while a rewrite of this process is under way, its temporary among them, none goes
    {
        const records::Lock rewriting(record);
        std::thread start([&] { EXPECT_TRUE(records::remove_rewrite_leftovers(record).empty()); });
        start.join();
        for (const Case& c : cases) EXPECT_TRUE(fs::exists(fs::symlink_status(f / c.name))) << c.name;
    }
    without_waiting_on(f / "..kiv-unpacking.Fifo00", [&] { EXPECT_TRUE(records::remove_rewrite_leftovers(record).empty()); });
    for (const Case& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(f / c.name)), !c.goes) << c.name;
    EXPECT_EQ(text_of(settings), "config.osd.language=en_GB\n");
    EXPECT_EQ(text_of(record), "x");
}

TEST(Records, PathsGroupByTheMountThatHoldsThem) {
    Folder f;
    fs::create_directories(f / "disk");
    Tmpfs mounted(f / "disk", "64k");
    if (!mounted.reason.empty()) GTEST_SKIP() << mounted.reason;
    const auto groups = records::by_mount({f / "disk/a", f / "diskette/b", f / "x", f / "disk", "relative", f / "disk/c/d"});
    mounted.unmount();
    EXPECT_EQ(groups, (std::vector<std::vector<size_t>>{{0, 3, 5}, {1, 2}, {4}}));
}
