// JBNetrestart: restarts the network through the host's network manager, has it read the
// interfaces again and closes. The user waits; a report that never comes or says the restart
// failed still closes the window.
#include <string>

#include "pyhost/pyhost.h"

namespace kiv::netrestart {
namespace {
namespace py = pybind11;
namespace host = kiv::host;

constexpr int kWatchdogMs = 60000;
constexpr host::Private own{"JBNetrestart"};

constexpr const char* kSkin =
    "<screen name=\"Netrestart\" position=\"center,center\" size=\"600,100\" title=\"Restart Network Adapter\">\n"
    "  <widget name=\"label\" position=\"10,30\" size=\"500,50\" halign=\"center\" font=\"Regular;20\" "
    "transparent=\"1\" foregroundColor=\"#00ffffff\" />\n"
    "</screen>";

py::str tr(const char* text) { return host::tr(host::builtin_translator(), text); }

void construct(py::object self, py::object session) {
    host::global("Screen").attr("__init__")(self, session);
    self.attr("skin") = kSkin;
    host::put(self, {{"label", host::label(tr("Please wait while your network is restarting..."))}});
    self.attr("onShown").attr("append")(self.attr("setWindowTitle"));
    self.attr("onLayoutFinish").attr("append")(self.attr("restartLan"));
    self.attr(own("__watchdog")) = host::timer(self, "_JBNetrestart__noReport");
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
    host::track_screen(self);
}

void set_window_title(py::object self) { self.attr("setTitle")(tr("Restart Network Adapter")); }

void restart_lan(py::object self) {
    self.attr(own("__watchdog")).attr("start")(kWatchdogMs, true);
    host::global("iNetwork").attr("restartNetwork")(self.attr("restartLanDataAvail"));
}

void restart_done(py::object self, py::object data) {
    if (host::closed(self)) return;  // the watchdog was first
    if (data.ptr() == Py_True) {
        host::global("iNetwork").attr("getInterfaces")(self.attr("getInterfacesDataAvail"));
        return;
    }
    host::log_error("JBNetrestart", "the network restart reported " + std::string(py::repr(data)));
    self.attr("close")();
}

void interfaces_read(py::object self, py::object) {
    if (host::closed(self)) return;
    self.attr("close")();
}

void no_report(py::object self) {
    host::log_error("JBNetrestart", std::string("no report from the network restart within ") +
              std::to_string(kWatchdogMs / 1000) + " s");
    self.attr("close")();
}

void on_close(py::object self) { self.attr(own("__watchdog")).attr("stop")(); }

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.Network", {"iNetwork"});

    host::ClassBuilder c(m, "JBNetrestart", {host::global("Screen")});
    c.def("__init__", &construct, py::arg("session"))
        .handler("setWindowTitle", &set_window_title)
        .handler("restartLan", &restart_lan)
        .handler("restartLanDataAvail", &restart_done, py::arg("data"))
        .handler("getInterfacesDataAvail", &interfaces_read, py::arg("data"))
        .handler("__noReport", &no_report)
        .handler("__onClose", &on_close);
}

}  // namespace
}  // namespace kiv::netrestart

KIV_MODULE(kiv::netrestart::body)
