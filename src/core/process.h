// Runs a program by its argument list, without a shell, found through PATH, with an optional
// time limit and a way for another thread to stop it. The one place where children are started
// and their output collected (shell lines run through it as /bin/sh -c).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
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

// What the interpreter's exit does to a run that is still going.
enum class AtExit {
    Stop,    // its group is killed
    Finish,  // a package manager's run: killed half-way it can leave the package database
             // half-written, so it is left to end on its own (and a write to the output nobody
             // reads any more fails instead of killing it)
};

// Whether what a program printed so far is all the caller wants of it.
using Enough = std::function<bool(std::string_view out)>;

// Runs argv[0] (searched in PATH) with argv; standard input is /dev/null. The child runs in a
// process group of its own; when `limit` (unless kNoLimit) passes, `stop` turns true or `enough`
// says so of its output, the group is killed (outcome Stopped, with the output read until then);
// stop_all() kills it too unless it is to finish (a missing program is then status 127).
ProgramRun run_program(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                       const std::atomic<bool>* stop = nullptr, AtExit at_exit = AtExit::Stop,
                       const Enough& enough = {});

// For the interpreter's exit: every run ends now (Stopped, its group killed; a run to finish is
// no longer waited for) and every later one before it starts; a child that does not die at once
// is left for the system to reap. There is no way back. A process that exits without this still
// kills the groups running then, apart from the runs to finish.
void stop_all();

}  // namespace kiv::process
