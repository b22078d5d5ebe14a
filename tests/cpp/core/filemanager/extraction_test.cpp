#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/filemanager/extraction.h"
#include "core/files.h"
#include "core/filemanager/properties.h"
#include "core/filemanager/scripts.h"
#include "core/filemanager/separators.h"
#include "core/filemanager/sources.h"
#include "core/filemanager/stream_length.h"
#include "core/filemanager/text_editor.h"
#include "core/records.h"
#include "../tmpfs.h"
#include "../waits.h"

namespace fm = kiv::filemanager;
using fm::ArchiveTool;

// Hooks armed by a test, each run once: just before a placement makes its folder of held entries
// ("held"), just before an entry is renamed to the name "landing", after a write into a folder
// of ours (a copy on its way) with the bytes written to that descriptor so far, and just after
// bytes were read from the file `after_read_of`.
namespace {
std::function<void()> before_held;
std::function<void()> before_landing;
std::function<void(int fd, unsigned long long written)> copy_written;
std::function<void()> after_read;
std::string after_read_of;

std::string path_of_descriptor(int fd) {
    char path[4096];
    const ssize_t got = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return got > 0 ? std::string(path, static_cast<size_t>(got)) : std::string();
}

template <class F>
F next_of(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int mkdirat(int folder, const char* path, mode_t mode) {
    static const auto next = next_of<int (*)(int, const char*, mode_t)>("mkdirat");
    if (before_held && std::string_view(path) == "held") std::exchange(before_held, nullptr)();
    return next(folder, path, mode);
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
    static const auto next = next_of<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (before_landing && std::string_view(to) == "landing") std::exchange(before_landing, nullptr)();
    return next(from_folder, from, to_folder, to, flags);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t length) {
    static const auto next = next_of<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t n = next(fd, bytes, length);
    if (copy_written && n > 0) {
        static std::map<int, unsigned long long> written;
        if (path_of_descriptor(fd).find("/.kiv-extracting-") != std::string::npos)
            copy_written(fd, written[fd] += static_cast<unsigned long long>(n));
    }
    return n;
}

extern "C" ssize_t read(int fd, void* bytes, size_t length) {
    static const auto next = next_of<ssize_t (*)(int, void*, size_t)>("read");
    const ssize_t n = next(fd, bytes, length);
    if (after_read && n > 0 && path_of_descriptor(fd) == after_read_of) std::exchange(after_read, nullptr)();
    return n;
}

TEST(Properties, ExtensionOverTheWholePath) {
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/media/hdd/Film.MKV", "MKV"},
        {"/media/hdd/a.tar.gz", "gz"},
        {"/media/hdd/README", "/media/hdd/README"},          // no dot anywhere: the whole path
        {"/media/hdd/v1.2/README", "2/README"},              // the folder's dot counts
        {"/media/hdd/name.", ""},
        {"/media/hdd/.profile", "profile"},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::after_last_dot(c.path), c.extension) << c.path;
    EXPECT_EQ(fm::without_trailing_slash("/media/hdd/movies/"), "/media/hdd/movies");
    EXPECT_EQ(fm::without_trailing_slash("/media/hdd//"), "/media/hdd/");
    EXPECT_EQ(fm::without_trailing_slash("/media/hdd/x"), "/media/hdd/x");
    EXPECT_FALSE(fm::asks_before_opening_as_text(20971520));
    EXPECT_TRUE(fm::asks_before_opening_as_text(20971521));
    const auto rows = fm::properties_popup();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "get_regular_file_info");
    EXPECT_EQ(rows[1].label, "Metadata Info");
}

TEST(Extraction, ToolByTheFirstCollectionThatHoldsTheExtension) {
    const std::set<std::string> zip{"zip"}, tar{"tar", "gz"}, rar{"rar"}, seven{"7z"}, ipk{"ipk"};
    auto tool_of = [&](const std::string& ext) {
        return fm::archive_tool([&](const char* collection) {
            const std::string c = collection;
            const auto& set = c == "EXTENSIONS_ZIP" ? zip : c == "EXTENSIONS_TAR" ? tar : c == "EXTENSIONS_RAR" ? rar
                              : c == "EXTENSIONS_ARCHIVE"                          ? seven
                                                                                   : ipk;
            return set.count(ext) > 0;
        });
    };
    EXPECT_EQ(tool_of("zip"), ArchiveTool::Zip);
    EXPECT_EQ(tool_of("gz"), ArchiveTool::Tar);
    EXPECT_EQ(tool_of("rar"), ArchiveTool::Rar);
    EXPECT_EQ(tool_of("7z"), ArchiveTool::SevenZip);
    EXPECT_EQ(tool_of("ipk"), std::nullopt);
    EXPECT_EQ(tool_of("txt"), std::nullopt);
}

TEST(Extraction, LinesWithPlainNamesAndWithNamesThatWouldBreakOut) {
    const char* a = "/media/hdd/downloads/a b.zip";
    const char* d = "/media/hdd/out/";
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Zip, a, d), "unzip -o '/media/hdd/downloads/a b.zip' -d '/media/hdd/out/'");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Tar, a, d), "tar -xvf '/media/hdd/downloads/a b.zip' -C '/media/hdd/out/'");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Rar, a, d), "unrar x '/media/hdd/downloads/a b.zip' '/media/hdd/out/' -o+");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::SevenZip, a, d), "7za x '/media/hdd/downloads/a b.zip' -o'/media/hdd/out/' -y");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Tar, "/m/it's;$(reboot).tar", "/m/o'ut/"),
              "tar -xvf '/m/it'\\''s;$(reboot).tar' -C '/m/o'\\''ut/'");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::SevenZip, "/m/x.7z", "/m/a'b/"), "7za x '/m/x.7z' -o'/m/a'\\''b/' -y");
    EXPECT_EQ(fm::echo_then("Extracting, please wait...", "tar -xvf '/a.tar' -C '/'"),
              "echo Extracting, please wait...\ntar -xvf '/a.tar' -C '/'");
}

TEST(Extraction, TheWaitingMessageStaysOneHarmlessWord) {
    struct Case {
        const char* message;
        const char* command;
    } cases[] = {
        {"Extracting, please wait...", "echo Extracting, please wait..."},
        {"\u00abPlease wait...\u00bb", "echo \u00abPlease wait...\u00bb"},
        {"L'extraction, patientez...", "echo 'L'\\''extraction, patientez...'"},
        {"Bitte warten (1 $(reboot))", "echo 'Bitte warten (1 $(reboot))'"},
        {"", "echo ''"},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::echo_command(c.message), c.command) << c.message;
}

TEST(Scripts, InterpreterBySuffixInAnyCase) {
    struct Case {
        const char* path;
        const char* interpreter;  // nullptr: none
    } cases[] = {
        {"/media/hdd/tools/backup.sh", "sh"}, {"/x/RUN.SH", "sh"},   {"/x/Fix.PY", "python"},
        {"/x/a.Py", "python"},                {"/x/a.pyc", nullptr}, {"/x/sh", nullptr},
        {"/x/a.bash", nullptr},               {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = fm::script_interpreter(c.path);
        if (c.interpreter)
            EXPECT_EQ(got, c.interpreter) << c.path;
        else
            EXPECT_EQ(got, std::nullopt) << c.path;
    }
    EXPECT_EQ(fm::script_line("sh", "/media/hdd/tools/backup.sh"), "sh '/media/hdd/tools/backup.sh'");
    EXPECT_EQ(fm::script_line("python", "/home/root/my 'x'.py"), "python '/home/root/my '\\''x'\\''.py'");
    EXPECT_EQ(fm::package_entry("/media/usb/tool_1.0_all.ipk"), "'/media/usb/tool_1.0_all.ipk'");
    EXPECT_EQ(fm::package_entry("/media/usb/a';reboot;'.ipk"), "'/media/usb/a'\\'';reboot;'\\''.ipk'");
}

TEST(Sources, SectionIsTheThirdField) {
    EXPECT_EQ(fm::remote_section("/net/Name/"), "Name");
    EXPECT_EQ(fm::remote_section("/top/My Drive/sub/"), "My Drive");
    EXPECT_EQ(fm::remote_section("//"), "");
    EXPECT_EQ(fm::remote_section("/net"), std::nullopt);
    EXPECT_EQ(fm::remote_section("dodaj_novi_izvor"), std::nullopt);
}

// What each tool prints for its listing (unrar's as RARLAB's unrar prints it).
TEST(Extraction, ListedSizeFromEachToolsListing) {
    struct Case {
        ArchiveTool tool;
        const char* listing;
        std::optional<unsigned long long> size;
    } cases[] = {
        {ArchiveTool::Zip,
         "Archive:  z.zip\n  Length      Date    Time    Name\n---------  ---------- -----   ----\n"
         "        0  2026-12-15 02:37   src/\n     1000  2026-12-15 02:37   src/d/big\n"
         "---------                     -------\n     1011                     5 files\n",
         1011},
        // a zip past 4 GiB
        {ArchiveTool::Zip, "---------  ---\n 5 x\n---------                     -------\n  6442450944        1 file\n",
         6442450944ULL},
        {ArchiveTool::Zip, "", std::nullopt},
        {ArchiveTool::Zip, "  End-of-central-directory signature not found.\n", std::nullopt},
        {ArchiveTool::Tar,
         "drwxr-xr-x root/root         0 2026-12-15 02:37 ./\n"
         "prw-r--r-- root/root         0 2026-12-15 02:37 ./ff\n"
         "lrwxrwxrwx root/root         0 2026-12-15 02:37 ./lnk -> d/big\n"
         "crw-r--r-- root/root       1,3 2026-12-15 02:37 ./null\n"
         "-rw-r--r-- root/root         6 2026-12-15 02:37 ./d/a b.txt\n"
         "-rw-r--r-- root/root      1000 2026-12-15 02:37 ./d/big\n",
         1006},
        // a listing that stopped at a damaged member still counts what it listed
        {ArchiveTool::Tar, "-rw-r--r-- 0/0 1073741824 2026-12-15 02:33 z.bin\n", 1073741824ULL},
        {ArchiveTool::Tar, "", std::nullopt},
        {ArchiveTool::SevenZip,
         "Path = s.7z\nType = 7z\nPhysical Size = 237\nHeaders Size = 206\n\n----------\n"
         "Path = d\nSize = 0\nPacked Size = 0\n\nPath = d/a b.txt\nSize = 6\nPacked Size = 31\n\n"
         "Path = d/big\nSize = 1000\nPacked Size = \n",
         1006},
        {ArchiveTool::SevenZip, "Path = t.tar.gz\nType = gzip\nSize = 99\n", std::nullopt},  // no member listed
        {ArchiveTool::Rar,
         "Archive: old.rar\nDetails: RAR 5\n\n Attributes      Size     Date    Time   Name\n"
         "----------- ---------  ---------- -----  ----\n -rw-r--r--         6  2026-12-15 02:37  d/a b.txt\n"
         " -rw-r--r--      1000  2026-12-15 02:37  d/big\n----------- ---------  ---------- -----  ----\n"
         "                 1006                    2\n",
         1006},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::listed_size(c.tool, c.listing), c.size) << c.listing;
    // sizes beyond a machine word are as good as endless
    EXPECT_EQ(fm::listed_size(ArchiveTool::Tar, "- a 18446744073709551615 d t x\n- a 2 d t y\n"),
              std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(fm::listing_line(ArchiveTool::SevenZip, "/m/it's.7z"), "7za l -slt '/m/it'\\''s.7z'");
    EXPECT_EQ(fm::listing_line(ArchiveTool::Tar, "/m/a.tar"), "tar -tvf '/m/a.tar'");
    EXPECT_EQ(fm::listing_line(ArchiveTool::Tar, "/m/a.tar.gz", "gzip -d"), "gzip -d <'/m/a.tar.gz' | tar -tvf -");
}

namespace {

// A folder tree made for one test and removed with it.
class Tree {
public:
    Tree() : root_(::testing::TempDir() + "kiv-place-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "/folder");
        std::filesystem::create_directories(root_ + "/outside");
    }
    ~Tree() { std::filesystem::remove_all(root_); }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    void file(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::ofstream(path(rel)) << text;
    }
    void link(const std::string& rel, const std::string& target) const {
        std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
        std::filesystem::create_symlink(target, path(rel));
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(path(rel));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool is_link(const std::string& rel) const { return std::filesystem::is_symlink(path(rel)); }
    bool there(const std::string& rel) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path(rel)));
    }

private:
    static inline int count_ = 0;
    std::string root_;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Places, then discards what the placement leaves for later.
fm::Placement placed_and_cleared(const std::string& unpacked, const std::string& folder) {
    auto placed = fm::place_unpacked(unpacked, folder);
    for (const std::string& leftover : placed.leftovers) {
        EXPECT_EQ(leftover.rfind(folder + "/" + std::string(fm::kUnpackingPrefix), 0), 0u) << leftover;
        EXPECT_TRUE(fm::discard_unpacked(leftover).empty()) << leftover;
    }
    return placed;
}

}  // namespace

TEST(Extraction, UnpackedEntriesMoveInThroughTheUsersLinksToFoldersAndNeverOverALink) {
    Tree t;
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder/"), "");
    ASSERT_EQ(unpacked.rfind(t.path("folder/.kiv-extracting-"), 0), 0u) << unpacked;
    const std::string u = fm::tool_folder(unpacked).substr(t.path("").size());  // relative to the tree, with "/"
    // the folder as the user has it
    t.file("folder/keep.txt", "mine\n");
    t.file("folder/same.txt", "old\n");
    t.file("folder/dir/old.txt", "old\n");
    t.link("folder/usb", t.path("outside"));
    t.link("folder/current", "dir");
    t.link("folder/lib.so", "lib.so.1");
    t.link("folder/gone", "nothing");
    t.file("folder/clash/x", "x\n");
    // what the tool unpacked
    t.file(u + "same.txt", "new\n");
    t.file(u + "dir/new.txt", "new\n");
    t.file(u + "fresh/a/b.txt", "b\n");
    t.file(u + "usb/disk.txt", "disk\n");
    t.link(u + "usb/same", "disk.txt");         // the archive's link beside it, where the user's leads
    t.file(u + "current/c.txt", "c\n");
    t.file(u + "gone/g.txt", "a folder where a link leads nowhere\n");
    t.file(u + "lib.so.1", "lib\n");
    t.link(u + "lib.so", "lib.so.1");  // the same link: nothing to say
    t.file(u + "clash", "a file where the folder has a folder\n");

    const auto placed = placed_and_cleared(unpacked, t.path("folder"));
    EXPECT_EQ(sorted(placed.taken), (std::vector<std::string>{"clash", "gone"}));
    EXPECT_TRUE(placed.outside_links.empty());
    EXPECT_TRUE(placed.failures.empty()) << placed.failures.front();
    EXPECT_EQ(t.read("folder/keep.txt"), "mine\n");
    EXPECT_EQ(t.read("folder/same.txt"), "new\n");
    EXPECT_EQ(t.read("folder/dir/old.txt") + t.read("folder/dir/new.txt"), "old\nnew\n");
    EXPECT_EQ(t.read("folder/fresh/a/b.txt"), "b\n");
    EXPECT_TRUE(t.is_link("folder/usb") && t.is_link("folder/current") && t.is_link("folder/lib.so"));
    EXPECT_EQ(t.read("outside/disk.txt") + t.read("outside/same") + t.read("folder/dir/c.txt"), "disk\ndisk\nc\n");
    EXPECT_EQ(t.read("folder/lib.so"), "lib\n");
    EXPECT_FALSE(t.there(unpacked.substr(t.path("").size())));
}

TEST(Extraction, LinksOfTheArchiveThatLeadOutsideTheFolderAreRemoved) {
    Tree t;
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    const std::string u = fm::tool_folder(unpacked).substr(t.path("").size());
    t.link("folder/usb", t.path("outside"));  // the user's, and it stays
    t.file("folder/c/file", "c\n");
    struct Case {
        const char* rel;
        std::string target;
        bool outside;
    } cases[] = {
        {"abs", t.path("outside"), true},
        {"abs_in", t.path("folder/c"), false},
        {"rel", "c/file", false},
        {"up", "../outside", true},
        {"deep/up_in", "../c", false},
        {"deep/up_out", "../../outside", true},
        {"through_usb", "usb/x", true},             // through the user's link
        {"to_root", "/", true},
        {"dangling_in", "nothing/here", false},
        {"dangling_out", "nothing/../../x", true},
        // inside as written, outside once "y" is followed: y leads to c, and c/.. is the folder
        {"a/b/y", "../../c", false},
        {"x", "a/b/y/../..", true},
        {"loop1", "loop2", false},                  // leads nowhere
        {"loop2", "loop1", false},
        {"via_removed", "abs/x", true},             // through a link that goes itself
        {"into_unpacking", t.path("folder/.kiv-extracting-abcdef/x"), true},  // a folder that goes
    };
    for (const Case& c : cases) t.link(u + c.rel, c.target);

    const auto placed = placed_and_cleared(unpacked, t.path("folder"));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.outside) expected.push_back(c.rel);
        EXPECT_EQ(t.is_link("folder/" + std::string(c.rel)), !c.outside) << c.rel;
    }
    EXPECT_EQ(sorted(placed.outside_links), sorted(expected));
    EXPECT_TRUE(placed.taken.empty() && placed.failures.empty());
    EXPECT_TRUE(t.is_link("folder/usb"));
    EXPECT_FALSE(t.there(unpacked.substr(t.path("").size())));
}

TEST(Extraction, AFolderOfOursIsOnRecordBeforeItIsThereAndNeverWithoutIt) {
    Tree t;
    const std::string record = t.path("record");
    // a folder that cannot be made takes its line back; a record that cannot be written makes none
    EXPECT_THROW(fm::make_unpacking_folder(t.path("missing"), record), kiv::files::FsError);
    EXPECT_FALSE(t.there("record"));
    EXPECT_THROW(fm::make_unpacking_folder(t.path("folder"), t.path("no-such-folder/record")), fm::RecordError);
    EXPECT_TRUE(std::filesystem::is_empty(t.path("folder")));
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), record);
    EXPECT_NE(t.read("record").find(unpacked.substr(0, unpacked.size() - 1)), std::string::npos);
    t.file(fm::tool_folder(unpacked).substr(t.path("").size()) + "deep/x", "x\n");
    t.link(fm::tool_folder(unpacked).substr(t.path("").size()) + "l", t.path("outside"));
    EXPECT_TRUE(fm::discard_folders(record, {unpacked}).empty());
    EXPECT_TRUE(std::filesystem::is_empty(t.path("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(t.path("outside")));
    EXPECT_FALSE(t.there("record"));
}

TEST(Extraction, MembersFromEachToolsListing) {
    using M = fm::Member;
    auto same = [](const std::optional<std::vector<M>>& got, const std::vector<M>& want) {
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(got->size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ((*got)[i].path, want[i].path);
            EXPECT_EQ((*got)[i].size, want[i].size) << want[i].path;
            EXPECT_EQ((*got)[i].folder, want[i].folder) << want[i].path;
        }
    };
    // GNU and busybox tar; owners and groups with blanks; a link, a device, a name with blanks
    same(fm::listed_members(ArchiveTool::Tar,
                            "drwxr-xr-x root/root         0 2026-12-15 02:37 ./d/\n"
                            "-rw-r--r-- a b/c d    41943040 2026-12-15 07:07 ./d/a b 2026-12-15.txt\n"
                            "lrwxrwxrwx root/root         0 2026-12-15 02:37 l -> d/a b\n"
                            "crw-r--r-- root/root       1,3 2026-12-15 02:37 null\n"
                            "-rw-r--r-- a b/c d         2 2026-12-15 07:07:15 /abs\n"),
         {{"d/", 0, true}, {"d/a b 2026-12-15.txt", 41943040, false}, {"l", 0, false}, {"null", 0, false},
          {"abs", 2, false}});
    same(fm::listed_members(ArchiveTool::Zip,
                            "Archive:  z.zip\n  Length      Date    Time    Name\n---------  ---------- -----   ----\n"
                            "        0  2026-12-15 02:37   src/\n     1000  2026-12-15 02:37   src/d/a  b\n"
                            "---------                     -------\n     1000                     2 files\n"),
         {{"src/", 0, true}, {"src/d/a  b", 1000, false}});
    same(fm::listed_members(ArchiveTool::SevenZip,
                            "Path = s.7z\nType = 7z\n\n----------\nPath = d\nFolder = +\nSize = 0\n\n"
                            "Path = d/a b.txt\nFolder = -\nSize = 6\nAttributes = A -rw-r--r--\n"),
         {{"d", 0, true}, {"d/a b.txt", 6, false}});
    // a backslash is a character of a listed name; what a zip's own directory says of a name made
    // on Windows gives it the path it means, in either tool's listing
    const std::vector<fm::WindowsName> windows{{"picon\\", true}, {"picon\\a.png", false}};
    auto zip = fm::listed_members(ArchiveTool::Zip,
                                  "Archive:  w.zip\n  Length      Date    Time    Name\n---------  ---------- -----   ----\n"
                                  "        0  1980-01-01 00:00   picon\\\n      100  1980-01-01 00:00   picon\\a.png\n"
                                  "        1  1980-01-01 00:00   it\\s.png\n"
                                  "---------                     -------\n      101                     3 files\n");
    same(zip, {{"picon\\", 0, false}, {"picon\\a.png", 100, false}, {"it\\s.png", 1, false}});
    fm::mean_windows_names(*zip, windows);
    same(zip, {{"picon/", 0, true}, {"picon/a.png", 100, false}, {"it\\s.png", 1, false}});
    auto seven = fm::listed_members(ArchiveTool::SevenZip,
                                    "Path = w.7z\nType = zip\n\n----------\nPath = picon\\\nFolder = +\nSize = 0\n"
                                    "Host OS = FAT\n\nPath = picon\\a.png\nFolder = -\nSize = 100\nHost OS = FAT\n\n"
                                    "Path = it\\s.png\nFolder = -\nSize = 1\nHost OS = Unix\n");
    fm::mean_windows_names(*seven, windows);
    same(seven, {{"picon/", 0, true}, {"picon/a.png", 100, false}, {"it\\s.png", 1, false}});
    EXPECT_FALSE(fm::listed_members(ArchiveTool::Zip, "  End-of-central-directory signature not found.\n"));
    EXPECT_FALSE(fm::listed_members(ArchiveTool::Rar, "anything"));
    // a sample ends at as many members, or at the member whose data reaches as many bytes
    std::string listing;
    for (size_t i = 0; i + 1 < fm::kSampledMembers; ++i) listing += "-rw-r--r-- 0/0 1 2026-12-15 02:37 f" + std::to_string(i) + "\n";
    EXPECT_FALSE(fm::sample_complete(listing));
    EXPECT_FALSE(fm::sample_complete(listing + "-rw-r--r-- 0/0 1 2026-12-15 02:37 cut sh"));
    EXPECT_TRUE(fm::sample_complete(listing + "-rw-r--r-- 0/0 1 2026-12-15 02:37 last\n"));
    const std::string big = "-rw-r--r-- 0/0 " + std::to_string(fm::kSampledBytes - 1) + " 2026-12-15 02:37 big\n";
    EXPECT_FALSE(fm::sample_complete(big));
    EXPECT_TRUE(fm::sample_complete(big + "-rw-r--r-- 0/0 1 2026-12-15 02:37 one\n"));
}

TEST(Extraction, LeftoversAreTheMarkedFoldersOnRecordThatNoExtractionUses) {
    Tree t;
    const std::string record = t.path("record");
    auto bare = [](const std::string& folder) { return folder.substr(0, folder.size() - 1); };
    const std::string used = fm::make_unpacking_folder(t.path("folder"), record);
    const std::string left = fm::make_unpacking_folder(t.path("folder"), record);
    const std::string damaged = fm::make_unpacking_folder(t.path("folder"), record);
    fm::release_unpacking(left);  // as an earlier process held it
    fm::release_unpacking(damaged);
    // the user's own folders named like ours: one the record came to name when it was damaged
    t.file("folder/.kiv-extracting-photos/p.jpg", "photo\n");
    t.file("folder/.kiv-extracting-notes/n.txt", "note\n");
    std::string text = t.read("record");
    text.replace(text.find(bare(damaged)), bare(damaged).size(), t.path("folder/.kiv-extracting-photos"));
    text += std::string("garbage without a token") + '\0' + "0123 " + t.path("folder/.kiv-extracting-notes") + '\0';
    std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(fm::recorded_leftovers(record), (std::vector<std::string>{bare(left)}));
    EXPECT_EQ(t.read("folder/.kiv-extracting-photos/p.jpg") + t.read("folder/.kiv-extracting-notes/n.txt"),
              "photo\nnote\n");
    // a leftover stays on record until it is gone, and a second start leaves it to the first
    EXPECT_TRUE(fm::recorded_leftovers(record).empty());
    EXPECT_NE(t.read("record").find(bare(left)), std::string::npos);
    EXPECT_TRUE(fm::discard_folders(record, {left}).empty());
    fm::release_unpacking(used);
    EXPECT_EQ(fm::recorded_leftovers(record), (std::vector<std::string>{bare(used)}));
    fm::discard_unpacked(damaged);
    EXPECT_TRUE(fm::discard_folders(record, {used}).empty());
    EXPECT_FALSE(t.there("record"));
}

TEST(Extraction, AnArchivesLinkToAFolderNeverCarriesALaterExtraction) {
    Tree t;
    const fm::Records records{t.path("links"), ""};
    t.file("folder/y/.keep", "");
    t.file("folder/sub/.keep", "");
    t.file("outside/.keep", "");
    auto unpacking = [&](const std::string& folder) {
        const std::string made = fm::make_unpacking_folder(t.path(folder), "");
        return std::make_pair(made, fm::tool_folder(made).substr(t.path("").size()));
    };
    // an archive extracted into the folder leaves a link into it, beside the user's own
    auto [unpacked, u] = unpacking("folder");
    t.link(u + "sub/a", "../y");
    t.link("folder/sub/mine", "../y");
    auto placed = fm::place_unpacked(unpacked, t.path("folder"), records);
    EXPECT_TRUE(placed.outside_links.empty() && placed.taken.empty() && placed.unrecorded.empty());
    EXPECT_TRUE(fm::discard_unpacked(unpacked).empty());
    EXPECT_TRUE(t.is_link("folder/sub/a"));
    // the next one, into the subfolder: "a" leads outside it and is the archive's, "mine" the user's
    std::tie(unpacked, u) = unpacking("folder/sub");
    t.file(u + "a/evil.txt", "evil\n");
    t.file(u + "mine/fine.txt", "fine\n");
    placed = fm::place_unpacked(unpacked, t.path("folder/sub"), records);
    EXPECT_EQ(placed.taken, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(fm::discard_unpacked(unpacked).empty());
    EXPECT_FALSE(t.there("folder/y/evil.txt"));
    EXPECT_EQ(t.read("folder/y/fine.txt"), "fine\n");
    // a start forgets a link that is gone
    std::filesystem::remove(t.path("folder/sub/a"));
    for (const auto& group : fm::claim_link_lines(records.links)) EXPECT_TRUE(fm::judge_link_lines(records.links, group).empty());
    EXPECT_FALSE(t.there("links"));
}

namespace {

std::string link_line_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    const kiv::files::Fd folder(::open(kiv::files::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY));
    return kiv::records::file_line({*kiv::files::fsid_of(folder.fd), static_cast<unsigned long long>(st.st_ino), path});
}

}  // namespace

TEST(Extraction, ALinkThatAPlacementBesideLandedIsTakenForAnArchivesAsTheRecordSaysNow) {
    Tree t;
    const fm::Records records{t.path("links"), ""};
    t.file("folder/y/.keep", "");
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    t.file(fm::tool_folder(unpacked).substr(t.path("").size()) + "a/evil.txt", "evil\n");
    // this placement has read the record; another one lands its link "a", on record first
    before_held = [&] {
        t.link("folder/a", "y");
        kiv::records::add_lines(records.links, {link_line_of(t.path("folder/a"))}, kiv::records::Damaged::Replaced);
    };
    const auto placed = fm::place_unpacked(unpacked, t.path("folder"), records);
    EXPECT_FALSE(before_held);
    EXPECT_EQ(placed.taken, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(fm::discard_unpacked(unpacked).empty());
    EXPECT_FALSE(t.there("folder/y/evil.txt"));
}

TEST(Extraction, AStartPassWhileALinkLandsLeavesItsLineOnRecord) {
    Tree t;
    const fm::Records records{t.path("links"), ""};
    t.file("folder/y/.keep", "");
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    t.link(fm::tool_folder(unpacked).substr(t.path("").size()) + "landing", "y");
    // the file manager opened again while the entries are placed: its pass reads the record
    // between the link's line and the link itself
    before_landing = [&] {
        for (const auto& group : fm::claim_link_lines(records.links))
            EXPECT_TRUE(fm::judge_link_lines(records.links, group).empty());
    };
    const auto placed = fm::place_unpacked(unpacked, t.path("folder"), records);
    EXPECT_FALSE(before_landing);
    EXPECT_TRUE(placed.unrecorded.empty());
    EXPECT_EQ(kiv::records::lines_of(kiv::records::read(records.links).bytes),
              std::vector<std::string>{link_line_of(t.path("folder/landing"))});
    EXPECT_TRUE(fm::discard_unpacked(unpacked).empty());
}

TEST(Extraction, AStartForgetsTheLinksThatAreGoneAndKeepsWhatItCannotJudge) {
    Tree t;
    const std::string links = t.path("links");
    t.file("folder/y/.keep", "");
    t.link("folder/kept", "y");
    t.link("folder/gone", "y");
    t.link("folder/earlier", "y");
    t.file("folder/not-a-link", "");
    const std::string kept = link_line_of(t.path("folder/kept"));
    struct stat st {};
    ::lstat(t.path("folder/earlier").c_str(), &st);
    const std::string earlier = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + t.path("folder/earlier");
    const std::string gone = link_line_of(t.path("folder/gone"));
    std::filesystem::remove(t.path("folder/gone"));
    // a disk not there now: the deepest folder that is says another file system
    const std::string away = "F1 7 " + t.path("usb/sub/link");
    kiv::records::add_lines(links, {kept, gone, earlier, away, kept, link_line_of(t.path("folder/not-a-link")),
                                    "F12 no inode " + t.path("folder/kept")},
                            kiv::records::Damaged::Replaced);
    const auto groups = fm::claim_link_lines(links);
    ASSERT_EQ(groups.size(), 1u);
    // a second start leaves them to the first; what a placement adds meanwhile stays
    EXPECT_TRUE(fm::claim_link_lines(links).empty());
    t.link("folder/new", "y");
    const std::string added = link_line_of(t.path("folder/new"));
    kiv::records::add_lines(links, {added}, kiv::records::Damaged::Kept);
    EXPECT_TRUE(fm::judge_link_lines(links, groups.front()).empty());
    EXPECT_EQ(sorted(kiv::records::lines_of(kiv::records::read(links).bytes)),
              sorted({kept, link_line_of(t.path("folder/earlier")), away, added}));
    EXPECT_EQ(fm::claim_link_lines(links).size(), 1u);
}

TEST(Extraction, StartPassesAtOnceLoseNoLineOfARecordThatSaysItTwice) {
    Tree t;
    const kiv::files::Fd folder(::open(t.path("folder").c_str(), O_RDONLY | O_DIRECTORY));
    const auto fsid = kiv::files::fsid_of(folder.fd);
    ASSERT_TRUE(fsid && *fsid) << "the test's folder lies on a file system without an id";
    using Groups = std::vector<std::vector<std::string>>;
    struct Record {
        const char* name;
        std::string away;  // of a disk that is not there now: every pass keeps it
        std::string gone;  // of what is not there: the pass that holds it drops it
        std::function<Groups(const std::string&)> claim;
        std::function<void(const std::string&, const std::vector<std::string>&)> judge;
    };
    const Record kinds[] = {
        {"links", "F1 7 " + t.path("usb/sub/link"), kiv::records::file_line({*fsid, 7, t.path("folder/gone")}),
         [](const std::string& r) { return fm::claim_link_lines(r); },
         [](const std::string& r, const std::vector<std::string>& g) { EXPECT_TRUE(fm::judge_link_lines(r, g).empty()); }},
        {"saves", "F1 7 " + t.path("usb/.notes.txt.Ab12Cd"),
         kiv::records::file_line({*fsid, 7, t.path("folder/.notes.txt.Ab12Cd")}),
         [](const std::string& r) { return fm::claim_save_lines(r, nullptr); },
         [](const std::string& r, const std::vector<std::string>& g) { EXPECT_TRUE(fm::judge_save_lines(r, g).empty()); }},
    };
    for (const Record& kind : kinds) {
        const std::string record = t.path(kind.name);
        auto judge = [&](const Groups& groups) {
            for (const auto& group : groups) kind.judge(record, group);
        };
        auto lines = [&] { return kiv::records::lines_of(kiv::records::read(record).bytes); };
        // A second pass has read the record when the first one takes the line and drops its
        // repeat; or when the first one is done with it.
        for (const bool first_done : {false, true}) {
            kiv::records::add_lines(record, {kind.away, kind.away}, kiv::records::Damaged::Replaced);
            Groups first;
            after_read_of = record;
            after_read = [&] {
                first = kind.claim(record);
                if (first_done) judge(std::exchange(first, {}));
            };
            judge(kind.claim(record));
            EXPECT_FALSE(after_read) << kind.name;
            judge(first);
            EXPECT_EQ(lines(), std::vector<std::string>{kind.away})
                << kind.name << (first_done ? ", the first pass done" : ", the first pass under way");
            kiv::records::write(record, {});
        }
        // A pass holds a line that is said again meanwhile (a link landing by the name and inode
        // of one that is gone), and finds it gone: a second pass meanwhile leaves the repeat to
        // it, and the line said again stays.
        kiv::records::add_lines(record, {kind.gone}, kiv::records::Damaged::Replaced);
        const Groups first = kind.claim(record);
        kiv::records::add_lines(record, {kind.gone}, kiv::records::Damaged::Kept);
        judge(kind.claim(record));
        judge(first);
        EXPECT_EQ(lines(), std::vector<std::string>{kind.gone}) << kind.name << ", said again while a pass held it";
        kiv::records::write(record, {});
    }
}

TEST(Extraction, ACopyOntoAnotherDiskStopsWhereAWriterBesideItTakesItsRoom) {
    Tree t;
    const std::string disk = t.path("folder/disk");
    std::filesystem::create_directories(disk);
    const Tmpfs mounted(disk, "16m");
    if (!mounted.reason.empty()) GTEST_SKIP() << mounted.reason;
    t.file("folder/disk/big.bin", "old\n");
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    constexpr unsigned long long kSize = 4ULL << 20;
    std::string big(kSize, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    t.file(fm::tool_folder(unpacked).substr(t.path("").size()) + "disk/big.bin", big);
    // Half a MiB into the copy, another writer takes the room but for what the rest of the copy
    // needs, and a little: the copy would fit, into the disk's reserve.
    const unsigned long long reserve = fm::kept_free(16ULL << 20);
    copy_written = [&](int, unsigned long long written) {
        if (written < (512ULL << 10)) return;
        copy_written = nullptr;
        struct statvfs vfs {};
        ASSERT_EQ(::statvfs(disk.c_str(), &vfs), 0);
        const unsigned long long free = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
        const unsigned long long leave = kSize - written + reserve / 2;
        ASSERT_GT(free, leave);
        std::ofstream(disk + "/filler") << std::string(free - leave, 'f');
    };
    const auto placed = fm::place_unpacked(unpacked, t.path("folder"));
    copy_written = nullptr;
    for (const std::string& leftover : placed.leftovers) EXPECT_TRUE(fm::discard_unpacked(leftover).empty());
    EXPECT_EQ(placed.kept, (std::vector<std::string>{"disk/big.bin"}));
    ASSERT_EQ(placed.failures.size(), 1u);
    EXPECT_NE(placed.failures[0].find("may be written there"), std::string::npos) << placed.failures[0];
    EXPECT_EQ(t.read("folder/disk/big.bin"), "old\n");
}

TEST(Extraction, ALinkThatCannotBeRecordedStaysOutUnlessItLeadsToAFile) {
    Tree t;
    // a record in a folder that is not there cannot be written
    const fm::Records records{t.path("gone/links"), ""};
    t.file("folder/y/.keep", "");
    t.file("folder/file.txt", "file\n");
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    const std::string u = fm::tool_folder(unpacked).substr(t.path("").size());
    t.link(u + "to_folder", "y");
    t.link(u + "to_nothing", "not_yet");
    t.link(u + "new/to_file", "../file.txt");
    t.file(u + "new/plain.txt", "plain\n");
    const auto placed = fm::place_unpacked(unpacked, t.path("folder"), records);
    EXPECT_EQ(placed.unrecorded, (std::vector<std::string>{"to_folder", "to_nothing"}));
    EXPECT_TRUE(placed.failures.empty()) << placed.failures.front();
    EXPECT_FALSE(t.there("folder/to_folder") || t.there("folder/to_nothing"));
    EXPECT_EQ(t.read("folder/new/to_file") + t.read("folder/new/plain.txt"), "file\nplain\n");
    EXPECT_TRUE(fm::discard_unpacked(unpacked).empty());
}

TEST(Extraction, HardLinksLandAsLinksAndNeverAsSecondNamesOfAFileOutside) {
    Tree t;
    t.file("outside/secret", "secret\n");
    t.file("folder/mine.txt", "mine\n");
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    const std::string u = fm::tool_folder(unpacked).substr(t.path("").size());
    // busybox tar's hard link with "../" kept in its target: names of files outside the tree
    t.file(u + "keep/a.txt", "a\n");
    std::filesystem::create_hard_link(t.path("outside/secret"), t.path(u + "notes.txt"));
    std::filesystem::create_hard_link(t.path("folder/mine.txt"), t.path(u + "keep/mine.txt"));
    // the archive's own hard links: every name in the tree
    std::filesystem::create_hard_link(t.path(u + "keep/a.txt"), t.path(u + "keep/b.txt"));
    std::filesystem::create_hard_link(t.path(u + "keep/a.txt"), t.path(u + "c.txt"));
    const auto placed = placed_and_cleared(unpacked, t.path("folder"));
    EXPECT_EQ(placed.shared, (std::vector<std::string>{"keep/mine.txt", "notes.txt"}));
    EXPECT_FALSE(t.there("folder/notes.txt") || t.there("folder/keep/mine.txt"));
    EXPECT_EQ(std::filesystem::hard_link_count(t.path("outside/secret")), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(t.path("folder/mine.txt")), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(t.path("folder/c.txt")), 3u);
    EXPECT_EQ(t.read("folder/keep/b.txt"), "a\n");
}

// Archives made here with the real tools; the length is the tar stream's.
TEST(StreamLength, FromTheXzIndexAndTheGzipTrailer) {
    Tree t;
    auto sh = [&](const std::string& line) { ASSERT_EQ(std::system(("cd '" + t.path("") + "' && " + line).c_str()), 0) << line; };
    std::string data;
    for (unsigned long i = 0; i < 150000; ++i) data += std::to_string(i * 7919 % 100003) + "\n";
    std::ofstream(t.path("data")) << data;
    // bytes that deflate cannot shrink
    std::string noise(1 << 20, '\0');
    unsigned long long state = 1;
    for (char& c : noise) c = static_cast<char>((state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 56);
    std::ofstream(t.path("noise"), std::ios::binary) << noise;
    std::ofstream(t.path("small")) << "small\n";
    sh("tar -cf data.tar data && tar -cf noise.tar noise && tar -cf small.tar small");
    const auto size = std::filesystem::file_size(t.path("data"));
    const auto tar = std::filesystem::file_size(t.path("data.tar"));
    sh("xz -k -c data > one.xz && xz -k -c --block-size=65536 data > blocks.xz");
    // two streams with stream padding between and after them
    sh("xz -c data > two.xz && printf '\\0\\0\\0\\0' >> two.xz && xz -c data >> two.xz && printf '\\0\\0\\0\\0\\0\\0\\0\\0' >> two.xz");
    // padding across the reads that look for its start, and padding that is no multiple of four
    sh("xz -c data > padded.xz && head -c 3145732 /dev/zero >> padded.xz && xz -c data > odd.xz && printf '\\0\\0\\0' >> odd.xz");
    sh("bzip2 -k -c data > data.bz2 && head -c 5000 blocks.xz > cut.xz && cp one.xz flipped.xz");
    // a byte of the index changed: its check fails
    const auto flipped_size = std::filesystem::file_size(t.path("flipped.xz"));
    {
        std::fstream f(t.path("flipped.xz"), std::ios::in | std::ios::out | std::ios::binary);
        const auto at = static_cast<std::streamoff>(flipped_size) - 12 - 6;
        f.seekg(at);
        const char byte = static_cast<char>(f.get() ^ 0x55);
        f.seekp(at);
        f.put(byte);
    }
    sh("gzip -c data.tar > one.tar.gz && gzip -c noise.tar > noise.tar.gz && gzip -c small.tar > small.tar.gz");
    // one tar stream in two members
    sh("head -c -10 data.tar | gzip -c > split.tar.gz && tail -c 10 data.tar | gzip -c >> split.tar.gz");
    sh("head -c 1000 data.tar | gzip -c > parts.tar.gz && tail -c +1001 data.tar | gzip -c >> parts.tar.gz");
    sh("cat noise.tar.gz small.tar.gz > joined.tar.gz");
    // a tape's blocks: zeros after the stream
    sh("cp small.tar.gz padded.tar.gz && head -c $((1024 - $(stat -c %s small.tar.gz))) /dev/zero >> padded.tar.gz");
    // a trailer that says 1 GiB
    sh("head -c -4 small.tar.gz > forged.tar.gz && printf '\\0\\0\\0\\100' >> forged.tar.gz");
    sh("head -c 100000 one.tar.gz > cut.tar.gz");
    // a tar that is not compressed, whose first name begins as gzip's magic, and one of v7's form
    sh("printf small > \"$(printf '\\037\\213\\010name')\" && tar -cf gz-named.tar \"$(printf '\\037\\213\\010name')\"");
    sh("tar --format=v7 -cf v7.tar small");
    struct Case {
        const char* file;
        std::optional<unsigned long long> bytes;
        bool exact;
    } cases[] = {
        {"one.xz", size, true},
        {"blocks.xz", size, true},
        {"two.xz", 2 * size, true},
        {"padded.xz", size, true},
        {"odd.xz", std::nullopt, false},
        {"data.bz2", std::nullopt, false},
        {"cut.xz", std::nullopt, false},
        {"flipped.xz", std::nullopt, false},
        {"data", std::nullopt, false},
        {"data.tar", tar, true},  // not compressed: the file is the stream
        {"one.tar.gz", tar, false},  // a lower bound: the file might hold several members
        {"noise.tar.gz", std::filesystem::file_size(t.path("noise.tar")), false},  // larger than its stream
        {"small.tar.gz", std::filesystem::file_size(t.path("small.tar")), false},
        {"split.tar.gz", std::nullopt, false},   // the last member: 10 bytes
        {"parts.tar.gz", std::nullopt, false},   // no whole blocks: not the tar stream
        {"joined.tar.gz", std::nullopt, false},  // far less than one member of that size gives
        {"padded.tar.gz", std::nullopt, false},  // 0
        {"forged.tar.gz", std::nullopt, false},  // more than 1032 bytes from each one
        {"cut.tar.gz", std::nullopt, false},
        {"gz-named.tar", std::filesystem::file_size(t.path("gz-named.tar")), true},
        {"v7.tar", std::filesystem::file_size(t.path("v7.tar")), true},
    };
    for (const Case& c : cases) {
        const int fd = ::open(t.path(c.file).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << c.file;
        const auto got = fm::stream_length(fd);
        ::close(fd);
        ASSERT_EQ(got.has_value(), c.bytes.has_value()) << c.file << (got ? " gives " + std::to_string(got->bytes) : "");
        if (got) EXPECT_EQ(std::make_pair(got->bytes, got->exact), std::make_pair(*c.bytes, c.exact)) << c.file;
        // as a file on a share is read: by children, a stretch at a time
        fm::FileBytes copied = fm::FileBytes::by_children(t.path(c.file), std::filesystem::file_size(t.path(c.file)));
        const auto by_children = fm::stream_length(copied);
        ASSERT_EQ(by_children.has_value(), got.has_value()) << c.file;
        if (got) EXPECT_EQ(std::make_pair(by_children->bytes, by_children->exact), std::make_pair(got->bytes, got->exact));
    }
    // the children copy a few MiB at most: no more than the records take
    sh("cp one.xz far.xz && head -c 20M /dev/zero >> far.xz");
    const int fd = ::open(t.path("far.xz").c_str(), O_RDONLY);
    EXPECT_TRUE(fm::stream_length(fd).has_value());
    ::close(fd);
    fm::FileBytes far = fm::FileBytes::by_children(t.path("far.xz"), std::filesystem::file_size(t.path("far.xz")));
    EXPECT_FALSE(fm::stream_length(far).has_value());
}

// The looks of the watch (free room in KiB, 1 MiB kept): the one before the tool's first byte,
// those after, and the look at which the tool is stopped.
TEST(RoomWatch, KeepsTwiceTheToolsStepAboveTheReserve) {
    constexpr unsigned long long M = 1024;
    struct Case {
        const char* why;
        unsigned long long start;
        unsigned long long declared;
        std::vector<unsigned long long> looks;
        int stopped_at;  // -1: never
    } cases[] = {
        {"a steady pace far from the reserve", 64 * M, 60 * M, {60 * M, 56 * M, 52 * M, 48 * M}, -1},
        // the figure just under the room, on a fast file system: within its declared size the
        // tool wrote more at once than half the room left
        {"a burst within the declared size", 64 * M, 60 * M, {40 * M}, 0},
        // past its declared size a tool that slowed down may burst again
        {"a pause after a burst, past the declared size", 100 * M, 10 * M, {75 * M, 70 * M, 65 * M, 60 * M, 55 * M, 50 * M}, 5},
        {"the same within the declared size", 100 * M, 90 * M, {75 * M, 70 * M, 65 * M, 60 * M, 55 * M, 50 * M}, -1},
        // another writer took the room, or the memory went: nothing of the tool's own
        {"below the reserve without a step", M / 2, 10 * M, {M / 2}, 0},
    };
    for (const Case& c : cases) {
        fm::RoomWatch watch({c.start << 10, 1ULL << 20, false}, c.declared << 10);
        int stopped = -1;
        for (size_t i = 0; i < c.looks.size() && stopped < 0; ++i)
            if (watch.stops({c.looks[i] << 10, 1ULL << 20, false})) stopped = static_cast<int>(i);
        EXPECT_EQ(stopped, c.stopped_at) << c.why;
    }
}

// Inodes, on a file system of 64 (16 kept), far from the room's reserve: the free ones at each look.
TEST(RoomWatch, KeepsTwiceTheToolsMostInodesAboveTheirReserve) {
    constexpr unsigned long long GiB = 1ULL << 30;
    auto room = [](unsigned long long files, bool counted = true) {
        fm::Room r{GiB, 1ULL << 20, false};
        r.counts_files = counted;
        r.files = files;
        r.files_kept = 16;
        return r;
    };
    struct Case {
        const char* why;
        unsigned long long start;
        std::vector<unsigned long long> looks;
        bool counted;
        int stopped_at;
    } cases[] = {
        {"a few files at a time", 62, {60, 58, 56, 54}, true, -1},
        {"a burst of files", 62, {60, 40}, true, 1},  // 24 above the reserve: not twice the 20
        // another writer took them: nothing of the tool's own
        {"below the reserve without a step", 15, {15}, true, 0},
        {"a file system that counts none", 0, {0, 0}, false, -1},
    };
    for (const Case& c : cases) {
        fm::RoomWatch watch(room(c.start, c.counted), GiB);
        int stopped = -1;
        for (size_t i = 0; i < c.looks.size() && stopped < 0; ++i)
            if (watch.stops(room(c.looks[i], c.counted))) stopped = static_cast<int>(i);
        EXPECT_EQ(stopped, c.stopped_at) << c.why;
    }
}

TEST(RoomWatch, LooksSoonerAsTheReserveNears) {
    constexpr unsigned long long MiB = 1ULL << 20;
    fm::RoomWatch watch({64 * MiB, MiB, false}, 60 * MiB);
    EXPECT_EQ(watch.next_look(), fm::RoomWatch::kLook);
    std::vector<std::chrono::milliseconds> next;
    for (unsigned long long free : {56, 48, 40, 32, 24}) {
        ASSERT_FALSE(watch.stops({free * MiB, MiB, false})) << free;
        next.push_back(watch.next_look());
    }
    EXPECT_EQ(next.front(), fm::RoomWatch::kLook);
    EXPECT_LT(next.back(), fm::RoomWatch::kLook);
    EXPECT_GE(next.back(), fm::RoomWatch::kSoonest);
    EXPECT_TRUE(std::is_sorted(next.rbegin(), next.rend()));
}

TEST(Extraction, NothingLandsOnOurNamesNorAsAFifoOrASocket) {
    Tree t;
    // the box's settings folder, with a record of ours in it
    t.file("folder/settings", "config.osd.language=en_GB\n");
    t.file("folder/.kiv-unpacking", "ours");
    const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
    const std::string u = fm::tool_folder(unpacked).substr(t.path("").size());
    t.file(u + ".kiv-save-temporaries", std::string("F0 1 /usr/bin/enigma2\0", 22));
    t.link(u + ".kiv-archive-links", "settings");
    ASSERT_EQ(::mkfifo(t.path(u + ".kiv-unpacking").c_str(), 0600), 0);
    t.file(u + "sub/.KIV-MARK", "in any case\n");
    t.file(u + ".kiv-extracting-abc123/x.txt", "a folder named as ours\n");
    ASSERT_EQ(::mkfifo(t.path(u + "sub/pipe").c_str(), 0600), 0);
    t.file(u + "a.txt", "a\n");
    std::filesystem::create_hard_link(t.path(u + "a.txt"), t.path(u + ".kiv-mark"));
    t.file(u + "settings.new", "new\n");

    const auto placed = placed_and_cleared(unpacked, t.path("folder"));
    EXPECT_EQ(placed.ours, (std::vector<std::string>{".kiv-archive-links", ".kiv-extracting-abc123", ".kiv-mark",
                                                     ".kiv-save-temporaries", ".kiv-unpacking", "sub/.KIV-MARK"}));
    EXPECT_EQ(placed.special, (std::vector<std::string>{"sub/pipe"}));
    // a name left out is still one of its file's names in the archive: the others land
    EXPECT_TRUE(placed.shared.empty() && placed.failures.empty() && placed.taken.empty());
    EXPECT_EQ(t.read("folder/a.txt") + t.read("folder/settings.new"), "a\nnew\n");
    EXPECT_EQ(t.read("folder/settings") + t.read("folder/.kiv-unpacking"), "config.osd.language=en_GB\nours");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.path("folder")))
        names.push_back(e.path().string().substr(t.path("folder/").size()));
    EXPECT_EQ(sorted(names), (std::vector<std::string>{".kiv-unpacking", "a.txt", "settings", "settings.new", "sub"}));
}

TEST(Extraction, ADamagedLinksRecordIsNeitherTrustedNorWrittenOver) {
    Tree t;
    t.file("folder/y/.keep", "");
    t.file("folder/settings", "config.osd.language=en_GB\n");
    t.link("folder/mine", "y");  // the user's own link, or an archive's: the record cannot tell
    const std::function<void(const std::string&)> spoilt[] = {
        [&](const std::string& p) { std::filesystem::create_symlink(t.path("folder/settings"), p); },
        [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
        [](const std::string& p) { std::ofstream(p) << std::string(kiv::records::kLimit + 1, 'x'); },
    };
    for (const auto& spoil : spoilt) {
        const std::string links = t.path("links");
        spoil(links);
        const std::string unpacked = fm::make_unpacking_folder(t.path("folder"), "");
        const std::string u = fm::tool_folder(unpacked).substr(t.path("").size());
        t.link(u + "to_folder", "y");
        t.file(u + "mine/x.txt", "into a link\n");
        const auto kind = std::filesystem::symlink_status(links).type();
        fm::Placement placed;
        without_waiting_on(links, [&] { placed = fm::place_unpacked(unpacked, t.path("folder"), {links, ""}); });
        ASSERT_EQ(placed.damaged_records.size(), 1u);
        EXPECT_EQ(placed.damaged_records[0].rfind(links + ": damaged, not trusted: ", 0), 0u);
        EXPECT_EQ(placed.unrecorded, (std::vector<std::string>{"to_folder"}));
        EXPECT_EQ(placed.taken, (std::vector<std::string>{"mine"}));
        EXPECT_TRUE(fm::discard_unpacked(unpacked).empty());
        EXPECT_FALSE(t.there("folder/to_folder") || t.there("folder/y/x.txt"));
        EXPECT_EQ(t.read("folder/settings"), "config.osd.language=en_GB\n");
        EXPECT_EQ(std::filesystem::symlink_status(links).type(), kind);
        std::filesystem::remove(links);
    }
}

// Each tool's documented statuses: only a "completed with warnings" one places what it unpacked.
TEST(Extraction, OnlyTheToolsOwnWarningStatusCountsAsCompleted) {
    const std::string backslashes = "warning:  x.zip appears to use backslashes as path separators\n";
    const std::string busybox = "unzip: crc error\n";
    struct Case {
        ArchiveTool tool;
        int status;
        std::string said;
        bool completed;
    } cases[] = {
        {ArchiveTool::Zip, 1, backslashes, true},  // unzip: warnings, processing completed
        {ArchiveTool::Zip, 1, "", true},
        {ArchiveTool::Zip, 1, busybox, false},     // busybox's unzip: any error
        {ArchiveTool::Zip, 1, backslashes + busybox, false},
        {ArchiveTool::Zip, 2, "", false},          // a generic error in the zip file
        {ArchiveTool::Zip, 82, "", false},         // no file found for want of a password
        {ArchiveTool::SevenZip, 1, "", true},      // a non-fatal warning
        {ArchiveTool::SevenZip, 2, "", false},     // a fatal error
        {ArchiveTool::Rar, 1, "", true},           // non-fatal errors
        {ArchiveTool::Rar, 3, "", false},          // a damaged archive
        {ArchiveTool::Tar, 1, "", false},          // tar has no such status
        {ArchiveTool::Tar, 2, "", false},
        {ArchiveTool::Zip, 0, "", false},          // no warning at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(fm::completed_with_warnings(c.tool, c.status, c.said), c.completed)
            << static_cast<int>(c.tool) << " " << c.status << " " << c.said;
}

// Info-ZIP's unzip warns on its standard output among the names it unpacks, 7za lists its
// warnings below a heading there; heard in parts as the console gets them.
TEST(Extraction, WarningLinesAmongAToolsOutput) {
    struct Case {
        std::vector<std::string> parts;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"Archive:  u.zip\nwarning:  skipped \"../\" path component(s) in ../evil.txt\n extracting: u/evil.txt\n"},
         {"warning:  skipped \"../\" path component(s) in ../evil.txt"}},
        // a line cut between parts, and a last one without its newline
        {{" extracting: a.txt\nwarn", "ing:  stripped absolute path spec from /x\n", "WARNING: last"},
         {"warning:  stripped absolute path spec from /x", "WARNING: last"}},
        {{"Extracting archive: g.zip\n\nWARNINGS:\nThere are data after the end of archive\n\n--\nPath = g.zip\n"
          "Type = zip\nWARNINGS:\nThere are data after the end of archive\nPhysical Size = 718\n\n"
          "Everything is Ok\n\nArchives with Warnings: 1\n\nWarnings: 1\nFiles: 7\n"},
         {"There are data after the end of archive", "There are data after the end of archive", "Warnings: 1"}},
        {{"x/a.txt\nx/b.txt\r\n"}, {}},
    };
    for (const Case& c : cases) {
        fm::WarningLines heard;
        for (const std::string& part : c.parts) heard.hear(part);
        EXPECT_EQ(heard.lines(), c.warnings) << c.parts.front();
    }
    // what is kept has a bound, however long the output
    fm::WarningLines many;
    for (int i = 0; i < 10000; ++i) many.hear("warning: " + std::string(100, 'x') + "\n");
    size_t kept = 0;
    for (const std::string& line : many.lines()) kept += line.size();
    EXPECT_LE(kept, fm::WarningLines::kKept);
    // and of a line without an end, its start
    fm::WarningLines endless;
    endless.hear("warning: " + std::string(1 << 20, 'x'));
    endless.hear(std::string(1 << 20, 'x') + "\n");
    ASSERT_EQ(endless.lines().size(), 1u);
    EXPECT_EQ(endless.lines()[0].substr(0, 12), "warning: xxx");
    EXPECT_LE(endless.lines()[0].size(), 4096u);
}

// As busybox's unzip, 7za, or Info-ZIP's for an NTFS member, wrote a zip's Windows names.
TEST(Extraction, WindowsNamesMoveToThePathsTheyMeanAndNowhereElse) {
    Tree t;
    const std::string f = t.path("folder/");
    std::filesystem::create_directories(f + "picon\\");  // 7za's folders
    std::filesystem::create_directories(f + "picon\\sub\\");
    t.file("folder/picon\\sub\\a.png", "a\n");
    t.file("folder/keys\\SoftCam.Key", "keys\n");  // its folder has no entry of its own
    t.file("folder/dir\\", "");                    // busybox's folder: an empty file
    t.file("folder/dir\\x.txt", "x\n");
    t.file("folder/..\\..\\evil.txt", "evil\n");
    t.file("folder/\\abs\\y.txt", "abs\n");
    t.file("folder/mix/a\\b.txt", "mix\n");        // Info-ZIP keeps a FAT name that holds a "/"
    t.file("folder/a\\b/c.txt", "c\n");
    t.file("folder/taken\\x.txt", "new\n");
    t.file("folder/taken/x.txt", "old\n");
    t.link("folder/out", t.path("outside"));
    t.file("folder/out\\y.txt", "y\n");
    t.file("outside\\y.txt", "beside\n");          // where "../outside\y.txt" would be, were ".." followed
    t.file("folder/x/in\\z.txt", "z\n");            // where Info-ZIP and 7za write "x/../in\z.txt"
    t.file("folder/not\\windows.txt", "unix\n");
    const auto failures = fm::mend_separators(
        f, {{"picon\\sub\\a.png", false}, {"picon\\", true}, {"keys\\SoftCam.Key", false}, {"picon\\sub\\", true},
            {"dir\\", true}, {"dir\\x.txt", false}, {"..\\..\\evil.txt", false}, {"\\abs\\y.txt", false},
            {"mix/a\\b.txt", false}, {"a\\b/c.txt", false}, {"taken\\x.txt", false}, {"out\\y.txt", false},
            {"../outside\\y.txt", false}, {"x/../in\\z.txt", false}, {"gone\\z.txt", false}});
    EXPECT_EQ(t.read("folder/picon/sub/a.png"), "a\n");
    EXPECT_EQ(t.read("folder/keys/SoftCam.Key"), "keys\n");
    EXPECT_TRUE(std::filesystem::is_directory(f + "dir"));
    EXPECT_EQ(t.read("folder/dir/x.txt"), "x\n");
    // no part climbs, none starts at the root: all of it stays below the folder
    EXPECT_EQ(t.read("folder/evil.txt"), "evil\n");
    EXPECT_EQ(t.read("folder/abs/y.txt"), "abs\n");
    EXPECT_EQ(t.read("folder/mix/a/b.txt"), "mix\n");
    EXPECT_EQ(t.read("folder/a/b/c.txt"), "c\n");
    EXPECT_EQ(t.read("folder/x/in/z.txt"), "z\n");
    // what would land over an entry or through a link stays, and nothing is taken from outside
    EXPECT_EQ(t.read("folder/taken/x.txt"), "old\n");
    EXPECT_EQ(t.read("folder/taken\\x.txt"), "new\n");
    EXPECT_EQ(t.read("folder/out\\y.txt"), "y\n");
    EXPECT_FALSE(t.there("outside/y.txt"));
    EXPECT_EQ(t.read("outside\\y.txt"), "beside\n");
    EXPECT_EQ(t.read("folder/not\\windows.txt"), "unix\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f)) names.push_back(e.path().filename().string());
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"a", "abs", "dir", "evil.txt", "keys", "mix", "not\\windows.txt",
                                                       "out", "out\\y.txt", "picon", "taken", "taken\\x.txt", "x"}));
    EXPECT_EQ(sorted(failures), (std::vector<std::string>{"out\\y.txt: Not a directory",
                                                          "taken\\x.txt: File exists"}));
}

// A name an archive holds may go on after a NUL byte (a zip's directory gives each name's length);
// the tools end it there, and so does every system call.
TEST(Extraction, AnArchivesNameIsAPathUpToItsFirstNulByte) {
    using namespace std::string_literals;
    struct Case {
        std::string name;
        const char* separators;
        std::vector<std::string> parts;
        bool climbs;
    } cases[] = {
        {"./a//b/./c/", "/", {"a", "b", "c"}, false},
        {"a/../b", "/", {"a", "b"}, true},           // the tools leave a ".." out
        {"d\0/..\0/..\0/etc/x"s, "/", {"d"}, false},  // read as "d" by the tool and the kernel alike
        {"..\0\\x/home/secret"s, "/", {}, true},
        {"\\d\0\\..\0\\..\0\\etc"s, "\\/", {"d"}, false},
        {"\0/etc/x"s, "/", {}, false},
    };
    for (const Case& c : cases) {
        const fm::PathParts got = fm::path_parts(c.name, c.separators);
        EXPECT_EQ(got.parts, c.parts) << c.name;
        EXPECT_EQ(got.climbs, c.climbs) << c.name;
    }
    EXPECT_EQ(fm::member_path("./d\0/../etc/x"s), "d");
    // a listed member that climbs as the kernel reads it takes no room anywhere
    Tree t;
    const auto plan = fm::plan_extraction(t.path("folder"), std::vector<fm::Member>{{"..\0/x"s, 5, false}, {"a", 3, false}});
    EXPECT_EQ(plan.unpacked, 3u);
}

// A member whose name climbs ("a/../big") lands below the folder under the box's busybox tar and
// unzip (as "big") and under Info-ZIP and 7za (as "a/big"); GNU tar alone leaves it out, and fails.
// Its bytes count in the room the plan asks for, so a crafted size is refused before the tool.
TEST(Extraction, AMemberWhoseNameClimbsIsCountedAsTheToolsWriteIt) {
    Tree t;
    t.file("made/a/.keep", "");
    t.file("made/big", std::string(3000, 'x'));
    auto sh = [&](const std::string& in, const std::string& line) {
        return std::system(("cd '" + t.path(in) + "' && " + line + " >/dev/null 2>&1").c_str());
    };
    ASSERT_EQ(sh("made", "tar -cPf ../c.tar a/../big && zip -q ../c.zip a/../big"), 0);
    const std::vector<fm::Member> members{{"a/../big", 3000, false}};
    for (const char* line : {"busybox tar -xf ../c.tar", "busybox unzip -q ../c.zip", "unzip -q ../c.zip",
                             "7za x -y ../c.zip"}) {
        SCOPED_TRACE(line);
        std::filesystem::remove_all(t.path("folder"));
        std::filesystem::create_directories(t.path("folder"));
        ASSERT_EQ(sh("folder", line), 0);
        unsigned long long written = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(t.path("folder")))
            if (e.is_regular_file()) written += e.file_size();
        EXPECT_EQ(written, 3000u);
        EXPECT_GE(fm::plan_extraction(t.path("folder"), members).unpacked, written);
    }
    const auto plan = fm::plan_extraction(t.path("folder"), std::vector<fm::Member>{{"a/../huge", 1ULL << 60, false}});
    ASSERT_TRUE(plan.shortage);
    EXPECT_EQ(plan.shortage->needed, 1ULL << 60);
}

// As busybox's unzip, 7za, or Info-ZIP for an NTFS member wrote names that end at a NUL byte: what
// the rest would mean read as the kernel reads each part ("..\0" as "..") is never followed.
TEST(Extraction, WindowsNamesHoldingNulBytesMoveNothingOutside) {
    using namespace std::string_literals;
    Tree t;
    const std::string f = t.path("deep/er/folder/");
    std::filesystem::create_directories(f + "d");
    t.file("deep/er/folder/\\e", "e\n");
    t.file("deep/er/home/secret", "the user's\n");
    const auto failures = fm::mend_separators(
        f, {// the tool's folder "d", through it above the folder to a folder made there
            {"d\0\\..\0\\..\0\\..\0\\..\0\\outside\\x"s, false},
            // a file of the user's, found above the folder, to a folder made beside it
            {"..\0\\x/home/secret"s, false},
            // the archive's own file: it is "\e", which means "e"
            {"\\e\0\\..\0\\..\0\\outside\\y"s, false}});
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(std::filesystem::is_directory(f + "d"));
    EXPECT_EQ(t.read("deep/er/folder/e"), "e\n");
    EXPECT_EQ(t.read("deep/er/home/secret"), "the user's\n");
    for (const char* outside : {"deep/outside", "deep/er/outside", "deep/er/x", "deep/x", "outside/x"})
        EXPECT_FALSE(t.there(outside)) << outside;
}

TEST(Extraction, AFolderNamedWithANulByteIsNeitherPlannedNorPlacedInto) {
    using namespace std::string_literals;
    Tree t;
    const std::string named = t.path("folder") + "\0/sub"s;  // read up to its NUL: "folder"
    try {
        fm::plan_extraction(named, std::vector<fm::Member>{{"a", 1, false}});
        ADD_FAILURE() << "planned";
    } catch (const kiv::files::FsError& e) {
        EXPECT_EQ(e.error_number(), EINVAL);
    }
    const std::string unpacked = fm::make_unpacking_folder(t.path("outside/"), "");
    t.file(fm::tool_folder(unpacked).substr(t.path("").size()) + "a.txt", "a\n");
    const auto placed = fm::place_unpacked(unpacked, named);
    EXPECT_EQ(placed.failures.size(), 1u);
    EXPECT_FALSE(t.there("folder/a.txt"));
    for (const std::string& leftover : placed.leftovers) fm::discard_unpacked(leftover);
    fm::release_unpacking(unpacked);
}

// A settings bundle: its first members small files for a nearly full flash, then its bulk, picons,
// through the user's link onto a stick. Judged by its first members and its stream's length it
// fits no landing those members have; judged by every member it unpacks on the stick, whose room
// it needs whole, and the flash receives only the settings. A stick too small is the one named.
TEST(ExtractionPlan, EveryMemberCountedUnpacksWhereTheBulkLandsThroughAUsersLink) {
    Tree t;
    const Tmpfs flash(t.path("folder"), "4m");
    if (!flash.reason.empty()) GTEST_SKIP() << flash.reason;
    t.file("folder/filler", std::string(1 << 20, 'f'));
    t.link("folder/picon", t.path("outside/picon"));
    std::vector<fm::Member> members;
    unsigned long long stream = 1024;
    auto add = [&](const std::string& path, unsigned long long size) {
        members.push_back({path, size, false});
        stream += 512 + (size + 511) / 512 * 512;
    };
    for (int i = 0; i < 100; ++i) add("bouquets/userbouquet." + std::to_string(i) + ".tv", 2000);
    for (int i = 0; i < 300; ++i) add("picon/p" + std::to_string(i) + ".png", 16 << 10);
    const std::vector<fm::Member> first(members.begin(), members.begin() + fm::kSampledMembers);
    for (const char* size : {"32m", "4m"}) {
        SCOPED_TRACE(size);
        const Tmpfs stick(t.path("outside"), size);
        ASSERT_TRUE(stick.reason.empty()) << stick.reason;
        std::filesystem::create_directories(t.path("outside/picon"));
        const std::string landing = std::filesystem::canonical(t.path("outside/picon")).string();

        const auto sampled = fm::plan_extraction(t.path("folder"), first, "", stream);
        ASSERT_TRUE(sampled.shortage);
        EXPECT_EQ(sampled.shortage->folder, t.path("folder"));
        EXPECT_TRUE(fm::count_before_console(sampled, false, stream, stream));

        fm::Landings landings(t.path("folder"));
        for (const fm::Member& member : members) landings.add(member);
        const auto plan = landings.plan("", stream);
        EXPECT_EQ(plan.unpacked, stream);
        if (std::string_view(size) == "32m") {
            EXPECT_FALSE(plan.shortage) << plan.shortage->folder;
            EXPECT_EQ(plan.unpack_in, landing);
            ASSERT_TRUE(plan.room);
            EXPECT_GT(plan.room->usable(), 16u << 20);
        } else {
            ASSERT_TRUE(plan.shortage);
            EXPECT_EQ(plan.shortage->folder, landing);
            EXPECT_EQ(plan.shortage->needed, stream);
        }
    }
}

// A count of a whole archive adds its members one at a time, a million of them as soon as a few:
// what the landings keep of them stays small (the folders looked at last, a few thousand names).
TEST(ExtractionPlan, LandingsKeepLittleOfManyMembers) {
    Tree t;
    std::filesystem::create_directories(t.path("folder/there"));
    const std::string tail = std::string(40, 'n');
    const size_t before = ::mallinfo2().uordblks;
    fm::Landings landings(t.path("folder"));
    constexpr int kMembers = 100000;
    for (int i = 0; i < kMembers; ++i) {
        landings.add({"there/" + tail + std::to_string(i), 1, false});      // may replace a file
        landings.add({tail + std::to_string(i) + "/new", 1, false});       // into a folder not there
    }
    const size_t kept = ::mallinfo2().uordblks - before;
    EXPECT_LT(kept, 4u << 20);
    const auto plan = landings.plan();
    EXPECT_EQ(plan.unpacked, 2u * kMembers);
    EXPECT_FALSE(plan.shortage);
}

TEST(ExtractionPlan, TheMembersAreCountedBeforeTheConsoleOnlyWhereTheFirstCannotTell) {
    fm::Room large, small;
    large.free = 1ULL << 30;
    small.free = 4ULL << 20;
    small.kept = 0;
    const fm::ExtractionPlan spacious{"f", 0, std::nullopt, large}, tight{"f", 0, std::nullopt, small},
        refused{"f", 0, fm::RoomShortage{"f", 8ULL << 20, small}, std::nullopt};
    constexpr unsigned long long MiB = 1 << 20;
    struct Case {
        const char* why;
        const fm::ExtractionPlan& sampled;
        bool sampled_whole;
        std::optional<unsigned long long> whole;
        unsigned long long compressed;
        bool counted;
    } cases[] = {
        {"the first members were all of them", refused, true, 8 * MiB, MiB, false},
        {"the stream's length does not fit where the first members land", refused, false, 8 * MiB, MiB, true},
        {"it fits there: what lands elsewhere is looked at as it is copied", spacious, false, 8 * MiB, MiB, false},
        {"no length: room for ten times the archive", spacious, false, std::nullopt, 100 * MiB, false},
        {"no length: less room than ten times the archive", tight, false, std::nullopt, MiB, true},
        {"no length: a small archive for the room", tight, false, std::nullopt, 300 << 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fm::count_before_console(c.sampled, c.sampled_whole, c.whole, c.compressed), c.counted) << c.why;
}
