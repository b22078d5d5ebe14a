// KIVcamdInstall: leads to the softcam downloads of the host's package browser, installing the
// softcam feed first when it is missing. Never shown itself: it opens the host's screens and
// lives on through their callbacks.
#include "pyhost/pyhost.h"

namespace kiv::kivcamdinstall {
namespace {
namespace py = pybind11;
namespace host = kiv::host;

constexpr const char* kFeedConfig = "/etc/opkg/cam--extras.conf";

py::str tr(const char* text) { return host::tr(host::global("_"), text); }

// The package browser's action screen comes with the wholesale import; an image whose browser
// has none gets a message instead (logged once).
void open_downloads(const py::object& self) {
    if (!py::hasattr(host::this_module(), "PluginAction")) {
        static bool logged = false;
        if (!logged) host::log_error("KIVcamdInstall", "Screens.PluginBrowser has no PluginAction");
        logged = true;
        host::say_not_installed(self.attr("session"), host::global("_"), "PluginAction");
        return;
    }
    self.attr("session").attr("open")(host::global("PluginAction"), 1);
}

// Screen.__init__ is never run: this object is a controller, not a screen on the stack.
void construct(py::object self, py::object session) {
    self.attr("session") = session;
    if (host::truthy(host::global("fileExists")(py::str(host::box(kFeedConfig))))) {
        open_downloads(self);
        return;
    }
    py::object message_box = host::global("MessageBox");
    py::object box = session.attr("openWithCallback")(
        self.attr("askForInstall"), message_box,
        tr("Before you be able to download all kind of camd's you need to install external feed. Don't worry, "
           "external feed will use only 1 KB of free space.\n\nDo you want to download External feed now?"),
        message_box.attr("TYPE_YESNO"));
    box.attr("setTitle")(tr("Download External feed?"));
}

void ask_for_install(py::object self, py::object answer) {
    if (answer.ptr() == Py_True) self.attr("Install")();
}

void install(py::object self) {
    py::list lines;
    // no line may wait for a keyboard
    using kiv::shell::without_input;
    lines.append(py::str(without_input("echo " + kiv::shell::quote(std::string(tr("Please wait"))) + "\n echo " +
                                       kiv::shell::quote(std::string(tr("Installing External Feed... "))) +
                                       "\n echo \n")));
    lines.append(without_input("opkg update"));
    lines.append(without_input("opkg install enigma2-plugin-external-extra-feed"));
    lines.append(without_input("sync"));
    self.attr("session").attr("open")(host::global("Console"), tr("Downloading..."), lines,
                                      py::arg("finishedCallback") = self.attr("FinishedInstall"),
                                      py::arg("closeOnSuccess") = true);
}

void finished_install(py::object self) { open_downloads(self); }

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Screens.MessageBox", {"MessageBox"});
    host::bind_from(m, "Tools.Directories", {"fileExists"});
    host::bind_from(m, py::module_::import(host::package_of(m).c_str()), {"_"});
    host::bind_all(m, py::module_::import("Screens.PluginBrowser"));
    // after the package browser's names, which bring the host's own Console with them
    host::bind_console(m);

    host::ClassBuilder c(m, "KIVcamdInstall", {host::global("Screen")});
    c.def("__init__", &construct, py::arg("session"))
        .handler("askForInstall", &ask_for_install, py::arg("answer"))
        .def("Install", &install)
        .handler("FinishedInstall", &finished_install);
}

}  // namespace
}  // namespace kiv::kivcamdinstall

KIV_MODULE(kiv::kivcamdinstall::body)
