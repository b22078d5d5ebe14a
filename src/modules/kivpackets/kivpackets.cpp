// KIVpackets: the packages named in the control panel's list file, each installed through opkg
// in the host's console after a yes/no question.
#include <string>

#include "core/files.h"
#include "core/panel_tools/packets.h"
#include "pyhost/pyhost.h"

namespace kiv::kivpackets {
namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace packets = kiv::panel_tools::packets;
using host::entry;
// The class name here has to stay equal to the one given to ClassBuilder in body(), because
// construct() uses it to find the double-underscore handler __listMissing.
constexpr host::Private own{"KIVpackets"};

constexpr const char* kListFile = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/kivpackets.txt";

// The widget name "Lista" is also the key under which construct() puts the menu list and go()
// reads it, so a rename has to touch all three places.
constexpr const char* kSkin =
    "<screen position=\"center,center\" size=\"800,500\" title=\"Install some of most used extensions\">\n"
    "  <widget name=\"Lista\" position=\"10,10\" size=\"420,380\" scrollbarMode=\"showOnDemand\" />\n"
    "</screen>";

py::str tr(const py::object& text) { return py::str(host::builtin_translator()(text)); }
py::str tr(const char* text) { return tr(py::str(text)); }

void show_error(const py::object& self, const py::object& text) {
    py::object message_box = host::global("MessageBox");
    self.attr("session").attr("open")(message_box, text, message_box.attr("TYPE_ERROR"));
}

void construct(py::object self, py::object session, py::object /*args*/) {
    self.attr("session") = session;
    // Each row is a pair that go() reads by position: index 0 is the translated name shown in the
    // list, index 1 the package text that ends up in the install line.
    py::list rows;
    const std::string path = host::box(kListFile);
    bool readable = true;
    try {
        for (const auto& row : packets::parse(kiv::files::read_file(path)))
            rows.append(py::make_tuple(tr(host::decode_utf8(row.name)), host::decode_utf8(row.package)));
    } catch (const std::exception& e) {
        // The screen still opens, empty, and says so once it is up.
        host::log_error("KIVpackets", std::string("cannot read the package list ") + path + ": " + e.what());
        readable = false;
    }
    // The base initialiser has to run before the lines below it, since it creates the
    // onFirstExecBegin list and prepares the screen to take widgets.
    host::global("Screen").attr("__init__")(self, session);
    // The handler is queued, not called, because this screen is not yet running while it is being
    // constructed and a message box must lie over it.
    if (!readable) self.attr("onFirstExecBegin").attr("append")(self.attr(own("__listMissing")));
    host::put(self, {{"Lista", host::global("MenuList")(rows)}});
    // The right-hand names are looked up as methods of the screen, so they must match the handlers
    // registered in body().
    host::actions(self, "myActionMap", host::ActionMap, {"SetupActions"}, {{"ok", "go"}, {"cancel", "cancel"}}, -1);
}

void list_missing(py::object self) { show_error(self, tr("The package list cannot be read.")); }

void go(py::object self) {
    py::object current = entry(self, "Lista").attr("l").attr("getCurrentSelection")();
    if (current.is_none()) return;  // an empty list has no row
    py::tuple row = current;
    // The choice is kept on the screen because the callback askForInstall receives only the
    // answer; it reads the name and the package back from these two attributes.
    self.attr("pluginName") = row[0];
    self.attr("returnValue") = row[1];
    const std::string name = py::str(row[0]);
    if (packets::is_separator(name)) return;
    host::guarded("KIVpackets.go", [&] {
        if (packets::is_blank(name)) return;
        // The package text is tested before the question is put, so a row that cannot be installed
        // gives an error with its text and never a yes/no box.
        if (!packets::package_words(std::string(py::str(row[1])))) {
            show_error(self, tr("This is not a package name:") + py::str("\n") + py::str(row[1]));
            return;
        }
        py::object message_box = host::global("MessageBox");
        // The call returns the new dialog at once, which lets the title be set below; the answer
        // arrives later in ask_for_install().
        py::object box = self.attr("session").attr("openWithCallback")(
            self.attr("askForInstall"), message_box,
            tr("After installation restart your box to take effect.\nE2 can restart your box automatically. It is normal!"),
            message_box.attr("TYPE_YESNO"));
        box.attr("setTitle")(tr(py::str("Download and install ") + py::str(row[0]) + py::str("?")));
    });
}

void ask_for_install(py::object self, py::object answer) {
    // Only the Python object True goes on to install. False, None or some other truthy value such
    // as 1 ends here.
    if (answer.ptr() != Py_True) return;
    const auto words = packets::package_words(std::string(py::str(self.attr("returnValue"))));
    if (!words) return;  // refused before the question was asked
    // The list holds two shell entries: the first only prints the waiting text, the second is the
    // install line. Translated texts are quoted, so an apostrophe in a translation stays text and
    // does not end the shell word.
    py::list lines;
    // no line may wait for a keyboard
    lines.append(py::str(kiv::shell::without_input("echo " + kiv::shell::quote(std::string(tr("Please wait"))) +
                                                   "\n echo " + kiv::shell::quote(std::string(tr("Installing... "))) +
                                                   "\n echo \n")));
    lines.append(py::str(kiv::shell::without_input(packets::install_line(*words))));
    self.attr("session").attr("open")(host::global("Console"), tr(self.attr("pluginName")), lines);
}

void cancel(py::object self) { self.attr("close")(py::none()); }

// The Python names are bound into the module first: Screen is needed at once as the base class,
// and the others are looked up through host::global when the methods run.
void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Screens.MessageBox", {"MessageBox"});
    host::bind_console(m);
    host::bind_from(m, "Components.ActionMap", {"ActionMap"});
    host::bind_from(m, "Components.MenuList", {"MenuList"});

    host::ClassBuilder c(m, "KIVpackets", {host::global("Screen")});
    c.skin(kSkin);
    c.def("__init__", &construct, py::arg("session"), py::arg("args") = 0)
        .handler("go", &go)
        .handler("askForInstall", &ask_for_install, py::arg("answer"))
        .handler("cancel", &cancel)
        .handler("__listMissing", &list_missing);
}

}  // namespace
}  // namespace kiv::kivpackets

KIV_MODULE(kiv::kivpackets::body)
