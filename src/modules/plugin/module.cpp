// Module `plugin`: the control panel's entry point. Loading binds the host's core facilities, the
// constants, the four functions through which the host reaches the panel, and the screen class
// `tManager` with its skin for the desktop's width. Nothing outside the host's core is needed to
// load: the receiver's loader deletes a plugin folder whose compiled entry fails to import.
#include "core/panel/rows.h"
#include "core/panel/rules.h"
#include "plugin.h"

namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace panel = kiv::panel;
namespace pm = kiv::panel_module;
using pm::name;

// The module's import lines: the host's core only. The screens and functions of other plugins
// and of optional host modules that the rows open are looked up when a row is chosen (outside.cpp).
void bind_names(py::module_& m) {
    // the package's translation function; an image whose package lacks it gets the host's
    py::module_ package = py::module_::import(host::package_of(m).c_str());
    // Bound under the name "_" because say_not_installed and the row builders fetch it with
    // name("_") each time they need it.
    m.attr("_") = py::hasattr(package, "_") ? package.attr("_") : host::builtin_translator();
    // From here on each host name becomes a global of this module, and the other files read it
    // back by string with name(), for example MessageBox in dispatch.cpp and config in
    // removal.cpp. Dropping a name from these lists still compiles and shows up only as a
    // NameError when the code that wants it runs.
    host::bind_from(m, "re", {"sub"});
    host::bind_from(m, "os", {"listdir"});
    host::bind_from(m, "os.path", {"join", "dirname", "exists"});
    host::bind_from(m, "sys", {"modules"});
    host::bind_from(m, "shutil", {"rmtree"});
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.About", {"about"});
    host::bind_from(m, "Components.SystemInfo", {"SystemInfo"});
    host::bind_from(m, "os", {"popen", "statvfs", "path"});
    host::bind_from(m, "Components.Button", {"Button"});
    host::bind_from(m, "Components.Pixmap", {"Pixmap"});
    host::bind_from(m, "Tools.LoadPixmap", {"LoadPixmap"});
    host::bind_from(m, "Components.Sources.List", {"List"});
    host::bind_from(m, "Screens.MessageBox", {"MessageBox"});
    host::bind_from(m, "Components.ActionMap", {"ActionMap"});
    host::bind_from(m, "Plugins.Plugin", {"PluginDescriptor"});
    host::bind_from(m, "Screens.ParentalControlSetup", {"ProtectedScreen"});
    // resolveFilename and SCOPE_PLUGINS are used while the module is still loading, to find the
    // skin file, as well as later by the rows.
    host::bind_from(m, "Tools.Directories", {"fileExists", "resolveFilename", "SCOPE_PLUGINS"});
    host::bind_from(m, "enigma", {"getDesktop"});
    host::bind_from(m, "Components.config", {"config"});
}

// ---------------------------------------------------------------- module functions

void open_panel(py::object session, py::kwargs) { session.attr("open")(name("tManager")); }

// The host asks with the id of the menu it is building and gets a list back: one entry for the
// main menu, an empty list for others. The tuple's order is fixed by the host: title, function to
// call, entry id, weight.
py::list menu_panel(py::object menuid, py::kwargs) {
    py::list entries;
    // The type is tested first because bytes_of takes str() of whatever it gets, so a non-string
    // id could otherwise be turned into matching text.
    if (py::isinstance<py::str>(menuid) && pm::bytes_of(menuid) == panel::kMainMenu)
        entries.append(py::make_tuple(pm::tr("tManager"), name("main"), py::str(panel::kEntryId), panel::kEntryWeight));
    return entries;
}

// The descriptor registers menuPanel, not the screen. Control then runs from the host to
// menuPanel, from the chosen entry to main, and from there to session.open with tManager. The
// names are looked up when this is called, by which time body has defined them.
py::list plugins(py::kwargs) {
    py::object descriptor = name("PluginDescriptor");
    py::list out;
    out.append(descriptor(py::arg("name") = pm::tr("tManager"),
                          py::arg("description") = pm::tr("Be good manager of your STB"),
                          py::arg("where") = descriptor.attr("WHERE_MENU"), py::arg("fnc") = name("menuPanel")));
    return out;
}

// Turns a function that takes an id into one that takes only self, which is how Python calls the
// category methods. builder<build_category, kCam> called on a screen runs build_category(self,
// "ID_cam").
template <void (*F)(py::object, std::string_view), const char* Id>
void builder(py::object self) {
    F(self, Id);
}

// Named arrays are needed because a string literal cannot be a template argument. Each text is
// also the id that build_category compares and looks up in its table, so it must match the name of
// the method it is bound to below.
constexpr char kCam[] = "ID_cam", kSoftware[] = "ID_software", kPlugins[] = "ID_plugins", kOsd[] = "ID_osdgui",
               kKeyboard[] = "ID_keyboard", kNetwork[] = "ID_network", kDevices[] = "ID_devicemanager",
               kScripts[] = "ID_scripts";

void body(py::module_& m) {
    // Set before anything that can fail, so that messages logged during the rest of the loading
    // already carry this name.
    host::set_log_name([] { return std::string("tManager"); });
    m.attr("version") = py::str(panel::kVersion);
    // Must come before the first use of name() below: getDesktop, Screen, ProtectedScreen and the
    // path functions are read from the globals it fills.
    bind_names(m);
    // console() reads this global each time a script row is chosen, so the path is not fixed when
    // the module loads.
    m.attr("netinfo_script") = py::str(panel::kNetinfoScript);

    // A plain class without bases that holds the colour codes as attributes. YELLOW is the same
    // constant that title_of puts before heading and softcam rows.
    host::ClassBuilder colours(m, "bcolors", py::tuple());
    colours.attr("YELLOW", py::str(panel::kYellow))
        .attr("BLUE", py::str(panel::kBlue))
        .attr("WHITE", py::str(panel::kWhite));

    // The names given here are also looked up from C++: plugins() asks for menuPanel and
    // menu_panel() for main, so renaming one means changing both places.
    m.def("Check_Softcam", host::module_call(&pm::check_softcam));
    m.def("main", host::module_call(host::boundary("tManager.main", &open_panel)), py::arg("session"));
    m.def("menuPanel", host::module_call(&menu_panel), py::arg("menuid"));
    m.def("Plugins", host::module_call(&plugins));

    // Taken once, from the first desktop, when the module loads. The same width goes into sz_w and
    // chooses the skin file, so the two always agree; a resolution changed later is not followed
    // until the module is loaded again.
    const long width = name("getDesktop")(0).attr("size")().attr("width")().cast<long>();
    // Screen stands first in the bases, so its methods win over those of ProtectedScreen where
    // both define one.
    host::ClassBuilder c(m, "tManager", {name("Screen"), name("ProtectedScreen")});
    c.attr("sz_w", py::int_(width));
    py::object plugin_folder = name("resolveFilename")(name("SCOPE_PLUGINS"));
    // skin_file_for gives a path below the plugins folder, which join turns into a full one.
    c.skin_file(host::fs_bytes(name("join")(plugin_folder, py::str(panel::skin_file_for(width)))));
    // The names in this chain are called by string from the other files: key_ok calls keyRight,
    // expand calls ID_osdgui or ID_plugins and then getSkinList or getPluginList, and make_row
    // calls buildListEntry. A changed name compiles and fails only at the key press. The defaults
    // matter too: backupDone gets None and startRestore gets False when a screen closes without a
    // value, so neither a success message nor a restore follows from an empty answer.
    c.def("__init__", &pm::construct, py::arg("session"), py::arg("args") = 0)
        .def("isProtected", &pm::is_protected)
        .def("getCurrentEntry", &pm::get_current_entry)
        .handler("selChanged", &pm::sel_changed)
        .handler("selExtraChanged", &pm::sel_extra_changed)
        .handler("keyLeft", &pm::key_left)
        .handler("keyRight", &pm::key_right)
        .handler("keyUp", &pm::key_up)
        .handler("keyDown", &pm::key_down)
        .handler("keyPageUp", &pm::key_page_up)
        .handler("keyPageDown", &pm::key_page_down)
        .handler("keyTop", &pm::key_top)
        .handler("keyBottom", &pm::key_bottom)
        .handler("exit", &pm::exit_panel)
        .def("buildListEntry", &pm::build_list_entry, py::arg("title"), py::arg("description"), py::arg("se"),
             py::arg("image"))
        .def("tManagerMainMenu", &pm::main_menu)
        .def("ID_cam", &builder<pm::build_category, kCam>)
        .def("ID_software", &builder<pm::build_category, kSoftware>)
        .def("ID_plugins", &builder<pm::build_category, kPlugins>)
        .def("ID_osdgui", &builder<pm::build_category, kOsd>)
        .def("ID_keyboard", &builder<pm::build_category, kKeyboard>)
        .def("ID_network", &builder<pm::build_category, kNetwork>)
        .def("ID_devicemanager", &builder<pm::build_category, kDevices>)
        .def("ID_scripts", &builder<pm::build_category, kScripts>)
        .handler("keyOk", &pm::key_ok)
        // a softcam screen that closes with a value must not fail in its callback
        .handler("CCcamInfoCallback", &pm::cccam_info_callback)
        .def("getCurrentSoftcam", &pm::get_current_softcam)
        .def("checkDevices", &pm::check_devices)
        .def("openSetup", &pm::open_setup, py::arg("dialog"))
        .handler("menuClosed", &pm::menu_closed)
        .handler("backupDone", &pm::backup_done, py::arg("retval") = py::none())
        .handler("startRestore", &pm::start_restore, py::arg("ret") = false)
        .def("getSkinList", [](py::object self) { pm::append_removable_rows(self, panel::Kind::skin); })
        .def("getPluginList", [](py::object self) { pm::append_removable_rows(self, panel::Kind::plugin); })
        .handler("removeSkin", [](py::object self, py::object answer) { pm::remove(self, answer, panel::Kind::skin); },
                 py::arg("answer"))
        .handler("removePlugin",
                 [](py::object self, py::object answer) { pm::remove(self, answer, panel::Kind::plugin); },
                 py::arg("answer"))
        .handler("about", &pm::about);
}

}  // namespace

KIV_MODULE(body)
