#pragma once
#include <string>
#include <string_view>

#include "core/process.h"

namespace kiv::shell {

// Quotes one word for /bin/sh: every file name that goes into a shell line passes here.
std::string quote(std::string_view word);

// A line for a console or the host's process runner, whose children keep a pipe for standard
// input that nothing writes to: its commands read /dev/null instead, so a tool that would ask
// (unzip on a full disk, 7za for a password) ends with an error rather than wait for ever.
std::string without_input(std::string_view line);

// A line for the host's process runner, which takes strict UTF-8 only (the receiver refuses any
// other line in the screen that runs it): a line that is not, with a name's bytes put in as they
// are, runs as `eval` of itself quoted, so the shell gets every byte unchanged.
std::string host_line(std::string_view line);

struct Result {
    int status = -1;       // exit code, 128 + signal when killed, -1 when the shell could not start
    std::string out;       // raw standard output
    std::string err;       // raw standard error
    std::string failure;   // why the line could not run at all ("" when it ran)
    bool started() const { return failure.empty(); }
};

// Runs `/bin/sh -c line` with the caller's environment and collects both streams. A line that
// cannot start (too long for the kernel, no shell) comes back with status -1 and a reason.
// A package manager's line is run with AtExit::Finish: the interpreter's exit leaves it running.
Result run(const std::string& line, kiv::process::AtExit at_exit = kiv::process::AtExit::Stop);

}  // namespace kiv::shell
