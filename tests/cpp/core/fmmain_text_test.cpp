#include "core/fmmain_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fm = kiv::fmmain;

namespace {

// 10 pixels per code point, as the host stand-in measures a 20-point font.
int width10(const std::string& s) { return 10 * static_cast<int>(fm::code_points(s).size()); }

struct Measured {
    std::vector<std::string> seen;
    std::function<int(const std::string&)> fn() {
        return [this](const std::string& s) {
            seen.push_back(s);
            return width10(s);
        };
    }
};

std::string shorten(const std::string& path, int w, Measured* m = nullptr) {
    Measured local;
    Measured& mm = m ? *m : local;
    return fm::truncate_path(path, [w] { return w; }, mm.fn());
}

}  // namespace

TEST(FmmainTruncate, KeepsWhatFitsAndStripsTrailingSlashes) {
    struct Case {
        const char* path;
        int width;
        const char* expected;
    } cases[] = {
        {"/media/hdd/", 1000, "/media/hdd"},
        {"/media/hdd///", 1000, "/media/hdd"},
        {"/", 0, "/"},
        {"/media/hdd", 100, "/media/hdd"},  // width equal to the label: not shortened
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten(c.path, c.width), c.expected) << c.path;
}

TEST(FmmainTruncate, PhaseOneDropsLeadingComponents) {
    // "/media/hdd/movie/Series" is 23 wide; the candidates in order are
    // //media/hdd/movie/Series, /media/hdd/movie/Series, /.../hdd/movie/Series (21),
    // /.../.../movie/Series (21), /.../.../.../Series (19).
    Measured m;
    EXPECT_EQ(shorten("/media/hdd/movie/Series/", 210, &m), "/.../hdd/movie/Series");
    std::vector<std::string> expected = {"/media/hdd/movie/Series", "//media/hdd/movie/Series",
                                         "/media/hdd/movie/Series", "/.../hdd/movie/Series"};
    EXPECT_EQ(m.seen, expected);
    EXPECT_EQ(shorten("/media/hdd/movie/Series", 190), "/.../.../.../Series");
}

TEST(FmmainTruncate, PhaseTwoCutsTheLastComponent) {
    // Prefix ".../.../.../..." is 15 wide: a tail must be strictly below w - 150 pixels.
    Measured m;
    EXPECT_EQ(shorten("/media/hdd/movie/Series", 185, &m), ".../.../.../...ies");
    // One measurement for the prefix, then tails "Series", "eries", "ries", "ies".
    ASSERT_GE(m.seen.size(), 5u);
    EXPECT_EQ(m.seen[m.seen.size() - 5], ".../.../.../...");
    EXPECT_EQ(m.seen.back(), "ies");
    // A tail exactly w - prefix wide ("ies" at 180) is refused.
    EXPECT_EQ(shorten("/media/hdd/movie/Series", 180), ".../.../.../...es");
    // Nothing fits at all: the stripped path.
    EXPECT_EQ(shorten("/media/hdd/movie/Series/", 150), "/media/hdd/movie/Series");
    // Tails are cut by code point, not by byte.
    EXPECT_EQ(shorten("/media/hdd/\u010d\u0107\u017e\u0161\u0111\u010d\u0107\u017e\u0161\u0111", 150),
              ".../.../...\u017e\u0161\u0111");
}

TEST(FmmainTruncate, FailingMeasurementGivesThePathAsItStood) {
    int calls = 0;
    auto measure = [&](const std::string&) -> int {
        if (++calls > 1) throw std::runtime_error("gone");
        return 1000;
    };
    EXPECT_EQ(fm::truncate_path("/media/hdd/", [] { return 10; }, measure), "/media/hdd");
    EXPECT_EQ(fm::truncate_path("/a/", [] () -> int { throw 1; }, width10), "/a");
}

TEST(FmmainCodePoints, InvalidBytesCountOneEach) {
    EXPECT_EQ(fm::code_points("a\xc4\x8d" "b").size(), 3u);
    EXPECT_EQ(fm::code_points("\xff\xe0\xa0x").size(), 4u);
    EXPECT_EQ(fm::code_points("\xf0\x9f\x98\x80").size(), 1u);
}

TEST(FmmainVersion, MiddlePieceOfOpkgAnswer) {
    struct Case {
        const char* out;
        const char* version;
    } cases[] = {
        {"enigma2-plugin-systemplugins-filemanager-kiv - 2.3.1 - \n", "2.3.1"},
        {"enigma2-plugin-systemplugins-filemanager-kiv - 2.3.1\n", "2.3.1"},
        {"pkg -  1.0  - extra - more", "1.0"},
        {"", "n/a"},
        {"Unknown package 'x'.\n", "n/a"},
        {"pkg -    \n", "n/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(fm::plugin_version(c.out), c.version) << c.out;
}

TEST(FmmainVersion, ListsPackageByLine) {
    const std::string pkg = "enigma2-plugin-extensions-filemanagerkiv";
    EXPECT_TRUE(fm::lists_package("a - 1 - 2\n" + pkg + " - 1.0 - 1.1\n", pkg));
    EXPECT_TRUE(fm::lists_package(pkg + " - 1.0 - 1.1", pkg));
    EXPECT_FALSE(fm::lists_package("enigma2-plugin-extensions-other - 1 - 2\n", pkg));
    EXPECT_FALSE(fm::lists_package("", pkg));
}

namespace {
const char* kImages =
    "[Tarne2 Images]\n"
    "type = http\n"
    "host = https://srv:443/OU/images/7.0/\n"
    "port = 443\n"
    "rw = no\n"
    "path = /OU/images/6.5/\n"
    "user = \n"
    "pass = \n"
    "url = https://srv:443/OU/images/7.0/\n"
    "vendor = other\n"
    "protocol = Web server directory (HTTPS)\n"
    "\n";
const char* kPlugins =
    "[Tarne2 Plugins]\n"
    "type = http\n"
    "host = https://srv:443/OU/images/Plugins/\n"
    "port = 443\n"
    "rw = no\n"
    "path = /OU/images/Plugins/\n"
    "user = \n"
    "pass = \n"
    "url = https://srv:443/OU/images/Plugins/\n"
    "vendor = other\n"
    "protocol = Web server directory (HTTPS)\n"
    "\n";
}  // namespace

TEST(FmmainIni, NewFileHasTheTwoRemotesAndOneBlank) {
    auto secs = fm::image_server_sections("srv", "7.0");
    EXPECT_EQ(fm::replace_sections("", secs), std::string(kImages) + kPlugins + " ");
    // Rewriting gives the same file.
    std::string once = fm::replace_sections("", secs);
    EXPECT_EQ(fm::replace_sections(once, secs), once);
}

TEST(FmmainIni, OtherRemotesStayAndOldImageRemotesAreReplacedInPlace) {
    auto secs = fm::image_server_sections("srv", "7.0");
    const std::string mine = "[mine]\ntype = sftp\nhost = box.example\npass = s3cr%t\n\n";
    const std::string old =
        mine + "[Tarne2 Images]\ntype = http\nurl = https://old/\n\n[gdrive]\ntype = drive\n\n"
               "[Tarne2 Images]\nurl = dup\n\n";
    std::string out = fm::replace_sections(old, secs);
    EXPECT_EQ(out, mine + kImages + "[gdrive]\ntype = drive\n\n" + kPlugins);
    EXPECT_EQ(fm::replace_sections(out, secs), out);
    // A file without a final line feed gets one before the appended remotes.
    EXPECT_EQ(fm::replace_sections("[a]\nx = 1", secs), std::string("[a]\nx = 1\n\n") + kImages + kPlugins);
}

TEST(FmmainFile, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("fmmain_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string path = (dir / "rclone.conf").string();

    EXPECT_EQ(fm::read_file_or_empty(path), "");
    fm::replace_file(path, "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ::chmod(path.c_str(), 0640);
    fm::replace_file(path, "second\n");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fm::read_file_or_empty(path), "second\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(fm::replace_file((dir / "missing" / "x.conf").string(), "x"), std::system_error);
    fs::remove_all(dir);
}
