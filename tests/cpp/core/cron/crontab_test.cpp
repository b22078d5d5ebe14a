/*
 * Tests the crontab code first as text, then on disk. A restart line is a time joined to a daily
 * or weekly tail; rewrite drops the lines that hold the script's file name and puts the new line
 * at the end, or adds nothing when that line is empty. The tests of rewrite_file each work in a
 * temporary folder of their own and look at content, mode and the entries left behind.
 */
#include "core/cron/crontab.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "core/files.h"

namespace cron = kiv::cron;
namespace fs = std::filesystem;

namespace {

const std::string kScript = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/camcycle.sh";

struct LineCase {
    int hour, minute;
    long day;  // -1: daily
    std::string expected;
};

class RestartLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RestartLine, IsTheCronLineOfTheScript) {
    const LineCase& c = GetParam();
    // weekly_tail gives an empty result outside 0 to 6, so a case's day must be negative or in
    // that range before the dereference.
    const std::string tail = c.day < 0 ? std::string(cron::kDailyTail) : *cron::weekly_tail(c.day);
    const std::string line = cron::restart_line(c.hour, c.minute, tail);
    EXPECT_EQ(line, c.expected);
    // five time fields of two digits or one star/weekday, the script, a blank, the line end
    static const std::regex shape(R"(^[0-5][0-9] ([01][0-9]|2[0-3]) \* \* (\*|[0-6]) \S+ \n$)");
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

// A case names the hour first, while cron wants the minute first: {4, 5} becomes "05 04".
INSTANTIATE_TEST_SUITE_P(
    Table, RestartLine,
    ::testing::Values(LineCase{4, 5, -1, "05 04 * * * " + kScript + " \n"},
                      LineCase{0, 0, -1, "00 00 * * * " + kScript + " \n"},
                      LineCase{23, 59, 0, "59 23 * * 0 " + kScript + " \n"},
                      LineCase{12, 30, 3, "30 12 * * 3 " + kScript + " \n"},
                      LineCase{2, 30, 6, "30 02 * * 6 " + kScript + " \n"}));

TEST(Weekdays, TailsAndNamesForZeroToSix) {
    const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (long d = 0; d <= 6; ++d) {
        EXPECT_EQ(*cron::weekly_tail(d), "* * " + std::to_string(d) + " ");
        EXPECT_EQ(*cron::weekday_name(d), names[d]);
    }
    // The -1 that means daily in LineCase is no weekday here: it is refused like 7.
    for (long d : {-1L, 7L, 100L}) {
        EXPECT_FALSE(cron::weekly_tail(d)) << d;
        EXPECT_FALSE(cron::weekday_name(d)) << d;
    }
}

TEST(ClockText, TwoDigitsAndZeroSeconds) {
    EXPECT_EQ(cron::clock_text(4, 5), "04:05:00");
    EXPECT_EQ(cron::clock_text(23, 59), "23:59:00");
}

struct RewriteCase {
    // Ends up as the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string before;
    std::string line;
    std::string after;
};

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, KeepsOtherLinesByteForByte) { EXPECT_EQ(cron::rewrite(GetParam().before, GetParam().line), GetParam().after); }

// Has to stand below kScript: globals of one file are initialised in the order of their
// definitions.
const std::string kNew = "05 04 * * * " + kScript + " \n";

// The file name alone marks a line for removal, so a comment or a cp job naming it goes too. Only
// "\n" ends a line: with a lone "\r" both jobs are one line and vanish together. An unended last
// line gets its "\n" only when a new line follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, Rewrite,
    ::testing::Values(
        RewriteCase{"empty", "", kNew, kNew},
        RewriteCase{"other_jobs", "0 1 * * * /a\n*/5 * * * * /b\n", kNew, "0 1 * * * /a\n*/5 * * * * /b\n" + kNew},
        RewriteCase{"old_line_in_the_middle", "0 1 * * * /a\n30 03 * * 2 " + kScript + " \n0 2 * * * /b\n", kNew,
                    "0 1 * * * /a\n0 2 * * * /b\n" + kNew},
        RewriteCase{"comment_naming_the_script", "# runs camcycle.sh nightly\n0 1 * * * /a\n", kNew,
                    "0 1 * * * /a\n" + kNew},
        RewriteCase{"other_job_naming_the_file", "0 1 * * * cp /x/camcycle.sh /tmp\n", kNew, kNew},
        RewriteCase{"crlf_kept", "0 1 * * * /a\r\n0 2 * * * /b\r\n", kNew, "0 1 * * * /a\r\n0 2 * * * /b\r\n" + kNew},
        RewriteCase{"lone_cr_is_no_line_end", "0 1 * * * /a\r0 2 camcycle.sh\n", kNew, kNew},
        RewriteCase{"invalid_utf8", "0 1 * * * /opt/\xff\xfe\n", kNew, "0 1 * * * /opt/\xff\xfe\n" + kNew},
        RewriteCase{"no_final_line_end", "0 1 * * * /a", kNew, "0 1 * * * /a\n" + kNew},
        RewriteCase{"marker_on_the_unended_last_line", "0 1 * * * /a\n0 2 * * * camcycle.sh", kNew,
                    "0 1 * * * /a\n" + kNew},
        RewriteCase{"switch_off", "0 1 * * * /a\n05 04 * * * " + kScript + " \n", "", "0 1 * * * /a\n"},
        RewriteCase{"switch_off_without_final_line_end", "0 1 * * * /a", "", "0 1 * * * /a"},
        RewriteCase{"blank_lines_kept", "\n\n0 1 * * * /a\n\n", kNew, "\n\n0 1 * * * /a\n\n" + kNew}),
    [](const auto& info) { return std::string(info.param.name); });

// Can only be made inside a running test, whose name goes into the path; with the process id this
// keeps parallel runs apart.
struct TempDir {
    fs::path dir;
    TempDir() {
        dir = fs::temp_directory_path() /
              ("kiv_cron_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, as the tests count
        // the folder's entries.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
};

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky.
    return st.st_mode & 07777;
}

TEST(RewriteFile, NewCrontabIsPrivateAndAnOldOneKeepsItsMode) {
    TempDir d;
    const fs::path tab = d.dir / "root";
    cron::rewrite_file(tab, kNew);
    EXPECT_EQ(kiv::files::read_file(tab), kNew);
    EXPECT_EQ(mode_of(tab), 0600u);

    ::chmod(tab.c_str(), 0640);
    cron::rewrite_file(tab, "");
    EXPECT_EQ(kiv::files::read_file(tab), "");
    EXPECT_EQ(mode_of(tab), 0640u);
    // One entry means that no helper file stays beside the crontab.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.dir), fs::directory_iterator()), 1);
}

TEST(RewriteFile, AMissingFolderIsMadeAsTheDaemonMakesIt) {
    TempDir d;
    // Two levels are missing here; the mode is checked on the inner one, which holds the crontab.
    const fs::path tab = d.dir / "cron" / "crontabs" / "root";
    cron::rewrite_file(tab, kNew);
    EXPECT_EQ(kiv::files::read_file(tab), kNew);
    EXPECT_EQ(mode_of(tab.parent_path()), 0700u);
    EXPECT_TRUE(fs::is_directory(d.dir / "cron"));
}

TEST(RewriteFile, FailureLeavesTheOldStateAndNamesTheReason) {
    TempDir d;
    // a file stands where the crontab's folder would be made
    kiv::files::replace_file(d.dir / "cron", "x", 0644);
    try {
        cron::rewrite_file(d.dir / "cron" / "crontabs" / "root", kNew);
        FAIL() << "no error";
    } catch (const kiv::files::FsError& e) {
        // "cron" is a plain file, so no path can lead through it.
        EXPECT_EQ(e.error_number(), ENOTDIR);
    }
    EXPECT_EQ(kiv::files::read_file(d.dir / "cron"), "x");
    // Makes room for the second half, whose final count expects the folder "root" alone.
    fs::remove(d.dir / "cron");
    // a folder stands where the crontab should be
    fs::create_directories(d.dir / "root");
    EXPECT_THROW(cron::rewrite_file(d.dir / "root", kNew), kiv::files::FsError);
    EXPECT_TRUE(fs::is_directory(d.dir / "root"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.dir), fs::directory_iterator()), 1);
}

}  // namespace
