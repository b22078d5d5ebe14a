// KIVplayer's pause and resume, and its seek bar: the bar is a screen of its own that reports a
// seek through two module flags, which two polling timers of the player read to bring the
// infobar up for a moment and to resynchronise external subtitles.
#include "core/player/controls.h"
#include "player_screen.h"

namespace kiv::player {
namespace {

// Takes the place of the seek mix-in's own, so the mix-in's calls land here too (through the
// boundary: the host calls it from its own service events). The mix-in's own state follows, so
// its pause keys toggle.
void set_seek_state(py::object self, py::object state) {
    py::object service = current_service(self);
    if (service.is_none()) return;
    py::object pauseable = service.attr("pause")();
    SeekAsk asked = SeekAsk::Other;
    if (state.equal(seek_state_pause()))
        asked = SeekAsk::Pause;
    else if (state.equal(seek_state_play()))
        asked = SeekAsk::Play;
    // the host's show() sets `shown` too: a bare show() would leave the title strip up with
    // no buttons and no auto-hide, so the bar comes up whole or not at all
    const SeekDecision d = seek_decision(true, !pauseable.is_none(), asked, truthy(self.attr("shown")),
                                         truthy(py::getattr(self, "execing", py::bool_(false))));
    if (d.call == SeekDecision::Pause) pauseable.attr("pause")();
    if (d.call == SeekDecision::Unpause) pauseable.attr("unpause")();
    if (d.state) {
        py::object recorded = *d.state == PlayState::Paused ? seek_state_pause() : seek_state_play();
        self.attr("state") = recorded;
        self.attr("seekstate") = recorded;
    }
    if (d.show_bar) self.attr("showME")();
}

void mark(const py::object& self, int index) {
    self.attr("setIndex")(index, self.attr("internalSkin_button_x_offset"), self.attr("internalSkin_button_y_offset"));
}

// The bar up with "Pause" marked, also when it was up already.
void bar_up_on_pause(const py::object& self) {
    mark(self, 2);
    self.attr("shown") = false;
    self.attr("showME")();
}

void play_pause(py::object self) {
    const PlayState state = play_state(self);
    if (state == PlayState::Playing) {
        self.attr("setSeekState")(seek_state_pause());
        bar_up_on_pause(self);
    } else if (state == PlayState::Paused) {
        self.attr("setSeekState")(seek_state_play());
        mark(self, 1);
        self.attr("showME")(py::arg("show") = false);
        self.attr("closeAllKIVdialogs")();
    }
    self.attr("setMsgText")(self.attr("button_index"));
}

// The state stays what setSeekState recorded: a service that cannot pause goes on playing and
// the player knows it.
void pause(py::object self) {
    if (play_state(self) != PlayState::Playing) return;
    self.attr("setSeekState")(seek_state_pause());
    bar_up_on_pause(self);
}

void unpause(py::object self) {
    if (play_state(self) != PlayState::Paused) return;
    self.attr("setSeekState")(seek_state_play());
    self.attr("state") = seek_state_play();
    mark(self, 1);
    self.attr("showME")(py::arg("show") = false);
    self.attr("closeAllKIVdialogs")();
}

void open_seek_bar(py::object self) {
    try {
        if (idle_or_clip(self)) return;
        set_global("SUBTITLES_NEED_REFRESH", py::bool_(false));
        set_global("IS_SEEKED", py::bool_(false));
        self.attr("refreshSubtitleTimer").attr("start")(1000, false);
        self.attr("afterSeekTimer").attr("start")(500, false);
        self.attr("session").attr("open")(global("KIVVODPlayerSeekbar"), self.attr("title2"));
    } catch (const std::exception&) {
        self.attr("closeAllKIVdialogs")();
    }
}

void refresh_subtitle(py::object self) {
    if (idle_or_clip(self)) return;
    if (subtitles_loaded(self) && truthy(global("SUBTITLES_NEED_REFRESH"))) {
        self.attr("playAfterSeek")();
        self.attr("refreshSubtitleTimer").attr("stop")();
        set_global("SUBTITLES_NEED_REFRESH", py::bool_(false));
    }
}

void after_seek(py::object self) {
    if (idle_or_clip(self) || !truthy(global("IS_SEEKED"))) return;
    try {
        self.attr("showME")();
        self.attr("afterSeekTimer").attr("stop")();
        set_global("IS_SEEKED", py::bool_(false));
        start_auto_hide(self, 3);
    } catch (const std::exception&) {
        self.attr("afterSeekTimer").attr("stop")();
    }
}

void hide_after_seek(py::object self) { self.attr("showME")(py::arg("show") = false); }

}  // namespace

void add_player_seeking(ClassBuilder& c) {
    c.handler("setSeekState", &set_seek_state, py::arg("state"))
        .handler("playpauseService", &play_pause)
        .handler("pauseService", &pause)
        .handler("unpauseService", &unpause)
        .def("startMojSeekBar", &open_seek_bar)
        .handler("refreshSubtitle", &refresh_subtitle)
        .handler("doAfterSeek", &after_seek)
        .def("doHideAfterSeek", &hide_after_seek);
}

}  // namespace kiv::player
