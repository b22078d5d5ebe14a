// Runs a program by its argument list, without a shell, found through PATH, with a time limit
// and a way for another thread to stop it. The movie-information overlay's stream probe runs so.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace kiv::player {

struct ProgramRun {
    enum Outcome { Exited, NotFound, CannotStart, TimedOut, Stopped } outcome = CannotStart;
    int status = -1;       // exit code when Exited (128 + signal when a signal ended it)
    std::string out, err;  // what it printed
    std::string reason;    // why it did not run to its end
    bool ok() const { return outcome == Exited && status == 0; }
};

// Runs argv[0] (searched in PATH) with argv; standard input is /dev/null. The child runs in a
// process group of its own; when `limit` passes or `stop` turns true the group is killed.
ProgramRun run_program(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                       const std::atomic<bool>* stop = nullptr);

}  // namespace kiv::player
