#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "core/shell.h"
#include "core/text.h"

namespace {

TEST(ShellQuote, SurvivesEveryShell) {
    // Each word must come back from the shell unchanged, whatever bytes it holds, while the line
    // itself stays valid UTF-8 (the host's console refuses any other). The box's shell is busybox
    // ash; /bin/sh here is dash.
    using namespace std::string_literals;
    const std::string words[] = {"plain", "with blank", "it's", "$(reboot)", "`id`", "a\"b", "", "-rf", "new\nline",
                                 "*", "\\", "\\351", "%s%d", "caf\xe9.zip", "\xe9", "-\xe9x", "\xe9\n",
                                 "x\xff\n\n", "\n\xe9\n", "it\xe9's \"\xe9\"", "$(\xe9)", "\xc3", "\xc3(",
                                 "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80", "\xe9\xe8\xe0'\xff",
                                 "\xc3\xa9t\xc3\xa9", "\x80\xbf\xfe", "a\x01\x7f\xe9"s};
    const char* shells[] = {"/bin/sh", "dash", "bash", "busybox sh"};
    for (const std::string& w : words) {
        const std::string line = "printf %s " + kiv::shell::quote(w);
        EXPECT_TRUE(kiv::text::is_valid_utf8(line)) << line;
        for (const char* sh : shells) {
            auto r = kiv::shell::run(std::string(sh) + " -c " + kiv::shell::quote(line));
            EXPECT_EQ(r.status, 0) << sh << ": " << line;
            EXPECT_EQ(r.out, w) << sh << ": " << line;
        }
    }
}

TEST(ShellHostLine, RunsTheLinesOwnBytes) {
    // A line the host's console would refuse (a name's bytes put in as they are) runs as it
    // would have; a line of UTF-8 stays the line the box has always run.
    EXPECT_EQ(kiv::shell::host_line("echo caf\xc3\xa9 > 'a b'"), "echo caf\xc3\xa9 > 'a b'");
    const std::string lines[] = {"printf '%s|' caf\xe9 \"a\xe9 b\" 'it\xe9'\\''s' $(printf x\xff); exit 3",
                                 "x=\xe9\n\nprintf '[%s]' \"$x\" \xc3(", "printf %s '\xe9\n\n'"};
    const char* shells[] = {"/bin/sh", "bash", "busybox sh"};
    for (const std::string& line : lines) {
        const std::string wrapped = kiv::shell::host_line(line);
        EXPECT_TRUE(kiv::text::is_valid_utf8(wrapped)) << wrapped;
        for (const char* sh : shells) {
            const auto direct = kiv::shell::run(std::string(sh) + " -c " + kiv::shell::quote(line));
            const auto hosted = kiv::shell::run(std::string(sh) + " -c " + kiv::shell::quote(wrapped));
            EXPECT_EQ(hosted.out, direct.out) << sh << ": " << wrapped;
            EXPECT_EQ(hosted.status, direct.status) << sh << ": " << wrapped;
        }
    }
}

TEST(ShellRun, StatusAndBothStreams) {
    auto r = kiv::shell::run("echo out; echo err >&2; exit 3");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");

    auto killed = kiv::shell::run("kill -TERM $$");
    EXPECT_EQ(killed.status, 128 + 15);

    // More than a pipe's buffer on both streams must not dead-lock.
    auto big = kiv::shell::run("head -c 200000 /dev/zero; head -c 200000 /dev/zero >&2");
    EXPECT_EQ(big.out.size(), 200000u);
    EXPECT_EQ(big.err.size(), 200000u);
}

TEST(BoxPaths, MappedUnderRoot) {
    struct Case {
        const char* root;
        const char* in;
        const char* out;
    } cases[] = {
        {nullptr, "/etc/enigma2/settings", "/etc/enigma2/settings"},
        {"/tmp/r", "/etc/enigma2/settings", "/tmp/r/etc/enigma2/settings"},
        {"/tmp/r///", "/proc/mounts", "/tmp/r/proc/mounts"},
        {"/tmp/r", "relative/x", "relative/x"},
    };
    for (const auto& c : cases) {
        if (c.root)
            setenv("KIV_ROOT", c.root, 1);
        else
            unsetenv("KIV_ROOT");
        EXPECT_EQ(kiv::paths::box(c.in), c.out) << (c.root ? c.root : "(unset)");
    }
    unsetenv("KIV_ROOT");
}

TEST(Endpoints, FromTheEnvironmentOrTheDefault) {
    struct Case {
        const char* setting;
        const char* out;
    } cases[] = {
        {nullptr, "https://api.example.org"},
        {"", "https://api.example.org"},  // set but empty counts as unset
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080//", "http://127.0.0.1:8080"},  // the callers add "/path"
    };
    for (const auto& c : cases) {
        if (c.setting)
            setenv("KIV_TEST_SERVER", c.setting, 1);
        else
            unsetenv("KIV_TEST_SERVER");
        EXPECT_EQ(kiv::paths::endpoint("KIV_TEST_SERVER", "https://api.example.org/"), c.out)
            << (c.setting ? c.setting : "(unset)");
    }
    unsetenv("KIV_TEST_SERVER");
}

}  // namespace
