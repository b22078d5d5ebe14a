#include "core/filemanager/text_editor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/records.h"
#include "../tmpfs.h"
#include "../waits.h"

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

// The lines as the rule says, a byte at a time: the reader looks 64 bytes at a time, so its
// line ends are tried on each side of a block's edges, in the last short block, and just past the
// text's end (a view into a larger text must stop there).
std::vector<std::pair<size_t, size_t>> lines_byte_by_byte(std::string_view text, std::vector<bool>& ended) {
    std::vector<std::pair<size_t, size_t>> lines;
    ended.clear();
    for (size_t at = 0; at < text.size();) {
        size_t stop = at;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
        lines.emplace_back(at, stop - at);
        ended.push_back(stop < text.size());
        at = stop + (stop + 1 < text.size() && text[stop] == '\r' && text[stop + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

TEST(TextRows, LineEndsAtEveryPlaceOfTheLookedAtBlocks) {
    std::vector<std::string> texts;
    for (size_t length : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 200u})
        for (size_t at : {0u, 1u, 62u, 63u, 64u, 65u, 126u, 127u, 128u, 199u})
            for (const char* end : {"\n", "\r", "\r\n", "\n\r", "\r\r"}) {
                if (at >= length) continue;
                std::string text(length, 'x');
                text.replace(at, std::min(std::strlen(end), length - at), end, std::min(std::strlen(end), length - at));
                texts.push_back(text);
            }
    texts.push_back(std::string(1000, '\n'));
    texts.push_back(std::string(1000, '\r'));
    std::string crlf;
    for (int i = 0; i < 100; ++i) crlf += "\xc4\x8d\xe2\x82\xac\r\n";  // 7 bytes a line: every offset
    texts.push_back(crlf);
    for (const std::string& whole : texts) {
        // the text, and views of it that end before a line end and start off a block's edge
        for (size_t cut : {0u, 1u, 2u, 3u}) {
            const std::string_view text = std::string_view(whole).substr(cut % 2, whole.size() - cut % 2 - cut / 2);
            std::vector<bool> ended;
            const auto expected = lines_byte_by_byte(text, ended);
            const auto lines = fm::split_lines(text);
            ASSERT_EQ(lines.size(), expected.size()) << testing::PrintToString(std::string(text));
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].start, expected[i].first) << i << testing::PrintToString(std::string(text));
                EXPECT_EQ(lines[i].length, expected[i].second) << i << testing::PrintToString(std::string(text));
                EXPECT_EQ(lines[i].ended, ended[i]) << i << testing::PrintToString(std::string(text));
            }
            EXPECT_EQ(fm::newline_count(text), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')))
                << testing::PrintToString(std::string(text));
        }
    }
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

namespace {

std::string temporary_folder(const char* name) {
    std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
    return ::mkdtemp(tmpl.data());
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// In a child process: a save of `content` over `path` that dies the moment its temporary file is
// recorded, as a box whose power goes. The temporary's path.
std::string interrupted_save(const std::string& record, const std::string& path, const std::string& content) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        fm::SaveRecord saves(record);
        fm::save_text(path, content, 0644, false, [&](const std::string& temporary, int fd) {
            saves.add(temporary, fd);
            [[maybe_unused]] auto n = ::write(out[1], temporary.data(), temporary.size());
            ::_exit(0);
        });
        ::_exit(1);
    }
    ::close(out[1]);
    std::string temporary;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) temporary.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return temporary;
}

}  // namespace

TEST(TextSaves, ALaterStartRemovesTheTemporariesOfAnInterruptedSaveAndNothingElse) {
    const std::string dir = temporary_folder("kiv-leftovers");
    const std::string record = dir + "/record", file = dir + "/notes.txt";
    std::ofstream(file) << "old\n";

    const std::string left = interrupted_save(record, file, "new\n");
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(kiv::files::is_file(left));  // recorded before anything went into it
    EXPECT_EQ(kiv::files::read_file(left), "");
    // a name of the same shape that no save recorded is the user's
    const std::string alike = dir + "/.notes.txt.AbC123";
    std::ofstream(alike) << "mine\n";
    // a recorded name that now holds another file
    const std::string replaced = interrupted_save(record, file, "newer\n");
    std::ofstream(dir + "/another") << "another file\n";
    ASSERT_EQ(::rename((dir + "/another").c_str(), replaced.c_str()), 0);
    // a recorded one on a disk that is not there now
    const std::string elsewhere = temporary_folder("kiv-unmounted");
    std::ofstream(elsewhere + "/film.txt") << "film\n";
    const std::string away = interrupted_save(record, elsewhere + "/film.txt", "x\n");
    ASSERT_EQ(::rename(elsewhere.c_str(), (elsewhere + ".unmounted").c_str()), 0);
    // a save of this process under way
    const std::string running = dir + "/.running.txt.XyZ789";
    {
        std::ofstream(running) << "";
        const int fd = ::open(running.c_str(), O_RDONLY);
        fm::SaveRecord(record).add(running, fd);
        ::close(fd);
    }

    const auto said = fm::remove_leftover_temporaries(record);
    EXPECT_EQ(said, std::vector<std::string>{record + ": 1 entries named what no save of ours made; it was left alone "
                                                      "and they were dropped"});
    std::vector<std::string> expected{".notes.txt.AbC123", ".running.txt.XyZ789", replaced.substr(dir.size() + 1),
                                      "notes.txt", "record"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected);
    EXPECT_EQ(kiv::files::read_file(file), "old\n");
    // what stays recorded: the save under way and the temporary of the disk away
    const std::string kept = kiv::files::read_file(record);
    EXPECT_NE(kept.find(away), std::string::npos);
    EXPECT_NE(kept.find(running), std::string::npos);
    EXPECT_EQ(kept.find(replaced), std::string::npos);
    // the disk comes back (as another device, for all the record knows): its leftover goes too,
    // and the save under way, once it ends, is no longer recorded
    ASSERT_EQ(::rename((elsewhere + ".unmounted").c_str(), elsewhere.c_str()), 0);
    ASSERT_TRUE(kiv::files::is_file(away));
    fm::SaveRecord(record).remove(running);
    EXPECT_TRUE(fm::remove_leftover_temporaries(record).empty());
    EXPECT_FALSE(kiv::files::exists(away));
    EXPECT_TRUE(kiv::files::is_file(running));
    EXPECT_FALSE(kiv::files::exists(record));
    std::filesystem::remove_all(elsewhere);
    std::filesystem::remove_all(dir);
}

TEST(TextSaves, TheOlderBackupIsFreedButNeverTheFileItself) {
    const std::string dir = temporary_folder("kiv-older");
    const std::string file = dir + "/notes.txt", bak = file + ".bak";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool freed;
    };
    const Case cases[] = {
        {"an older copy", [&] { std::ofstream(bak) << "older\n"; }, true},
        {"a link to the file", [&] { ASSERT_EQ(::symlink(file.c_str(), bak.c_str()), 0); }, false},
        {"a second name of the file", [&] { ASSERT_EQ(::link(file.c_str(), bak.c_str()), 0); }, false},
        {"a copy with a second name", [&] {
             std::ofstream(bak) << "older\n";
             ASSERT_EQ(::link(bak.c_str(), (dir + "/kept.txt").c_str()), 0);
         }, false},
        {"a folder", [&] { ASSERT_EQ(::mkdir(bak.c_str(), 0755), 0); }, false},
        {"none", [] {}, false},
    };
    for (const Case& c : cases) {
        std::ofstream(file) << "the file\n";
        c.make();
        EXPECT_EQ(fm::free_older_backup(file, file), c.freed) << c.what;
        EXPECT_EQ(kiv::files::read_file(file), "the file\n") << c.what;
        std::filesystem::remove_all(dir);
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(TextSaves, AForgedRecordRemovesNothing) {
    const std::string dir = temporary_folder("kiv-forged");
    const std::string record = dir + "/record", victim = dir + "/enigma2";
    std::ofstream(victim) << "the box's program\n";
    auto inode = [](const std::string& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return std::to_string(st.st_ino);
    };
    const int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const unsigned long long id = *kiv::files::fsid_of(at);
    ::close(at);
    auto hex = [](unsigned long long n) {
        char text[20];
        std::snprintf(text, sizeof text, "%llx", n);
        return std::string(text);
    };
    const std::string fsid = hex(id);
    // names a save gives its temporaries, holding what no save made
    const std::string link = dir + "/.enigma2.Ab12Cd", second = dir + "/.enigma2.Ef34Gh", folder = dir + "/.x.Ij56Kl",
                      fifo = dir + "/.x.Mn78Op", old_form = dir + "/.notes.txt.Qr90St";
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    std::ofstream(dir + "/kept.txt") << "a file of two names\n";
    ASSERT_EQ(::link((dir + "/kept.txt").c_str(), second.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(old_form) << "a file of the user's\n";
    const std::vector<std::string> forged = {
        inode(victim) + " " + victim,                   // the earlier form: no file system
        inode(old_form) + " " + old_form,
        "F" + fsid + " " + inode(victim) + " " + victim,  // not a temporary's name
        "F" + fsid + " " + inode(link) + " " + link,      // a link
        "F" + fsid + " " + inode(second) + " " + second,  // a second name
        "F" + fsid + " " + inode(folder) + " " + folder,
        "F" + fsid + " " + inode(fifo) + " " + fifo,
        "F" + fsid + " 1 " + old_form,                    // another inode
        "F" + fsid + " " + inode(old_form) + " .notes.txt.Qr90St",  // no folder
    };
    // on a file system that is not there now: kept for when it is
    const std::string away = "F" + hex(id ^ 1) + " " + inode(old_form) + " " + old_form;
    std::string text;
    for (const std::string& line : forged) text += line + '\0';
    text += away + '\0';
    std::ofstream(record, std::ios::binary) << text;
    without_waiting_on(fifo, [&] {
        EXPECT_EQ(fm::remove_leftover_temporaries(record),
                  std::vector<std::string>{record + ": " + std::to_string(forged.size()) +
                                           " entries named what no save of ours made; it was left alone and they "
                                           "were dropped"});
    });
    for (const std::string& path : {victim, link, second, folder, fifo, old_form})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
    EXPECT_EQ(kiv::files::read_file(victim), "the box's program\n");
    EXPECT_EQ(kiv::files::read_file(record), away + '\0');
    std::filesystem::remove_all(dir);
}

namespace {

std::string hex_of(unsigned long long n) {
    char text[20];
    std::snprintf(text, sizeof text, "%llx", n);
    return text;
}

std::string inode_of(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return std::to_string(st.st_ino);
}

}  // namespace

TEST(TextSaves, ASaveRecordIsTrustedOnlyForARealPathBesideItsFileOnAFileSystemWithAnId) {
    const std::string dir = temporary_folder("kiv-trusted");
    const std::string record = dir + "/record";
    const int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string fsid = hex_of(*kiv::files::fsid_of(at));
    ::close(at);
    std::ofstream(dir + "/notes.txt") << "notes\n";
    std::filesystem::create_directories(dir + "/sub");
    std::filesystem::create_directories(dir + "/photos");
    // each line names a regular file of one name, of its inode, on its file system, of a
    // temporary's name: only its one flaw keeps it
    struct Case {
        const char* what;
        std::string temporary;  // made
        std::string recorded;   // as the line says it
        std::string id;
        bool removed;
    };
    const std::string relative = dir.substr(1) + "/.notes.txt.Rel012";
    const Case cases[] = {
        {"a temporary beside its file", dir + "/.notes.txt.Ab12Cd", dir + "/.notes.txt.Ab12Cd", fsid, true},
        {"a first backup's, beside the file", dir + "/.notes.txt.bak.Bk12Cd", dir + "/.notes.txt.bak.Bk12Cd", fsid, true},
        {"no file beside", dir + "/.gone.txt.Gn12Cd", dir + "/.gone.txt.Gn12Cd", fsid, false},
        {"a folder by the file's name", dir + "/.photos.Ph12Cd", dir + "/.photos.Ph12Cd", fsid, false},
        {"a \"..\" part", dir + "/.notes.txt.Up12Cd", dir + "/sub/../.notes.txt.Up12Cd", fsid, false},
        {"a \".\" part", dir + "/.notes.txt.Dt12Cd", dir + "/./.notes.txt.Dt12Cd", fsid, false},
        {"an empty part", dir + "/.notes.txt.Em12Cd", dir + "//.notes.txt.Em12Cd", fsid, false},
        {"a relative path", dir + "/.notes.txt.Rel012", relative, fsid, false},
        {"a file system without an id", dir + "/.notes.txt.Zr12Cd", dir + "/.notes.txt.Zr12Cd", "0", false},
    };
    std::string text;
    for (const Case& c : cases) {
        std::ofstream(c.temporary) << "";
        text += "F" + c.id + " " + inode_of(c.temporary) + " " + c.recorded + '\0';
    }
    std::ofstream(record, std::ios::binary) << text;
    // a relative path counts from the folder the start runs in
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path("/");
    const auto said = fm::remove_leftover_temporaries(record);
    std::filesystem::current_path(here);
    EXPECT_EQ(said, std::vector<std::string>{record + ": 7 entries named what no save of ours made; it was left "
                                                      "alone and they were dropped"});
    for (const Case& c : cases) EXPECT_EQ(kiv::files::exists(c.temporary), !c.removed) << c.what;
    EXPECT_FALSE(kiv::files::exists(record));
    EXPECT_EQ(kiv::files::read_file(dir + "/notes.txt"), "notes\n");
    std::filesystem::remove_all(dir);
}

TEST(TextSaves, ASaveThroughALinkRecordsTheRealPathOfItsTemporary) {
    const std::string dir = temporary_folder("kiv-through-link");
    const std::string record = dir + "/record";
    std::filesystem::create_directories(dir + "/here");
    std::filesystem::create_directories(dir + "/there");
    std::ofstream(dir + "/there/notes.txt") << "old\n";
    std::filesystem::create_symlink("../there/notes.txt", dir + "/here/notes.txt");
    const std::string left = interrupted_save(record, dir + "/here/notes.txt", "new\n");
    EXPECT_NE(left.find("/../"), std::string::npos) << left;  // as the save named it
    EXPECT_TRUE(fm::remove_leftover_temporaries(record).empty());
    EXPECT_FALSE(kiv::files::exists(left));
    EXPECT_EQ(kiv::files::read_file(dir + "/there/notes.txt"), "old\n");
    EXPECT_FALSE(kiv::files::exists(record));
    std::filesystem::remove_all(dir);
}

TEST(TextSaves, AStartLeavesATemporaryWhoseNameASaveOfThisProcessTookMeanwhile) {
    const std::string dir = temporary_folder("kiv-taken");
    const std::string record = dir + "/record", temporary = dir + "/.notes.txt.Ab12Cd";
    std::ofstream(dir + "/notes.txt") << "notes\n";
    std::ofstream(temporary) << "";
    const int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string line = "F" + hex_of(*kiv::files::fsid_of(at)) + " " + inode_of(temporary) + " " + temporary;
    ::close(at);
    kiv::records::add_lines(record, {line}, kiv::records::Damaged::Replaced);
    // the start takes the line of an earlier process; then a save here takes the name (the
    // earlier temporary gone, a new one of the same inode in its place)
    const auto groups = fm::claim_save_lines(record, nullptr);
    ASSERT_EQ(groups.size(), 1u);
    fm::SaveRecord saves(record);
    const int fd = ::open(temporary.c_str(), O_RDONLY);
    saves.add(temporary, fd);
    ::close(fd);
    EXPECT_TRUE(fm::judge_save_lines(record, groups.front()).empty());
    EXPECT_TRUE(kiv::files::exists(temporary));
    saves.remove(temporary);
    std::filesystem::remove_all(dir);
}

TEST(TextSaves, ABackupNameThatLeadsToTheFileItselfIsKnown) {
    const std::string dir = temporary_folder("kiv-bak-links");
    const std::string file = dir + "/notes.txt", bak = file + ".bak";
    auto link = [](const std::string& to, const std::string& at) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0); };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool itself;
    };
    const Case cases[] = {
        {"a link to it", [&] { link("notes.txt", bak); }, true},
        {"a link by its full path", [&] { link(file, bak); }, true},
        {"a link to a link of it", [&] { link("notes.txt", dir + "/alias"); link("alias", bak); }, true},
        {"a link through another name of its folder", [&] {
             link(dir, dir + "/same");
             link(dir + "/same/notes.txt", bak);
         }, true},
        {"a link to what the file itself links to", [&] {
             std::filesystem::rename(file, dir + "/real.txt");
             link("real.txt", file);
             link("real.txt", bak);
         }, true},
        {"a second name of it", [&] { ASSERT_EQ(::link(file.c_str(), bak.c_str()), 0); }, false},
        {"a link elsewhere", [&] { link("old/notes.txt", bak); }, false},
        {"an older copy", [&] { std::ofstream(bak) << "older\n"; }, false},
        {"a loop of links", [&] { link("notes.txt.bak", bak); }, false},
        {"none", [] {}, false},
    };
    for (const Case& c : cases) {
        std::ofstream(file) << "the file\n";
        c.make();
        EXPECT_EQ(fm::backup_is_the_file(file), c.itself) << c.what;
        std::filesystem::remove_all(dir);
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// A tmpfs of `size` on a folder of its own for the test's life; not there where this machine
// does not let the tests mount.
struct SmallDisk {
    std::string dir = temporary_folder("kiv-small-disk");
    Tmpfs disk;
    bool mounted;
    explicit SmallDisk(const char* size) : disk(dir, size), mounted(disk.reason.empty()) {}
    ~SmallDisk() {
        disk.unmount();
        std::filesystem::remove_all(dir);
    }
    unsigned long long free_bytes() const {
        struct statvfs fs {};
        ::statvfs(dir.c_str(), &fs);
        return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    }
};

}  // namespace

// Judged by the sizes before anything is written: where the copy and the write do not both fit,
// the older backup goes when its room makes them fit; else no copy is begun (the disk is never
// filled to its end), and the older backup stays.
TEST(TextSaves, WhereTheSizesSaySoTheCopyGivesWayBeforeAnythingIsWritten) {
    constexpr unsigned long long kPage = 4096;
    const std::string old_text(16 * kPage, 'o'), new_text(16 * kPage + 100, 'n');
    struct Case {
        const char* what;
        unsigned long long older;  // pages; 0: none
        fm::NoBackup why;
        size_t temporaries;        // made: the copy's and the write's, or the write's alone
    } cases[] = {
        {"no older backup", 0, fm::NoBackup::NoRoom, 1},
        {"an older backup too small to help", 2, fm::NoBackup::NoRoom, 1},
        {"an older backup that makes room enough", 4, fm::NoBackup::None, 2},
    };
    for (const Case& c : cases) {
        SmallDisk disk("1m");
        if (!disk.mounted) GTEST_SKIP() << "no mounting here";
        const std::string file = disk.dir + "/notes.txt", bak = file + ".bak";
        std::ofstream(file, std::ios::binary) << old_text;
        const std::string older(c.older * kPage, 'b');
        if (c.older) std::ofstream(bak, std::ios::binary) << older;
        // free: the copy's 16 pages and 14 of the write's 17
        std::ofstream(disk.dir + "/filler", std::ios::binary) << std::string(disk.free_bytes() - 30 * kPage, 'f');
        size_t made = 0;
        const fm::SaveOutcome outcome =
            fm::save_text(file, new_text, 0644, true, [&](const std::string&, int) { ++made; });
        EXPECT_EQ(outcome.failure, "") << c.what;
        EXPECT_EQ(outcome.why, c.why) << c.what;
        EXPECT_EQ(made, c.temporaries) << c.what;
        EXPECT_TRUE(kiv::files::read_file(file) == new_text) << c.what;
        if (c.why == fm::NoBackup::None)
            EXPECT_TRUE(kiv::files::read_file(bak) == old_text) << c.what;
        else if (c.older)
            EXPECT_TRUE(kiv::files::read_file(bak) == older) << c.what;
        else
            EXPECT_FALSE(kiv::files::exists(bak)) << c.what;
    }
}

// The sizes promised room, but the disk filled meanwhile (another writer), once the copy's
// temporary was made. Short for the write, the older backup's room goes to it where that is
// enough, else the new copy's; short for the copy itself, there is none. Either way the file is
// saved, and nothing said names a temporary.
TEST(TextSaves, ADiskThatFillsMeanwhileCostsTheBackupNeverTheFile) {
    constexpr unsigned long long kPage = 4096;
    const std::string old_text(16 * kPage, 'o');
    struct Case {
        const char* what;
        unsigned long long older;     // pages; 0: none
        unsigned long long new_size;  // bytes
        unsigned long long left;      // pages free once the copy's temporary is made
        fm::NoBackup why;
        bool older_stays;
    } cases[] = {
        // the copy's 16 pages and 14 of the write's 17
        {"no older backup", 0, 16 * kPage + 100, 30, fm::NoBackup::NoRoom, false},
        {"an older backup that makes room enough", 4, 16 * kPage + 100, 30, fm::NoBackup::None, false},
        {"an older backup too small to help", 2, 16 * kPage + 100, 30, fm::NoBackup::NoRoom, true},
        // 8 pages: not the copy's 16, but the write's 4
        {"no room for the copy", 0, 4 * kPage, 8, fm::NoBackup::NoRoom, false},
    };
    for (const Case& c : cases) {
        SmallDisk disk("1m");
        if (!disk.mounted) GTEST_SKIP() << "no mounting here";
        const std::string file = disk.dir + "/notes.txt", bak = file + ".bak";
        const std::string new_text(c.new_size, 'n');
        std::ofstream(file, std::ios::binary) << old_text;
        const std::string older(c.older * kPage, 'b');
        if (c.older) std::ofstream(bak, std::ios::binary) << older;
        bool filled = false;
        auto made = [&](const std::string&, int) {
            if (filled) return;
            filled = true;
            const auto fill = disk.free_bytes() - c.left * kPage;
            std::ofstream(disk.dir + "/filler", std::ios::binary) << std::string(fill, 'f');
        };
        const fm::SaveOutcome outcome = fm::save_text(file, new_text, 0644, true, made);
        EXPECT_EQ(outcome.failure, "") << c.what;
        EXPECT_EQ(outcome.why, c.why) << c.what;
        EXPECT_EQ(outcome.no_backup.find("/."), std::string::npos) << c.what << ": " << outcome.no_backup;
        EXPECT_TRUE(kiv::files::read_file(file) == new_text) << c.what;
        if (c.why == fm::NoBackup::None) EXPECT_TRUE(kiv::files::read_file(bak) == old_text) << c.what;
        if (c.older_stays) EXPECT_TRUE(kiv::files::read_file(bak) == older) << c.what;
        if (!c.older && c.why != fm::NoBackup::None) EXPECT_FALSE(kiv::files::exists(bak)) << c.what;
        std::vector<std::string> names{"filler", "notes.txt"};
        if (kiv::files::exists(bak)) names.push_back("notes.txt.bak");
        EXPECT_EQ(names_in(disk.dir), names) << c.what;  // no temporary left
    }
}
