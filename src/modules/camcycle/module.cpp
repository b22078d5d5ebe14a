// camcycle: the module's imports and its classes, in the order the host sees them defined.
#include "camcycle.h"

namespace kiv::camcycle {

py::str tr(const char* text) { return host::tr(host::global("_"), text); }

bool corvel_active() {
    py::object active = host::global("resolveFilename")(host::global("SCOPE_ACTIVE_SKIN"));
    return py::isinstance<py::str>(active) && active.equal(host::fs_str(host::box(kCorvel)));
}

namespace {

void body(py::module_& m) {
    m.attr("Corvel") = kCorvel;
    host::bind_from(m, host::package_of(m).c_str(), {"_"});
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.ActionMap", {"ActionMap"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.Sources.StaticText", {"StaticText"});
    host::bind_from(m, "Components.Pixmap", {"Pixmap"});
    host::bind_from(m, "Components.Button", {"Button"});
    host::bind_from(m, "Components.MenuList", {"MenuList"});
    host::bind_from(m, "Components.Sources.List", {"List"});
    host::bind_from(m, "Screens.MessageBox", {"MessageBox"});
    host::bind_from(m, "Components.config", {"ConfigClock"});
    host::bind_from(m, "Tools.LoadPixmap", {"LoadPixmap"});
    host::bind_from(m, "Tools.Directories", {"fileExists", "resolveFilename", "SCOPE_ACTIVE_SKIN"});
    host::bind_from(m, "Components.MultiContent", {"MultiContentEntryText", "MultiContentEntryPixmapAlphaTest"});
    host::bind_from(m, "Components.GUIComponent", {"GUIComponent"});
    host::bind_from(m, "Components.HTMLComponent", {"HTMLComponent"});
    host::bind_from(m, host::import_relative(m, ".clockentry"), {"JBClockentry"});
    host::bind_all(m, py::module_::import("Components.ConfigList"));
    host::bind_all(m, py::module_::import("Components.PluginList"));
    // The native list names live in enigma; the host's ConfigList and PluginList import only
    // some of them (PluginList has no loadPNG), so they are taken from where they live.
    host::bind_from(m, "enigma", {"eListbox", "eListboxPythonMultiContent", "gFont", "loadPNG"});
    m.attr("est") = false;

    add_scheduler(m);
    add_choice_dialogs(m);
    add_rows(m);
}

}  // namespace
}  // namespace kiv::camcycle

KIV_MODULE(kiv::camcycle::body)
