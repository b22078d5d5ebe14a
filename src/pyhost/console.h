// The host's Console screen for the lines a module runs. What the user sees stays the host's own
// screen (its skin, its keys); only the tools' output takes a safe way to it. The receiver
// family's Console decodes each read of the pipe (up to 2047 bytes) strictly: a name that is not
// UTF-8, or a character whose bytes fall into two reads, raises inside the host's C++ callback,
// the crash screen. This one decodes incrementally, with U+FFFD for what is no UTF-8.
//
//     host::bind_console(m);      // m.Console, opened as the host's: session.open(Console, ...)
//
// Its lines themselves must be valid UTF-8 (the host refuses any other): names go through
// host::quote.
#pragma once

#include <pybind11/pybind11.h>

namespace kiv::host {
namespace py = pybind11;

// Defines `Console` in `m` as a subclass of `base`, the host's Console, and gives it.
py::object bind_console(py::module_& m, const py::object& base);
// The same over Screens.Console.Console (ImportError as bind_from when the host lacks it).
py::object bind_console(py::module_& m);

}  // namespace kiv::host
