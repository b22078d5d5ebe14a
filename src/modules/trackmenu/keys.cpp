// The keys of AudioSelection: the focus between the settings list and the stream list, the page
// switch, acting on settings rows, choosing an audio track or a subtitle, numbers, colours,
// volume and Exit. The decisions are in core/tracks/keys.h.
#include "trackmenu.h"

namespace kiv::trackmenu {
namespace {
// Python mangles a name with two leading underscores by its class: `__updatedInfo` of
// AudioSelection is stored as `_AudioSelection__updatedInfo`. The calls to it below therefore go
// through `own`, not through the bare name.
constexpr host::Private own{"AudioSelection"};

// Everything but FOCUS_CONFIG counts as the stream list, so a value outside the two constants
// never reaches the settings.
tracks::Focus focus_of(const py::object& self) {
    return py::object(self.attr("focus")).equal(global("FOCUS_CONFIG")) ? tracks::Focus::Config : tracks::Focus::Streams;
}

py::object config_screen() { return global("ConfigListScreen"); }

// The current settings row as the keys see it, and its action when it carries one.
tracks::Row row_of(const py::object& current, py::object* action = nullptr) {
    if (current.is_none()) return tracks::Row::None;
    const Py_ssize_t n = py::len(current);
    if (n < 2) return tracks::Row::Placeholder;
    // Only a true third member makes an action row. The quick-menu row from subtitle_page.cpp
    // passes None there, so it stays an Element and key_right learns of it through `quick`.
    // `*action` is written in this case alone; otherwise the caller's object stays empty.
    if (n > 2) {
        py::object third = current[py::int_(2)];
        if (truthy(third)) {
            if (action) *action = third;
            return tracks::Row::Action;
        }
    }
    return tracks::Row::Element;
}

long long rows_in(const py::object& list) { return static_cast<long long>(py::len(list)); }

// The hint and the two arrow widgets belong to the stream list: key_down shows them on entering
// it, key_up hides them on leaving.
void show_hint(const py::object& self, bool visible) {
    for (const char* name : {"switchdescription", "key_left", "key_right"}) {
        if (visible)
            host::show(entry(self, name));
        else
            host::hide(entry(self, name));
    }
}

void key_up(py::object self) {
    py::object config = entry(self, "config");
    py::object streams = entry(self, "streams");
    const long long index = streams.attr("getIndex")().cast<long long>();
    switch (tracks::key_up(focus_of(self), index, rows_in(config.attr("getList")()))) {
        case tracks::UpAction::SettingsUp:
            config.attr("instance").attr("moveSelection")(config.attr("instance").attr("moveUp"));
            break;
        case tracks::UpAction::ToSettings:
            // Leaving the streams changes five things that must agree: hints, selection bar, list
            // style, settings row and `focus`. The later keys go by `focus` alone, so a bar moved
            // without it would send them to the wrong list.
            show_hint(self, false);
            config.attr("instance").attr("setSelectionEnable")(true);
            streams.attr("style") = "notselected";
            // Coming from below, the selection lands on the last settings row: with four rows that
            // is index 3.
            config.attr("setCurrentIndex")(rows_in(config.attr("getList")()) - 1);
            self.attr("focus") = global("FOCUS_CONFIG");
            break;
        case tracks::UpAction::PreviousStream:
            streams.attr("selectPrevious")();
            break;
        case tracks::UpAction::Nothing:
            break;
    }
}

void key_down(py::object self) {
    py::object config = entry(self, "config");
    py::object streams = entry(self, "streams");
    // Here the settings index is what counts, since the way down leaves the settings list; key_up
    // asks the stream index instead.
    const long long index = config.attr("getCurrentIndex")().cast<long long>();
    switch (tracks::key_down(focus_of(self), index, rows_in(config.attr("getList")()))) {
        case tracks::DownAction::SettingsDown:
            config.attr("instance").attr("moveSelection")(config.attr("instance").attr("moveDown"));
            break;
        case tracks::DownAction::ToStreams:
            show_hint(self, true);
            config.attr("instance").attr("setSelectionEnable")(false);
            streams.attr("style") = "default";
            self.attr("focus") = global("FOCUS_STREAMS");
            break;
        case tracks::DownAction::NextStream:
            streams.attr("selectNext")();
            break;
    }
}

void key_left(py::object self) {
    if (focus_of(self) != tracks::Focus::Config) {
        self.attr("keyAudioSubtitle")();
        return;
    }
    // the host's step takes the row's element; the placeholder row has none
    const tracks::Row row = row_of(entry(self, "config").attr("getCurrent")());
    if (row == tracks::Row::None || row == tracks::Row::Placeholder) return;
    // Called on the class with `self` passed by hand: `self.keyLeft` would find this handler again
    // and recurse.
    config_screen().attr("keyLeft")(self);
}

// `config_flag` is true when the call comes from a colour key through colorkey, and false from
// key_ok or when the argument is left out.
void key_right(py::object self, py::object config_flag) {
    const bool colour = truthy(config_flag);
    const tracks::Focus focus = focus_of(self);
    const tracks::Page page = page_of(self);
    py::object action;
    tracks::Row row;
    {
        // The scope drops `current` before anything is run, so of the old row only its kind and
        // its action remain.
        py::object current = entry(self, "config").attr("getCurrent")();
        row = row_of(current, &action);
    }
    bool quick = false;
    // The shown subtitle matters on the subtitle page only; elsewhere `quick` stays false and the
    // infobar is not asked.
    if (page == tracks::Page::Subtitles) {
        py::object selected = self.attr("infobar").attr("selected_subtitle");
        quick = tracks::quick_menu_offered(truthy(selected), equals_no_subtitle(selected));
    }
    const tracks::RightPlan plan = tracks::key_right(colour, focus, page, row, quick);
    switch (plan.act) {
        case tracks::RightAction::RunAction:
            // `action` is a callable only if row_of returned Row::Action, so tracks::key_right may
            // answer RunAction for no other kind of row.
            action();
            break;
        case tracks::RightAction::OpenQuickMenu:
            self.attr("session").attr("open")(global("QuickSubtitlesConfigMenu"), self.attr("infobar"));
            break;
        case tracks::RightAction::HostRight:
            // the row's notifier may build the page anew in here: nothing of the old rows is
            // held across the call
            action = py::object();
            config_screen().attr("keyRight")(self);
            break;
        case tracks::RightAction::Nothing:
            break;
    }
    // Separate from the act, so a plan can ask for both. The switch comes last: the act still runs
    // on the page the plan was made for.
    if (plan.switch_page) self.attr("keyAudioSubtitle")();
}

// The Boolean source named after the key decides whether the key is live. Off, the handler answers
// 0; on, it runs colorkey through the object and answers None.
py::object colour_key(py::object self, const char* source, int index) {
    if (!truthy(entry(self, source).attr("getBoolean")())) return py::int_(0);  // the key goes on
    self.attr("colorkey")(index);
    return py::none();
}

// Red, green, yellow and blue stand for settings rows 0 to 3, so a page that reorders its first
// rows also changes what the colours do.
py::object key_red(py::object self) { return colour_key(self, "key_red", 0); }
py::object key_green(py::object self) { return colour_key(self, "key_green", 1); }
py::object key_yellow(py::object self) { return colour_key(self, "key_yellow", 2); }
py::object key_blue(py::object self) { return colour_key(self, "key_blue", 3); }

void colorkey(py::object self, py::object index) {
    // The row must be selected first, because keyRight works on the current row. Green, for
    // example, gives index 1: row 1 is selected, then stepped with the colour flag set.
    entry(self, "config").attr("setCurrentIndex")(index);
    self.attr("keyRight")(true);
}

void key_audio_subtitle(py::object self) {
    py::object page = self.attr("settings").attr("menupage");
    // A value other than PAGE_AUDIO leads back to the audio page. The two literals have to match
    // the PAGE_ constants set in module.cpp, which page_of compares against.
    page.attr("setValue")(py::object(page.attr("value")).equal(global("PAGE_AUDIO")) ? "subtitles" : "audio");
}

void volume(const char* call) {
    // The control is looked up at each key press; without an instance the key does nothing.
    py::object control = py::getattr(global("VolumeControl"), "instance", py::none());
    if (!control.is_none()) control.attr(call)();
}
void volume_up(py::object) { volume("volUp"); }
void volume_down(py::object) { volume("volDown"); }
void volume_mute(py::object) { volume("volMute"); }

void key_number(py::object self, py::object number) {
    py::object streams = entry(self, "streams");
    const auto row = tracks::number_row(py::int_(number).cast<long long>(), rows_in(streams.attr("list")));
    // A number that stands for no row is ignored, and the selection stays where it was.
    if (!row) return;
    // The index is set before keyOk, which reads the stream list's current row when it chooses a
    // stream.
    streams.attr("setIndex")(*row);
    self.attr("keyOk")();
}

// The audio-track interface of the current service, asked now; None when nothing plays.
py::object audio_tracks_now(const py::object& self) {
    py::object service = current_service(self);
    return truthy(service) ? service.attr("audioTracks")() : py::none();
}

void change_audio(py::object self, py::object audio) {
    const long long track = py::int_(audio).cast<long long>();
    py::object tracks_now = audio_tracks_now(self);
    if (!truthy(tracks_now)) return;
    // Tracks count from 0, so the number must be below the count: of three tracks, 2 is selected
    // and 3 is ignored.
    if (py::int_(tracks_now.attr("getNumberOfTracks")()).cast<long long>() > track)
        tracks_now.attr("selectTrack")(track);  // the interface just asked, not one kept from an earlier service
}

void choose_subtitle(const py::object& self, const py::object& streams, const py::object& tuple) {
    py::object selected = self.attr("infobar").attr("selected_subtitle");
    const auto shown = subtitle_value(selected);
    const auto chosen = subtitle_value(tuple);
    // Choosing the shown subtitle again works as a switch. Both sides must be readable as tuples;
    // if either is not, the choice is passed on as a new one.
    if (shown && chosen && tracks::same_track(*shown, *chosen)) {
        self.attr("enableSubtitle")(py::none());  // the one already shown: subtitles off
        // Read before the refresh and set again after it, so the selection stays on the row just
        // switched off.
        py::object index = streams.attr("getIndex")();
        self.attr(own("__updatedInfo"))();
        streams.attr("setIndex")(index);
        return;
    }
    // Only the first five members are passed on, the same five that subtitle_value compares; a
    // tuple of seven loses its last two.
    self.attr("enableSubtitle")(tuple[py::slice(0, 5, 1)]);
    self.attr(own("__updatedInfo"))();
}

// The screen closes only after a stream row was handled. Acting on a settings row, having nothing
// to choose, or an audio choice with no service all leave it open.
void key_ok(py::object self) {
    py::object streams = entry(self, "streams");
    switch (tracks::key_ok(focus_of(self), rows_in(streams.attr("list")))) {
        case tracks::OkAction::AsRight:
            self.attr("keyRight")(false);
            return;
        case tracks::OkAction::Nothing:
            return;
        case tracks::OkAction::ChooseStream:
            break;
    }
    // The first member of a stream row is its payload: on the subtitle page the service's own
    // tuple, on the audio page the number changeAudio takes. None there means nothing is chosen,
    // and the screen just closes.
    py::object first = streams.attr("getCurrent")()[py::int_(0)];
    const tracks::Page page = page_of(self);
    if (page == tracks::Page::Audio && !first.is_none()) {
        if (!truthy(audio_tracks_now(self))) return;  // nothing plays: nothing to choose
        self.attr("changeAudio")(first);
        self.attr(own("__updatedInfo"))();
    } else if (page == tracks::Page::Subtitles && !first.is_none()) {
        choose_subtitle(self, streams, first);
    }
    self.attr("close")(0);
}

void cancel(py::object self) { self.attr("close")(0); }

}  // namespace

void add_keys(ClassBuilder& c) {
    // The argument names are part of the Python interface: callers may pass `audio`, `config`,
    // `idx` or `number` by keyword, so they must stay even where the C++ parameter is called
    // otherwise.
    c.def("changeAudio", &change_audio, py::arg("audio"))
        .handler("keyLeft", &key_left)
        .handler("keyRight", &key_right, py::arg("config") = false)
        .handler("keyRed", &key_red)
        .handler("keyGreen", &key_green)
        .handler("keyYellow", &key_yellow)
        .handler("keyBlue", &key_blue)
        .handler("keyAudioSubtitle", &key_audio_subtitle)
        .def("colorkey", &colorkey, py::arg("idx"))
        .handler("keyUp", &key_up)
        .handler("keyDown", &key_down)
        .handler("volumeUp", &volume_up)
        .handler("volumeDown", &volume_down)
        .handler("volumeMute", &volume_mute)
        .handler("keyNumberGlobal", &key_number, py::arg("number"))
        .handler("keyOk", &key_ok);
}

void add_cancel(ClassBuilder& c) { c.handler("cancel", &cancel); }

}  // namespace kiv::trackmenu
