// tarne2swap: the swap-file manager `Swap` and the command console `TarneConsole` it runs its
// shell line in, with the console's two settings.
#pragma once

#include "pyhost/pyhost.h"

namespace kiv::tarne2swap {
namespace py = pybind11;

// Through the control-panel package's translation function.
py::str tr(const char* text);

// The storage places found in the mount table as (place, label) pairs, or None.
py::object check_dev();

void add_swap(py::module_& m);
void add_console(py::module_& m);

}  // namespace kiv::tarne2swap
