// KIVplayer's questions to the playing service: the video frame rate (snapped on request to a
// subtitle rate), the clock time at which the film ends, that time in the infobar's label, and
// the service's tags.
#include "menus_shared.h"

namespace kiv::player {
namespace {

py::object service_info(const py::object& self) {
    py::object service = current_service(self);
    if (!truthy(service)) return py::none();
    py::object info = service.attr("info")();
    return truthy(info) ? info : py::none();
}

py::object video_fps(py::object self, py::object valid_only) {
    if (idle_or_clip(self)) return py::none();
    py::object info = service_info(self);
    if (info.is_none()) return py::none();
    py::object rate = info.attr("getInfo")(global("iServiceInformation").attr("sFrameRate"));
    if (!(rate > py::int_(0))) return py::none();
    const auto measured = menus::measured_fps(to_int(rate).cast<long long>());
    if (!measured) return py::none();
    if (!truthy(valid_only)) return py::float_(*measured);
    const auto snapped = menus::snap_fps(*measured);
    if (!snapped) {
        host::log(menus::unsupported_fps_line(*measured));
        return py::none();
    }
    return py::float_(*snapped);
}

long long ticks(const py::object& pair) { return to_int(py::tuple(pair)[1]).cast<long long>(); }

py::object video_ends(py::object self, py::object show_seconds) {
    try {
        py::object service = current_service(self);
        if (!truthy(service)) return py::none();
        py::object seek = service.attr("seek")();
        const long long position = ticks(seek.attr("getPlayPosition")());
        const long long length = ticks(seek.attr("getLength")());
        const double remaining = static_cast<double>(length - position) / 90000.0;
        const double now = py::module_::import("time").attr("time")().cast<double>();
        return py::str(menus::end_time_text(now, remaining, truthy(show_seconds)));
    } catch (const std::exception&) {
        return py::str("");
    }
}

void show_end_time(py::object self) {
    if (play_state(self) == PlayState::Idle) return;
    py::object ends = self.attr("geVideotEnds")();
    py::object label = tr("Ends at");
    if (py::isinstance<py::str>(ends)) label = label + ends;
    host::set_text(entry(self, "endsat"), label);
}

// Asks for the tags and hands nothing back: nothing in the player uses them.
void video_tags(py::object self) {
    py::object info = service_info(self);
    if (!info.is_none()) info.attr("getInfo")(global("iServiceInformation").attr("sTags"));
}

}  // namespace

void add_player_video(ClassBuilder& c) {
    c.def("getVideoFps", &video_fps, py::arg("validOnly") = false)
        .def("geVideotEnds", &video_ends, py::arg("showSeconds") = false)
        .def("pratiNesto", &show_end_time)
        .def("getVideoTags", &video_tags);
}

}  // namespace kiv::player
