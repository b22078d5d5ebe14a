// KIVmain: the selected row's long name scrolls through the `anim` label laid over that row.
#include "core/filemanager/marquee.h"
#include "core/text.h"
#include "main.h"

namespace kiv::fm {
namespace {
namespace marquee = kiv::filemanager::marquee;
constexpr host::Private own{"KIVmain"};

py::object anim_instance(const py::object& self) { return entry(self, "anim").attr("instance"); }

bool on_folder_row(const py::object& self) { return truthy(self.attr("SOURCELIST").attr("canDescent")()); }

void stop_timer(py::object self) {
    if (py::hasattr(self, "anim_timer")) self.attr("anim_timer").attr("stop")();
}

// Closing the screen ends the scrolling: no step may reach a screen that is gone.
void stop_with_screen(const py::object& self) {
    py::object hook = self.attr(own("__stopMarquee"));
    py::object on_close = self.attr("onClose");
    if (!truthy(on_close.attr("__contains__")(hook))) on_close.attr("append")(hook);
}

void park(const py::object& self) {
    py::object instance = anim_instance(self);
    instance.attr("hide")();
    instance.attr("move")(host::point(-500, -500));
    stop_timer(self);
}

// The row text reduced to its last name; a text that is no file name stays as it is.
py::object reduce_name(py::object text) {
    try {
        return host::fs_str(marquee::last_name(host::fs_bytes(text)));
    } catch (py::error_already_set&) {
        return text;
    }
}

void start_animate(py::object self, py::object text) {
    // Restarts from a worker (the refresh after a copy) run on the main loop.
    if (!on_main_loop(self, [self, text] { self.attr("start_animate")(text); })) return;
    host::track_screen(self);
    stop_with_screen(self);
    py::object active = self.attr("ACTIVE_LIST");
    py::object index = active.attr("getSelectionIndex")();
    py::object folder = self.attr("SOURCELIST").attr("getCurrentDirectory")();
    if (folder.equal(py::str("")) || index.equal(py::int_(0))) {
        park(self);
        return;
    }
    const host::Point pane = host::position_of(active);
    const long height = host::size_of(active).height;
    if (height == 0) {
        // A pane without height has no row to lay the label over.
        park(self);
        return;
    }
    anim_instance(self).attr("move")(
        host::point(static_cast<int>(pane.x + marquee::kInset),
                    static_cast<int>(marquee::row_offset(index.cast<long>(), height) + pane.y)));

    py::object name = reduce_name(text);
    if (static_cast<long>(py::len(name)) > marquee::limit(on_folder_row(self))) {
        host::set_text(entry(self, "anim"), name);
        self.attr("vrti") = false;
        self.attr("anim_text_to_draw") = name.attr("__add__")(py::str(std::string(marquee::kGap)));
        self.attr("anim_index") = 0;
        self.attr("animate_text")(false);
        stop_timer(self);
        self.attr("sleep_animate")(marquee::kFirstStepMs / 1000.0, name);
    } else {
        park(self);
    }
}

void sleep_animate(py::object self, py::object seconds, py::object /*text*/) {
    self.attr("vrti") = true;
    py::object timer = global("eTimer")();
    self.attr("anim_timer") = timer;
    py::object step = self.attr("animate_text");
    try {
        self.attr("anim_timer_conn") = timer.attr("timeout").attr("connect")(step);
    } catch (py::error_already_set&) {
        // The receiver's timers have no signal to connect to: their callback list takes it.
        timer.attr("callback").attr("append")(step);
    }
    stop_with_screen(self);
    timer.attr("start")(static_cast<long>(py::float_(seconds).cast<double>() * 1000), true);
}

// Also the timer's callback.
void animate_text(py::object self, py::object /*vrti*/, py::object /*text*/) {
    py::object frame_text = self.attr("anim_text_to_draw");
    const long length = static_cast<long>(py::len(frame_text));
    if (!marquee::frame_scrolls(length, on_folder_row(self))) return;
    py::object instance = anim_instance(self);
    instance.attr("show")();
    if (!truthy(self.attr("vrti"))) {
        instance.attr("hide")();
        return;
    }
    long k = self.attr("anim_index").cast<long>();
    host::set_text(entry(self, "anim"),
                   host::fs_str(marquee::rotated(host::fs_bytes(frame_text), static_cast<size_t>(k))));
    if (++k >= length) k = 0;
    self.attr("anim_index") = k;
    self.attr("anim_timer").attr("start")(marquee::kStepMs, true);
}

}  // namespace

void add_marquee(ClassBuilder& c) {
    c.handler("__stopMarquee", &stop_timer)
        .def("start_animate", &start_animate, py::arg("text"))
        .def("sleep_animate", &sleep_animate, py::arg("sec") = 1, py::arg("text") = "")
        .handler("animate_text", &animate_text, py::arg("vrti") = false, py::arg("text") = "");
}

}  // namespace kiv::fm
