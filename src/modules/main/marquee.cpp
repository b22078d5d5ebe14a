// KIVmain: the selected row's long name scrolls through the `anim` label laid over that row.
#include "main.h"

namespace kiv::fm {
namespace {

constexpr long kFileLimit = 45;    // names of rows the pane cannot enter
constexpr long kFolderLimit = 50;  // names of rows the pane can enter
constexpr long kRowPitch = 80;
constexpr long kInset = 75;
constexpr long kFirstStepMs = 800;
constexpr long kStepMs = 80;
const char* const kGap = "          ";

py::object anim_instance(const py::object& self) { return self[py::str("anim")].attr("instance"); }

long limit_of(const py::object& self) {
    return truthy(self.attr("SOURCELIST").attr("canDescent")()) ? kFolderLimit : kFileLimit;
}

void stop_timer(const py::object& self) {
    if (py::hasattr(self, "anim_timer")) self.attr("anim_timer").attr("stop")();
}

// Closing the screen ends the scrolling: no step may reach a screen that is gone.
void hook_close(const py::object& self, const std::string& stop_name) {
    py::object hook = self.attr(stop_name.c_str());
    py::object on_close = self.attr("onClose");
    if (!truthy(on_close.attr("__contains__")(hook))) on_close.attr("append")(hook);
}

void park(const py::object& self) {
    py::object instance = anim_instance(self);
    instance.attr("hide")();
    instance.attr("move")(g("ePoint")(-500, -500));
    stop_timer(self);
}

// The selected row's text reduced to its last name: "/media/hdd/Some folder/" -> "Some folder".
py::object reduce_name(py::object text) {
    try {
        if (truthy(text.attr("endswith")("/"))) text = text.attr("rstrip")("/");
    } catch (py::error_already_set&) {
    }
    try {
        text = text.attr("rsplit")("/", 1)[py::int_(-1)];
    } catch (py::error_already_set&) {
    }
    return text;
}

long floor_mod(long a, long b) {
    long r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

}  // namespace

void add_marquee(ClassBuilder& c) {
    const std::string stop_name = c.mangled("__stopMarquee");
    c.def_private("__stopMarquee", [](py::object self) { stop_timer(self); });

    c.def(
        "start_animate",
        [stop_name](py::object self, py::object text) {
            if (!on_main_thread()) {
                // Restarts from a worker (the refresh after a copy) run on the main loop.
                kiv::host::post_to(self, [self, text] { self.attr("start_animate")(text); });
                return;
            }
            kiv::host::track_screen(self);
            hook_close(self, stop_name);
            py::object active = self.attr("ACTIVE_LIST");
            py::object index = active.attr("getSelectionIndex")();
            py::object folder = self.attr("SOURCELIST").attr("getCurrentDirectory")();
            if (folder.equal(py::str("")) || index.equal(py::int_(0))) {
                park(self);
                return;
            }
            py::object list_instance = active.attr("instance");
            py::object pos = list_instance.attr("position")();
            long x = pos.attr("x")().cast<long>();
            long y = pos.attr("y")().cast<long>();
            long height = list_instance.attr("size")().attr("height")().cast<long>();
            if (height == 0) {
                // A pane without height has no row to lay the label over.
                park(self);
                return;
            }
            long row = floor_mod(index.cast<long>() * kRowPitch, height);
            anim_instance(self).attr("move")(g("ePoint")(x + kInset, row + y));

            py::object name = reduce_name(text);
            if (static_cast<long>(py::len(name)) > limit_of(self)) {
                self[py::str("anim")].attr("setText")(name);
                self.attr("vrti") = false;
                self.attr("anim_text_to_draw") = name.attr("__add__")(py::str(kGap));
                self.attr("anim_index") = 0;
                self.attr("animate_text")(false);
                stop_timer(self);
                self.attr("sleep_animate")(kFirstStepMs / 1000.0, name);
            } else {
                park(self);
            }
        },
        py::arg("text"));

    c.def(
        "sleep_animate",
        [stop_name](py::object self, py::object sec, py::object /*text*/) {
            self.attr("vrti") = true;
            py::object timer = g("eTimer")();
            self.attr("anim_timer") = timer;
            py::object step = self.attr("animate_text");
            try {
                self.attr("anim_timer_conn") = timer.attr("timeout").attr("connect")(step);
            } catch (py::error_already_set&) {
                timer.attr("callback").attr("append")(step);
            }
            hook_close(self, stop_name);
            timer.attr("start")(static_cast<long>(py::float_(sec).cast<double>() * 1000), true);
        },
        py::arg("sec") = 1, py::arg("text") = "");

    c.def(
        "animate_text",
        [](py::object self, py::object /*vrti*/, py::object /*text*/) {
            // Also the timer's callback: errors end here, in the log.
            try {
                py::object frame_text = self.attr("anim_text_to_draw");
                const long size = static_cast<long>(py::len(frame_text));
                if (size - 10 < limit_of(self)) return;
                py::object instance = anim_instance(self);
                instance.attr("show")();
                if (!truthy(self.attr("vrti"))) {
                    instance.attr("hide")();
                    return;
                }
                long k = self.attr("anim_index").cast<long>();
                py::object rotated = frame_text[py::slice(k, size, 1)].attr("__add__")(frame_text[py::slice(0, k, 1)]);
                self[py::str("anim")].attr("setText")(rotated);
                ++k;
                if (k >= size) k = 0;
                self.attr("anim_index") = k;
                self.attr("anim_timer").attr("start")(kStepMs, true);
            } catch (std::exception& e) {
                std::string what = e.what();
                kiv::host::log(py::str(g("_PLUGIN_NAME")).cast<std::string>() + " - animate_text: " + what);
            }
        },
        py::arg("vrti") = false, py::arg("text") = "");
}

}  // namespace kiv::fm
