// The helpers every native program shares: box paths in shell lines and the command runner.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/boxpath.h"
#include "common/shell.h"
#include "testutil.h"

using testutil::ScopedEnv;

namespace {

// What the shell makes of each word, in one shell run.
std::vector<std::string> through_shell(const std::vector<std::string>& words) {
    std::string line = "printf '%s\\n'";
    for (auto& w : words) line += " " + w;
    FILE* p = ::popen(line.c_str(), "r");
    std::string out;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    std::vector<std::string> got;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        got.push_back(out.substr(start, end - start));
    return got;
}

}  // namespace

TEST(NativeShell, BoxPathsAreOneWordUnderAnyRoot) {
    const char* paths[] = {"/dev/dvbko.tar", "/dev//dvbko/insmod.sh", "/usr/bin/timerTask.py", "relative/x",
                           "/odd name;x"};
    {
        ScopedEnv none("KIV_ROOT", "");
        // On the box the lines stay as they always were: plain paths bare.
        EXPECT_EQ(kivnative::shell_box_path("/dev/dvbko.tar"), "/dev/dvbko.tar");
        EXPECT_EQ(kivnative::shell_box_path("/dev//dvbko/insmod.sh"), "/dev//dvbko/insmod.sh");
        EXPECT_EQ(kivnative::shell_box_path("/odd name;x"), "'/odd name;x'");
    }
    for (const char* root : {"", "/", "/tmp/plain", "/tmp/box dev", "/tmp/it's", "/tmp/a;touch x", "/tmp/$(id)`id`/"}) {
        ScopedEnv env("KIV_ROOT", root);
        std::vector<std::string> words, expected;
        for (const char* p : paths) {
            words.push_back(kivnative::shell_box_path(p));
            expected.push_back(kivnative::box_path(p));
        }
        EXPECT_EQ(through_shell(words), expected) << root;
    }
}

TEST(NativeShell, RunSystemReportsEachOutcome) {
    struct Case {
        const char* cmd;
        kivnative::Echo echo;
        const char* out;
        bool ok;
    };
    using kivnative::Echo;
    const Case cases[] = {
        {"true", Echo::command, "", true},
        {"exit 3", Echo::command, "run shell script fail, script exit code: 3 exit 3\n", false},
        {"exit 3", Echo::none, "run shell script fail, script exit code: 3\n", false},
        // The shell itself ends through a signal: the exit-status byte of the wait status is 0.
        {"kill -TERM $$", Echo::command, "exit status = [0] kill -TERM $$\n", false},
        {"kill -TERM $$", Echo::none, "exit status = [0]\n", false},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        testing::internal::CaptureStdout();
        EXPECT_EQ(kivnative::run_system(c.cmd, c.echo, &ok), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.cmd;
        EXPECT_EQ(ok, c.ok) << c.cmd;
    }
}
