// KIVSubsOffset: the small panel that shows the subtitle delay after each change, with a marker
// that moves one pixel per change. The player's keys steer it.
#include "core/player/offset.h"
#include "player.h"

namespace kiv::player {
namespace {

void construct(py::object self, py::object session) {
    global("Screen").attr("__init__")(self, session);
    self.attr("stand_alone") = true;
    self.attr("Shown") = false;
    take_skin_name(self, "KIVplayerSubStatus_");
    host::put(self, {{"status", host::label()}, {"title", host::label(tr("Subtitle offset"))}, {"slider", host::label()}});
}

void set_status(py::object self, py::object text, py::object) {
    const std::string status = py::str(text);
    const auto parsed = offset_status(status);
    if (!parsed) throw py::value_error("not a subtitle offset status: " + status);
    self.attr("Shown") = true;
    if (!parsed->change) return;
    py::object slider = entry(self, "slider");
    const host::Point at = host::position_of(slider);
    host::move(slider, at.x + parsed->marker_step, at.y);
    host::set_text(entry(self, "status"), py::str(parsed->line));
    self.attr("show")();
}

void stop(py::object self) {
    self.attr("Shown") = false;
    self.attr("hide")();
}

}  // namespace

void add_subs_offset(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"))
        .def("setStatus", &set_status, py::arg("text"), py::arg("color") = "#ffff00")
        .def("stop", &stop);
}

}  // namespace kiv::player
