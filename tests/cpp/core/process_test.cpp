#include "core/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace player = kiv::process;
using namespace std::chrono_literals;

TEST(RunProgram, OutputStatusAndMissingPrograms) {
    auto r = player::run_program({"sh", "-c", "echo out; echo err >&2; exit 3"}, 5s);
    EXPECT_EQ(r.outcome, player::ProgramRun::Exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.ok());
    // the argument is one word, whatever it holds
    auto echo = player::run_program({"printf", "%s", "a b;$(id)"}, 5s);
    EXPECT_TRUE(echo.ok());
    EXPECT_EQ(echo.out, "a b;$(id)");
    // qemu-user runs a spawned child as a fork of its own, whose failed exec is no spawn error
    if (!std::getenv("KIV_TEST_EMULATOR"))
        EXPECT_EQ(player::run_program({"no-such-program-kiv"}, 5s).outcome, player::ProgramRun::NotFound);
}

TEST(RunProgram, TimeLimitAndStopEndTheChildAndItsGroup) {
    const auto start = std::chrono::steady_clock::now();
    auto r = player::run_program({"sh", "-c", "sleep 30 & sleep 30"}, 200ms);
    EXPECT_EQ(r.outcome, player::ProgramRun::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // the limit ended them, not the sleeps

    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        stop = true;
    });
    auto s = player::run_program({"sleep", "30"}, 20s, &stop);
    stopper.join();
    EXPECT_EQ(s.outcome, player::ProgramRun::Stopped);
}

// stop_all() has no way back: it runs in a child process of the test.
TEST(RunProgramDeathTest, StopAllEndsTheRunningChildAndEveryLaterOne) {
    const std::string fifo = ::testing::TempDir() + "kiv-stop-all-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            player::ProgramRun running;
            // no limit and no stop flag of its own
            std::thread runner([&] {
                running = player::run_program({"sh", "-c", "echo > \"$0\"; exec sleep 300", fifo}, player::kNoLimit);
            });
            std::ifstream(fifo).get();  // the child is inside its wait
            player::stop_all();
            runner.join();
            const auto later = player::run_program({"sleep", "300"}, player::kNoLimit);
            const bool both = running.outcome == player::ProgramRun::Stopped && later.outcome == player::ProgramRun::Stopped;
            std::exit(both ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unlink(fifo.c_str());
}

// A package manager's run is not killed by the exit: it goes on after the process has gone, its
// writes to the output nobody reads any more fail instead of ending it, and it ends on its own.
// A run of the kind that is stopped at exit, started beside it, is killed as before.
namespace {

// In the test's child process: the run to finish is inside its loop, a run to stop sleeps, and the
// exit begins.
[[noreturn]] void exit_beside_a_run_to_finish(const std::string& ready, const std::string& pid_file,
                                             const std::string& done) {
    // writes until its reader is gone (a full pipe waits for that), then says it is done
    const std::string finishing =
        "echo $$ > \"$1\"; echo > \"$0\"; while echo output; do :; done; echo done > \"$2\"";
    player::ProgramRun left, stopped;
    std::thread runner([&] {
        left = player::run_program({"sh", "-c", finishing, ready, pid_file, done}, player::kNoLimit, nullptr,
                                   player::AtExit::Finish);
    });
    std::ifstream(ready).get();
    std::thread other([&] { stopped = player::run_program({"sleep", "300"}, player::kNoLimit); });
    player::stop_all();
    runner.join();
    other.join();
    const auto later = player::run_program({"true"}, player::kNoLimit, nullptr, player::AtExit::Finish);
    const bool as_meant = left.outcome == player::ProgramRun::Stopped && stopped.outcome == player::ProgramRun::Stopped &&
                          later.outcome == player::ProgramRun::Stopped;
    std::exit(as_meant ? 0 : 1);
}

// Whether the process is alive: dead is gone, or a zombie until someone reaps it.
bool alive(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    return line.substr(line.rfind(')') + 2, 1) != "Z";
}

}  // namespace

TEST(RunProgramDeathTest, ARunToFinishOutlivesTheExitAndEndsOnItsOwn) {
    const std::string dir = ::testing::TempDir() + "kiv-finish-" + std::to_string(getpid());
    const std::string ready = dir + ".ready", pid_file = dir + ".pid", done = dir + ".done";
    ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
    EXPECT_EXIT(exit_beside_a_run_to_finish(ready, pid_file, done), ::testing::ExitedWithCode(0), "");
    std::string pid;
    std::getline(std::ifstream(pid_file), pid);
    ASSERT_FALSE(pid.empty());
    for (int i = 0; i < 6000 && alive(pid); ++i) std::this_thread::sleep_for(10ms);
    std::string said;
    std::getline(std::ifstream(done), said);
    EXPECT_EQ(said, "done");
    for (const std::string& f : {ready, pid_file, done}) unlink(f.c_str());
}

// A process that exits with a child still running (a host that never finalizes its interpreter)
// kills the child's group on its way out.
TEST(RunProgramDeathTest, TheProcessExitEndsARunningChild) {
    const std::string dir = ::testing::TempDir() + "kiv-exit-" + std::to_string(getpid());
    const std::string fifo = dir + ".fifo", pid_file = dir + ".pid";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            std::thread([&] {
                player::run_program({"sh", "-c", "echo $$ > \"$0\"; exec sleep 300", fifo}, player::kNoLimit);
            }).detach();
            std::string pid;
            std::getline(std::ifstream(fifo), pid);
            std::ofstream(pid_file) << pid;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string pid;
    std::getline(std::ifstream(pid_file), pid);
    ASSERT_FALSE(pid.empty());
    for (int i = 0; i < 6000 && alive(pid); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(alive(pid));
    unlink(fifo.c_str());
    unlink(pid_file.c_str());
}
