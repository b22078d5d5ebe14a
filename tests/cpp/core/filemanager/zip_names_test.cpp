// What a zip's own central directory says of its names made on Windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/filemanager/separators.h"
#include "core/files.h"

namespace fm = kiv::filemanager;

namespace {

struct ZipEntry {
    std::string name;
    unsigned host;  // of "version made by": 0 FAT, 3 Unix, 6 HPFS, 11 NTFS, 14 VFAT
    unsigned long attributes = 0;
};

std::string le(unsigned long long value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
    return out;
}

// A zip of stored empty members, its offsets counted from its own start: `before` (a
// self-extractor's stub) shifts them all. With zip64's end records when asked.
std::string zip_of(const std::vector<ZipEntry>& entries, bool zip64 = false, const std::string& before = "",
                   const std::string& comment = "") {
    std::string members, directory;
    for (const ZipEntry& e : entries) {
        const size_t at = members.size();
        members += "PK\3\4" + le(20, 2) + le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) + le(e.name.size(), 2) +
                   le(0, 2) + e.name;
        directory += "PK\1\2" + le(20 | e.host << 8, 2) + le(20, 2) + le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) +
                     le(0, 4) + le(e.name.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(e.attributes, 4) +
                     le(at, 4) + e.name;
    }
    std::string zip = members + directory;
    const unsigned long long count = entries.size(), size = directory.size(), offset = members.size();
    if (zip64) {
        const size_t record = zip.size();
        zip += "PK\6\6" + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) + le(count, 8) + le(count, 8) +
               le(size, 8) + le(offset, 8);
        zip += "PK\6\7" + le(0, 4) + le(record, 8) + le(1, 4);
        zip += "PK\5\6" + le(0, 4) + le(0xFFFF, 2) + le(0xFFFF, 2) + le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4);
    } else {
        zip += "PK\5\6" + le(0, 4) + le(count, 2) + le(count, 2) + le(size, 4) + le(offset, 4);
    }
    return before + zip + le(comment.size(), 2) + comment;
}

std::string end_record(unsigned long long entries, unsigned long long size, unsigned long long at) {
    return "PK\5\6" + le(0, 4) + le(entries, 2) + le(entries, 2) + le(size, 4) + le(at, 4) + le(0, 2);
}

unsigned long long le32_at(const std::string& bytes, size_t at) {
    unsigned long long value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::vector<fm::WindowsName> names_of(const std::string& bytes) {
    char path[] = "/tmp/kiv-zip-names-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::unlink(path);
    ::lseek(fd, 0, SEEK_SET);
    auto names = fm::windows_names(fd);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // read without moving the file's offset
    // as a zip on a share is read: by children, through this process's descriptor's path
    fm::FileBytes copied = fm::FileBytes::by_children(fm::descriptor_path(::getpid(), fd), bytes.size());
    const auto by_children = fm::windows_names(copied);
    EXPECT_EQ(by_children.size(), names.size());
    for (size_t i = 0; i < names.size() && i < by_children.size(); ++i)
        EXPECT_TRUE(by_children[i].name == names[i].name && by_children[i].folder == names[i].folder) << names[i].name;
    ::close(fd);
    return names;
}

std::vector<std::pair<std::string, bool>> plain(const std::vector<fm::WindowsName>& names) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& n : names) out.emplace_back(n.name, n.folder);
    return out;
}

}  // namespace

TEST(Extraction, AZipsDirectorySaysWhichNamesWereMadeOnWindows) {
    using namespace std::string_literals;
    const std::vector<ZipEntry> entries{
        {"docs\\readme.txt", 0},  {"docs\\sub\\", 0, 0x10}, {"ntfs\\a.txt", 11}, {"vfat\\d", 14, 0x10},
        {"/lead\\x.txt", 0},      {"unix\\x.txt", 3},       {"hpfs\\x.txt", 6},  {"plain.txt", 0},
        {"mix/a\\b.txt", 0, 0x20}, {"folder/", 0, 0x10},
        // the tools end a name at a NUL byte: "d", and "keys\a.key"
        {"d\0\\..\0\\..\0\\etc\\x"s, 0}, {"keys\\a.key\0\\..\\..\\evil"s, 11},
    };
    const std::vector<std::pair<std::string, bool>> expected{
        {"docs\\readme.txt", false}, {"docs\\sub\\", true}, {"ntfs\\a.txt", false}, {"vfat\\d", true},
        {"lead\\x.txt", false},      {"mix/a\\b.txt", false},   {"keys\\a.key", false}};
    const std::string stub = "MZ" + std::string(254, '\0');
    struct Case {
        const char* what;
        std::string zip;
    } cases[] = {
        {"plain", zip_of(entries)},
        {"behind a self-extractor's stub", zip_of(entries, false, stub)},
        {"with a comment that holds an end record's mark", zip_of(entries, false, "", "PK\5\6 and more")},
        // a record in the comment whose directory is not where it says: the real one is read
        {"with a comment that holds an end record of a directory nowhere",
         zip_of(entries, false, "", end_record(1, 46, 12345))},
        {"with a comment that holds an end record of no entries at the real directory",
         zip_of(entries, false, "", end_record(0, 0, le32_at(zip_of(entries), zip_of(entries).size() - 6)))},
        {"zip64", zip_of(entries, true)},
        {"zip64 behind a stub", zip_of(entries, true, stub)},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(names_of(c.zip)), expected) << c.what;
    // no zip, a zip whose end is cut off, one whose directory is damaged after its first entry
    EXPECT_TRUE(names_of("PK\3\4 not a zip at all, only its first mark").empty());
    const std::string whole = zip_of(entries);
    EXPECT_TRUE(names_of(whole.substr(0, whole.size() - 10)).empty());
    std::string damaged = whole;
    damaged[damaged.find("PK\1\2", damaged.find("PK\1\2") + 1) + 2] = 9;
    EXPECT_EQ(plain(names_of(damaged)), (std::vector<std::pair<std::string, bool>>{{"docs\\readme.txt", false}}));
}

TEST(Extraction, AWindowsNameMeansAPathBelowTheFolder) {
    struct Case {
        fm::WindowsName name;
        const char* path;
    } cases[] = {
        {{"docs\\sub\\b.txt", false}, "docs/sub/b.txt"},
        {{"dir\\", true}, "dir/"},
        {{"mix/a\\b.txt", false}, "mix/a/b.txt"},
        {{"..\\..\\evil.txt", false}, "evil.txt"},  // as Info-ZIP takes it: a ".." never climbs
        {{"\\abs\\x.txt", false}, "abs/x.txt"},     // nor is a path absolute
        {{"a\\.\\\\b", true}, "a/b/"},
        {{"..\\", true}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::windows_path(c.name), c.path) << c.name.name;
}
