// tarne2swap: the control panel's swap-file manager and the console it runs its shell line in.
#include <string>

#include "core/files.h"
#include "core/panel_tools/swap.h"
#include "tarne2swap.h"

namespace kiv::tarne2swap {
namespace host = kiv::host;
namespace swap = kiv::panel_tools::swap;

py::str tr(const char* text) { return host::tr(host::global("_"), text); }

// Gives a list of (value, label) pairs, or None both when no place is offered and when the read
// fails, so a caller never gets an empty list.
py::object check_dev() {
    try {
        const auto places = swap::offered_places(kiv::files::read_file(host::box("/proc/mounts")));
        if (places.empty()) return py::none();
        py::list out;
        for (const auto& p : places) out.append(py::make_tuple(p.value, p.label));
        return out;
    } catch (...) {  // an unreadable table offers no place
        return py::none();
    }
}

namespace {

// The first of each pair is the delay in seconds as a string. run_finished in console.cpp turns
// the chosen value into an integer, so "10" becomes 10, and a key that is no whole number would
// raise there.
py::object console_delays() {
    py::list choices;
    choices.append(py::make_tuple("0", tr("No Delay")));
    choices.append(py::make_tuple("1", py::str("1 ") + tr("second")));
    for (const char* n : {"2", "3", "4", "5", "10"})
        choices.append(py::make_tuple(n, py::str(std::string(n) + " ") + tr("seconds")));
    return choices;
}

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Screens.MessageBox", {"MessageBox"});
    host::bind_from(m, "Components.ActionMap", {"ActionMap"});
    host::bind_from(m, "Components.ConfigList", {"ConfigListScreen"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.ScrollLabel", {"ScrollLabel"});
    host::bind_from(m, "Components.config",
                    {"configfile", "ConfigYesNo", "ConfigSelection", "NoSave", "getConfigListEntry"});
    host::bind_from(m, "enigma", {"eTimer", "eConsoleAppContainer"});
    // Must come before console_delays runs below: its tr calls look up "_" among the module's
    // globals.
    host::bind_from(m, py::module_::import(host::package_of(m).c_str()), {"_"});

    // The console's settings live only in this process: nothing offers them for editing.
    m.attr("autocloseconsole") = host::global("ConfigYesNo")(py::arg("default") = true);
    m.attr("autocloseconsoledelay") =
        host::global("ConfigSelection")(py::arg("choices") = console_delays(), py::arg("default") = "10");

    m.def("checkDev", host::module_call(&check_dev));
    add_swap(m);
    // The console class takes its base, Screen, from the module's globals when it is built, so the
    // binds above have to run first.
    add_console(m);
}

}  // namespace
}  // namespace kiv::tarne2swap

KIV_MODULE(kiv::tarne2swap::body)
