// Runs a program by its argument list, without a shell, found through PATH, with an optional
// time limit and a way for another thread to stop it. The one place where children are started
// and their output collected (shell lines run through it as /bin/sh -c).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace kiv::process {

struct ProgramRun {
    enum Outcome { Exited, NotFound, CannotStart, TimedOut, Stopped } outcome = CannotStart;
    int status = -1;       // exit code when Exited (128 + signal when a signal ended it)
    std::string out, err;  // what it printed
    std::string reason;    // why it did not run to its end
    bool ok() const { return outcome == Exited && status == 0; }
};

// No time limit.
constexpr std::chrono::milliseconds kNoLimit{0};

// Runs argv[0] (searched in PATH) with argv; standard input is /dev/null. The child runs in a
// process group of its own; when `limit` (unless kNoLimit) passes, `stop` turns true or
// stop_all() is called, the group is killed.
ProgramRun run_program(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                       const std::atomic<bool>* stop = nullptr);

// For the interpreter's exit: every run ends now (Stopped, its group killed) and every later one
// as soon as it has started; a child that does not die at once is left for the system to reap.
// There is no way back. A process that exits without this still kills the groups running then.
void stop_all();

}  // namespace kiv::process
