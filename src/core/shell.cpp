/*
 * Builds lines for /bin/sh and runs them through kiv::process, turning the outcome of that run
 * into a Result.
 */
#include "core/shell.h"

#include "common/shell.h"  // the one quoting function, shared with the native programs
#include "core/process.h"
#include "core/text.h"

namespace kiv::shell {

std::string quote(std::string_view word) { return kivnative::quote(word); }

// exec without a command redirects the shell itself, so the commands after it on the line inherit
// /dev/null.
std::string without_input(std::string_view line) { return "exec </dev/null; " + std::string(line); }

std::string host_line(std::string_view line) {
    if (kiv::text::is_valid_utf8(line)) return std::string(line);
    return "eval " + quote(line);
}

Result run(const std::string& line, kiv::process::AtExit at_exit) {
    const kiv::process::ProgramRun p =
        kiv::process::run_program({"/bin/sh", "-c", line}, kiv::process::kNoLimit, nullptr, at_exit);
    Result r;
    r.out = p.out;
    r.err = p.err;
    // Unless the outcome is Exited, status keeps its -1 and failure must get some text, since
    // started() looks at failure alone.
    if (p.outcome == kiv::process::ProgramRun::Exited)
        r.status = p.status;
    else
        r.failure = p.reason.empty() ? std::string("cannot start /bin/sh") : p.reason;
    return r;
}

}  // namespace kiv::shell
