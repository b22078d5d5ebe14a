// camcycle: the softcam restart scheduler. One screen keeps one line in the root crontab that
// runs the control panel's camcycle.sh daily or weekly; two choice dialogs ask how often and on
// which day, and a row list of its own draws the screen's one row.
#pragma once

#include "pyhost/pyhost.h"

namespace kiv::camcycle {
namespace py = pybind11;
namespace host = kiv::host;
using host::ClassBuilder;

// The image's default skin; its folder is compared (mapped under KIV_ROOT) with the active one.
inline constexpr const char* kCorvel = "/usr/share/enigma2/Corvel/";

// Text through the control-panel package's translation function.
py::str tr(const char* text);
// The active skin is Corvel: the active skin's folder is exactly the Corvel folder.
bool corvel_active();

void add_scheduler(py::module_& m);
void add_choice_dialogs(py::module_& m);
void add_rows(py::module_& m);

}  // namespace kiv::camcycle
