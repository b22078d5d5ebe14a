// Shell command lines. Every file name that goes into a line passes through `quote`.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "core/shell.h"

namespace kiv::host {
namespace py = pybind11;

using kiv::shell::quote;

struct CommandResult {
    int status;           // exit code; -1 when the line could not start
    py::str out;          // standard output, UTF-8 with replacement characters
    py::str err;          // standard error, likewise
    std::string failure;  // why the line could not start ("" when it ran)
    bool started() const { return failure.empty(); }
};

// Runs `/bin/sh -c line` with the GIL released.
CommandResult run(const std::string& line);

}  // namespace kiv::host
