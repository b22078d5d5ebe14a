#pragma once
#include <string>
#include <string_view>

namespace kiv::shell {

// Quotes one word for /bin/sh: every file name that goes into a shell line passes here.
std::string quote(std::string_view word);

struct Result {
    int status = -1;   // exit code, 128 + signal when killed, -1 when the shell could not start
    std::string out;   // raw standard output
    std::string err;   // raw standard error
};

// Runs `/bin/sh -c line` with the caller's environment and collects both streams.
Result run(const std::string& line);

}  // namespace kiv::shell
