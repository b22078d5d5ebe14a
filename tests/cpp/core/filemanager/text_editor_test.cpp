#include "core/filemanager/text_editor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"

namespace fm = kiv::filemanager;

namespace {

std::vector<std::string> rows(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : fm::split_lines(text)) out.push_back(fm::row_of(text, line));
    return out;
}

using Rows = std::vector<std::string>;

}  // namespace

TEST(TextRows, UniversalLineEndsBecomeOneNewline) {
    struct Case {
        std::string text;
        Rows expected;
    } cases[] = {
        {"", {}},
        {"\n", {"\n"}},
        {"a\nb\n", {"a\n", "b\n"}},
        {"a\nb", {"a\n", "b"}},                      // no final line end: the last row keeps none
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\rb\rc", {"a\n", "b\n", "c"}},            // lone carriage returns
        {"a\r\r\nb", {"a\n", "\n", "b"}},            // CR, then CRLF
        {"a\n\rb", {"a\n", "\n", "b"}},              // LF then a lone CR: two ends
        {"\r\n\r\n", {"\n", "\n"}},
        {"x\r", {"x\n"}},
        {"\xc5\xa1\xc4\x8d\r\n\xe2\x82\xac", {"\xc5\xa1\xc4\x8d\n", "\xe2\x82\xac"}},  // UTF-8 stays whole
    };
    for (const auto& c : cases) EXPECT_EQ(rows(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(TextRows, ManyLoneCarriageReturnsSplitInOnePass) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "ab\r";
    const auto lines = fm::split_lines(text);
    ASSERT_EQ(lines.size(), 200000u);
    EXPECT_EQ(lines.back().start, text.size() - 3);
    EXPECT_TRUE(lines.back().ended);
}

TEST(TextRows, EditTextDropsEveryNewlineOnlyWhenTheRowEndsWithOne) {
    EXPECT_EQ(fm::edit_text("abc\n"), "abc");
    EXPECT_EQ(fm::edit_text("last"), "last");
    EXPECT_EQ(fm::edit_text("\n"), "");
    EXPECT_EQ(fm::edit_text(""), "");
    EXPECT_EQ(fm::typed_row("new"), "new\n");
}

TEST(TextRows, PlacesAndRows) {
    EXPECT_EQ(fm::insert_position(0, 3), 0u);
    EXPECT_EQ(fm::insert_position(3, 3), 3u);   // after the last row: appended
    EXPECT_EQ(fm::insert_position(9, 3), 3u);
    EXPECT_EQ(fm::insert_position(-1, 3), 0u);
    EXPECT_TRUE(fm::names_a_row(2, 3));
    EXPECT_FALSE(fm::names_a_row(3, 3));
    EXPECT_FALSE(fm::names_a_row(-1, 3));       // never a row counted from the end
    EXPECT_FALSE(fm::names_a_row(0, 0));
    EXPECT_TRUE(fm::lacks_line_end("x"));
    EXPECT_TRUE(fm::lacks_line_end(""));
    EXPECT_FALSE(fm::lacks_line_end("x\n"));
}

TEST(TextRows, BackupCopiesBytesAndModeOverAnOlderOne) {
    char tmpl[] = "/tmp/kiv-backup-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/notes.txt";
    const std::string bytes("one\r\n\xff\x00two", 11);
    {
        std::ofstream(file, std::ios::binary) << bytes;
        std::ofstream(file + ".bak") << "an older backup that is longer than the file";
    }
    ::chmod(file.c_str(), 0640);
    ::chmod((file + ".bak").c_str(), 0600);
    fm::write_backup(file);
    EXPECT_EQ(kiv::files::read_file(file + ".bak"), bytes);
    struct stat st {};
    ::stat((file + ".bak").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_THROW(fm::write_backup(dir + "/missing.txt"), kiv::files::FsError);

    // a copy not kept leaves nothing behind; a sparse file's copy keeps its holes
    { fm::Backup dropped(file); }
    EXPECT_EQ(kiv::files::read_file(file + ".bak"), bytes);
    const std::string sparse = dir + "/sparse.txt";
    {
        std::ofstream out(sparse, std::ios::binary);
        out << "head\n";
        out.seekp(64 << 20);
        out << "tail\n";
    }
    fm::write_backup(sparse);
    ::stat((sparse + ".bak").c_str(), &st);
    EXPECT_EQ(st.st_size, (64 << 20) + 5);
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
    std::string expected = "head\n" + std::string((64 << 20) - 5, '\0') + "tail\n";
    EXPECT_TRUE(kiv::files::read_file(sparse + ".bak") == expected);
    // the two files and their backups, no temporary left
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) -eq 4").c_str()), 0);
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(TextRows, ASaveKeepsOtherNamesInStepAndReplacesALoneName) {
    char tmpl[] = "/tmp/kiv-save-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/notes.txt", other = dir + "/other.txt", lone = dir + "/lone.txt";
    std::ofstream(file, std::ios::binary) << "one\ntwo\n";
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    struct stat before {}, after {};
    ::stat(file.c_str(), &before);
    for (const std::string content : {"a longer first line\ntwo\n", "two\n"}) {  // grown, then cut short
        fm::write_text_file(file, content, 0644);
        EXPECT_EQ(kiv::files::read_file(other), content);
        ::stat(file.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    // in place, a hole whose zeros stay where they were stays a hole
    const std::string sparse = dir + "/sparse.txt";
    std::string content = "head\n" + std::string((64 << 20) - 5, '\0') + "tail\n";
    {
        std::ofstream out(sparse, std::ios::binary);
        out << "head\n";
        out.seekp(64 << 20);
        out << "tail\n";
    }
    ASSERT_EQ(::link(sparse.c_str(), (dir + "/sparse link.txt").c_str()), 0);
    content.replace(0, 4, "HEAD");
    content += "more\n";
    fm::write_text_file(sparse, content, 0644);
    EXPECT_TRUE(kiv::files::read_file(dir + "/sparse link.txt") == content);
    ::stat(sparse.c_str(), &after);
    EXPECT_LT(after.st_blocks * 512, 1 << 20);
    // a file of one name is replaced whole: a reader that has it open keeps the old content
    std::ofstream(lone, std::ios::binary) << "old\n";
    std::ifstream reader(lone, std::ios::binary);
    fm::write_text_file(lone, "new\n", 0644);
    std::string seen;
    std::getline(reader, seen);
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(kiv::files::read_file(lone), "new\n");
    std::system(("rm -rf '" + dir + "'").c_str());
}
