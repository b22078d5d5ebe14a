#include <gtest/gtest.h>

#include <cstdlib>

#include "core/paths.h"
#include "core/shell.h"

namespace {

TEST(ShellQuote, SurvivesTheShell) {
    // Each word must come back from the shell unchanged, whatever it holds.
    const char* words[] = {"plain", "with blank", "it's", "$(reboot)", "`id`", "a\"b", "",
                           "-rf", "new\nline", "*", "\\"};
    for (const char* w : words) {
        auto r = kiv::shell::run("printf %s " + kiv::shell::quote(w));
        EXPECT_EQ(r.status, 0) << w;
        EXPECT_EQ(r.out, w);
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
