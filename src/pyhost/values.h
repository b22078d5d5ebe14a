// Host values taken apart as Python code would do it, failing with the exception and words the
// statement itself would raise: for modules whose methods stand in for Python lines.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kiv::host {
namespace py = pybind11;

// Raises the Python exception `type` with `message`.
[[noreturn]] void raise(PyObject* type, const std::string& message);

// A str as bytes, surrogate escapes kept (as fs_bytes). Only a str is text: anything else raises
// the TypeError that joining it to a text would.
std::string str_bytes(const py::handle& value);

// `a, b, ... = value` for `count` names, with the statement's ValueError when the counts differ.
std::vector<py::object> unpack(const py::handle& value, std::size_t count);

}  // namespace kiv::host
