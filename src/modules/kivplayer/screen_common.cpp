// Helpers of the player screen's methods (player_screen.h).
#include "core/player/resume.h"
#include "core/player/titles.h"
#include "player_screen.h"

namespace kiv::player {

std::string where(const char* method) { return std::string("KIVplayer.") + method; }

py::object seek_state_play() { return global("InfoBarSeek").attr("SEEK_STATE_PLAY"); }
py::object seek_state_pause() { return global("InfoBarSeek").attr("SEEK_STATE_PAUSE"); }

// Idle is tested first, then the host's pause state; whatever remains counts as playing, fast
// forward included.
PlayState play_state(const py::object& self) {
    py::object state = self.attr("state");
    if (state.equal(self.attr("PLAYER_IDLE"))) return PlayState::Idle;
    if (state.equal(seek_state_pause())) return PlayState::Paused;
    return PlayState::Playing;
}

// The match is on the file name alone, so it must stay in step with _BROADCAST_ERROR in
// module.cpp. A service that is not text is never the clip.
bool plays_broadcast_clip(const py::object& self) {
    py::object service = self.attr("service");
    return py::isinstance<py::str>(service) &&
           host::fs_bytes(service).find("broadcast_error.mp4") != std::string::npos;
}

bool idle_or_clip(const py::object& self) { return plays_broadcast_clip(self) || play_state(self) == PlayState::Idle; }

void start_auto_hide(const py::object& self, int seconds) {
    py::object earlier = py::getattr(self, "timerInfobar", py::none());
    // Guarded so that an earlier timer that cannot be stopped does not keep the new one from
    // starting.
    if (!earlier.is_none()) host::guarded(where("timerInfobar"), [&] { earlier.attr("cancel")(); });
    // A one-shot on a host timer: the hide runs on the main loop, through the boundary.
    py::object timer = host::timer(self, "_KIVplayer__hideInfobar");
    // The host timer counts in milliseconds: 5 seconds become 5000. The `true` passed to its start
    // makes it fire once.
    const int ms = seconds * 1000;
    // A small object with start and cancel wraps the timer, so cancel_auto_hide needs to know only
    // `cancel`.
    py::object hide = py::module_::import("types").attr("SimpleNamespace")();
    hide.attr("timer") = timer;
    hide.attr("start") = py::cpp_function([timer, ms] { timer.attr("start")(ms, true); });
    hide.attr("cancel") = py::cpp_function([timer] { timer.attr("stop")(); });
    self.attr("timerInfobar") = hide;
    hide.attr("start")();
}

void cancel_auto_hide(const py::object& self) {
    // The attribute keeps the stopped timer; on_close sets it to None itself.
    host::guarded(where("timerInfobar"), [&] {
        py::object timer = self.attr("timerInfobar");
        if (!timer.is_none()) timer.attr("cancel")();
    });
}

bool offset_display_up(const py::object& self) {
    // A dialog that is absent or already released raises on the lookup and so reads as not up.
    try {
        return truthy(self.attr("dialogSubsOffset").attr("Shown"));
    } catch (py::error_already_set&) {
        return false;
    }
}

bool subtitle_plugin() { return truthy(global("SUBSUPPORT_EXISTS")); }

// The flag has to be tested first: without the plugin the mix-ins are empty classes that bring no
// isSubsLoaded.
bool subtitles_loaded(const py::object& self) { return subtitle_plugin() && truthy(self.attr("isSubsLoaded")()); }

py::object current_service(const py::object& self) {
    return self.attr("session").attr("nav").attr("getCurrentService")();
}

bool is_trailer_title(const py::object& self) {
    auto text = [](py::object v) { return py::isinstance<py::str>(v) ? host::fs_bytes(v) : std::string(); };
    return is_trailer(text(self.attr("title")), text(self.attr("title2")));
}


void log_start_failure(const py::object& self, const char* method, const std::string& reason) {
    // A service that is missing or not text is logged as "(none)"; a text goes through
    // loggable_source before it reaches the log.
    std::string source = "(none)";
    py::object service = py::getattr(self, "service", py::none());
    if (py::isinstance<py::str>(service)) source = loggable_source(host::fs_bytes(service));
    host::log_error(where(method), "could not start " + source + ": " + reason);
}

void dialog(const py::object& self, const py::object& title, const py::object& text, const char* icon, bool red,
            bool yes_no, bool ok) {
    // The keyword names must match those KIVdialogStart is registered with, or the call raises a
    // TypeError.
    self.attr("KIVdialogStart")(-1, title, text, py::arg("ikona") = icon, py::arg("red") = red,
                                py::arg("YesNo") = yes_no, py::arg("OK") = ok, py::arg("useBackIMG") = false);
}

}  // namespace kiv::player
