// TarneConsole: runs one shell line as a child, shows its output as it comes, lets the user
// abort it and closes itself a while after a normal end; the opener gets 10 or 5 back.
#include <string>

#include "core/shell.h"
#include "core/panel_tools/console.h"
#include "tarne2swap.h"

namespace kiv::tarne2swap {
namespace {
namespace host = kiv::host;
using host::entry;
constexpr host::Private own{"TarneConsole"};

// Colours as values, the host's own font and no picture of the image's skin: the console opens
// under any skin. Under Corvel the look comes close to its own screens.
constexpr const char* kSkin =
    "<screen name=\"TarneConsole\" position=\"0,0\" size=\"1920,1080\" title=\"Console\" flags=\"wfNoBorder\" "
    "backgroundColor=\"#ff000000\">\n"
    "  <widget source=\"Title\" render=\"Label\" position=\"210,140\" size=\"1500,68\" zPosition=\"2\" "
    "font=\"Regular; 36\" halign=\"center\" valign=\"center\" foregroundColor=\"#00ffffff\" "
    "backgroundColor=\"#00182030\" transparent=\"1\" />\n"
    "  <eLabel name=\"bPPodloga\" position=\"210,140\" size=\"1500,820\" zPosition=\"-10\" "
    "backgroundColor=\"#10182030\" />\n"
    "  <eLabel position=\"235,227\" size=\"1454,648\" zPosition=\"-5\" backgroundColor=\"#10101418\" />\n"
    "  <widget name=\"text\" position=\"250,236\" size=\"1434,626\" zPosition=\"5\" font=\"Regular; 22\" "
    "foregroundColor=\"#00e8e8e8\" backgroundColor=\"#10101418\" transparent=\"1\" />\n"
    "  <widget name=\"canceltext\" position=\"235,893\" size=\"354,56\" zPosition=\"1\" font=\"Regular; 28\" "
    "halign=\"center\" valign=\"center\" backgroundColor=\"#00283040\" transparent=\"0\" "
    "foregroundColor=\"#00ffffff\" />\n"
    "  <widget name=\"oktext\" position=\"602,893\" size=\"354,56\" zPosition=\"1\" font=\"Regular; 28\" "
    "halign=\"center\" valign=\"center\" backgroundColor=\"#00283040\" transparent=\"0\" "
    "foregroundColor=\"#00ffffff\" />\n"
    "  <eLabel position=\"235,945\" size=\"354,4\" zPosition=\"2\" backgroundColor=\"#00f23d21\" />\n"
    "  <eLabel position=\"602,945\" size=\"354,4\" zPosition=\"2\" backgroundColor=\"#00389416\" />\n"
    "</screen>";

void append(const py::object& self, const py::object& piece) {
    py::object text = entry(self, "text");
    host::set_text(text, host::text_of(text) + piece);
}

void construct(py::object self, py::object session, py::object cmd, py::object wtitle) {
    host::global("Screen").attr("__init__")(self, session);
    self.attr("cmd") = cmd;
    self.attr("Wtitle") = wtitle;
    self.attr("user_cancelled") = false;
    self.attr("finished") = false;
    py::object text = host::global("ScrollLabel")("");
    host::put(self, {{"text", text}, {"oktext", host::label(tr("OK"))}, {"canceltext", host::label(tr("Abort"))}});
    py::dict keys;
    keys["ok"] = self.attr("ok_pressed");
    keys["green"] = self.attr("ok_pressed");
    keys["back"] = self.attr("abort");
    keys["red"] = self.attr("abort");
    keys["up"] = text.attr("pageUp");
    keys["down"] = text.attr("pageDown");
    host::actions(self, "actions", host::ActionMap, {"WizardActions", "DirectionActions", "ColorActions"}, keys, -1);
    host::hide(entry(self, "oktext"));
    py::object container = host::global("eConsoleAppContainer")();
    self.attr("container") = container;
    container.attr("appClosed").attr("append")(self.attr("runFinished"));
    container.attr("dataAvail").attr("append")(self.attr("dataAvail"));
    self.attr("autoCloseTimer") = host::timer(self, "ok_pressed");
    self.attr("forceQuitTimer") = host::timer(self, "forceClose");
    self.attr(own("__pending")) = py::bytes("");
    self.attr("onLayoutFinish").attr("append")(self.attr("startRun"));
    self.attr("onShown").attr("append")(self.attr("setWindowTitle"));
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
}

bool child_running(const py::object& self) { return host::truthy(self.attr("container").attr("running")()); }

// Carries out what the run decided, in its order.
void act(py::object self, const panel_tools::ConsoleRun& run, const panel_tools::ConsoleEffects& e) {
    self.attr("user_cancelled") = run.user_cancelled();
    self.attr("finished") = run.finished();
    if (e.stop_force_quit) self.attr("forceQuitTimer").attr("stop")();
    // Killing the child's process group ends the line's own work and nothing else on the box.
    if (e.kill_child) self.attr("container").attr("kill")();
    if (e.show_exit) {
        host::set_text(entry(self, "canceltext"), tr("Exit"));
        host::show(entry(self, "oktext"));
    }
    if (e.append != panel_tools::ConsoleText::None) {
        const auto f = panel_tools::framing(e.append);
        append(self, py::str(f.before) + tr(f.words) + py::str(f.after));
    }
    if (e.start_force_quit) self.attr("forceQuitTimer").attr("start")(panel_tools::kForceQuitMs, true);
    if (e.start_auto_close_ms > 0) self.attr("autoCloseTimer").attr("start")(e.start_auto_close_ms, true);
    if (e.close_with) {
        self.attr("autoCloseTimer").attr("stop")();
        self.attr("forceQuitTimer").attr("stop")();
        py::object container = self.attr("container");
        container.attr("appClosed").attr("remove")(self.attr("runFinished"));
        container.attr("dataAvail").attr("remove")(self.attr("dataAvail"));
        self.attr("close")(e.close_with);
    }
}

panel_tools::ConsoleRun run_of(const py::object& self) {
    return panel_tools::ConsoleRun(host::truthy(self.attr("user_cancelled")), host::truthy(self.attr("finished")));
}

// The caller's title may name a file, or be no text at all: the window takes valid text only.
void set_window_title(py::object self) { host::set_title(self, self.attr("Wtitle")); }

void start_run(py::object self) {
    // The caller's line may hold a name's bytes as they are; no question of its tools may wait
    // for a keyboard.
    const std::string line = kiv::shell::without_input(kiv::shell::host_line(host::fs_bytes(self.attr("cmd"))));
    if (host::truthy(self.attr("container").attr("execute")(host::fs_str(line)))) self.attr("runFinished")(-1);
}

void data_avail(py::object self, py::object data) {
    if (!host::truthy(data)) return;
    try {
        if (!py::isinstance<py::bytes>(data)) throw py::type_error("output as text");
        // a character split between two pieces waits for the rest
        std::string bytes = self.attr(own("__pending")).cast<std::string>();
        bytes += data.cast<std::string>();
        const auto piece = panel_tools::decode_piece(bytes);
        self.attr(own("__pending")) = py::bytes(piece.rest);
        append(self, py::str(piece.text));
    } catch (...) {
        append(self, py::str(data));
    }
}

void run_finished(py::object self, py::object) {
    self.attr(own("__pending")) = py::bytes("");
    panel_tools::AutoClose settings;
    settings.on = host::truthy(host::global("autocloseconsole").attr("value"));
    settings.delay_s = py::int_(host::global("autocloseconsoledelay").attr("value")).cast<int>();
    auto run = run_of(self);
    const auto e = run.child_ended(settings);
    act(self, run, e);
}

void ok_pressed(py::object self) {
    auto run = run_of(self);
    const auto e = run.ok(child_running(self));
    act(self, run, e);
}

void abort(py::object self) {
    auto run = run_of(self);
    const auto e = run.abort(child_running(self));
    act(self, run, e);
}

void force_close(py::object self) {
    auto run = run_of(self);
    const auto e = run.force_quit();
    act(self, run, e);
}

// A time-out after the close must find nothing armed.
void on_close(py::object self) {
    self.attr("autoCloseTimer").attr("stop")();
    self.attr("forceQuitTimer").attr("stop")();
}

}  // namespace

void add_console(py::module_& m) {
    host::ClassBuilder c(m, "TarneConsole", {host::global("Screen")});
    c.skin(kSkin);
    c.attr("EVENT_DONE", py::int_(panel_tools::kEventDone)).attr("EVENT_CANCELLED", py::int_(panel_tools::kEventCancelled));
    c.def("__init__", &construct, py::arg("session"), py::arg("cmd"), py::arg("Wtitle"))
        .handler("setWindowTitle", &set_window_title)
        .handler("startRun", &start_run)
        .handler("dataAvail", &data_avail, py::arg("data"))
        .handler("runFinished", &run_finished, py::arg("retval"))
        .handler("ok_pressed", &ok_pressed)
        .handler("abort", &abort)
        .handler("forceClose", &force_close)
        .handler("__onClose", &on_close);
}

}  // namespace kiv::tarne2swap
