// QuickSubtitlesConfigMenu: the host's subtitle settings that fit the kind of the subtitle the
// player shows, the video frame rate for text subtitles, the delay in steps on the digit keys,
// and half a second after a change of the delay or the subtitle frame rate a pause of 100 ms,
// so that the player takes up the subtitles at the new timing.
#include "core/tracks/quickmenu.h"
#include "trackmenu.h"

namespace kiv::trackmenu {
namespace {

// The row of a dotted key, or None when the image lacks the setting: its setup file has no
// such item (the host answers ("", None)) or its configuration no such element.
py::object menu_item(const char* key) {
    py::object row;
    try {
        row = global("getConfigMenuItem")(key);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_AttributeError)) throw;
        return py::none();
    }
    if (!py::isinstance<py::tuple>(row) || py::len(row) < 2 || row[py::int_(1)].is_none()) return py::none();
    return row;
}

tracks::SubtitleKind kind_of(const py::object& subtitle) {
    py::object first;
    try {
        first = subtitle[py::int_(0)];
    } catch (py::error_already_set&) {
        return tracks::SubtitleKind::Text;  // no kind to read: the menu for text subtitles
    }
    if (first.equal(py::int_(0))) return tracks::SubtitleKind::Dvb;
    if (first.equal(py::int_(1))) return tracks::SubtitleKind::Teletext;
    return tracks::SubtitleKind::Text;
}

// On close the timers stop; a pause whose resume is still pending is resumed at once, so the
// player is never left paused by this menu.
void stop_timers(const py::object& self) {
    self.attr("wait").attr("stop")();
    py::object resume = self.attr("resume");
    if (truthy(resume.attr("isActive")())) {
        resume.attr("stop")();
        py::object infobar = self.attr("infobar");
        infobar.attr("setSeekState")(infobar.attr("SEEK_STATE_PLAY"));
    }
}

void construct(py::object self, py::object session, py::object infobar) {
    global("Screen").attr("__init__")(self, session);
    self.attr("infobar") = infobar_or_session(session, infobar);
    take_skin_name(self, "KIVplayerEmbeddedSubsConfig_");
    self.attr("wait") = host::timer(self, "resyncSubtitles");
    self.attr("resume") = host::timer(self, "resyncSubtitlesResume");
    host::put(self, {{"videofps", global("Label")("")}});
    const tracks::SubtitleKind kind = kind_of(self.attr("infobar").attr("selected_subtitle"));
    py::list menu;
    for (const char* key : tracks::quick_menu_keys(kind)) {
        py::object row = menu_item(key);
        if (row.is_none()) {
            host::log_note("QuickSubtitlesConfigMenu", std::string("the image has no ") + key + ": its row is left out");
            continue;
        }
        menu.append(row);
    }
    if (kind == tracks::SubtitleKind::Text) {
        const std::string fps = py::str(self.attr("getFps")());
        host::set_text(entry(self, "videofps"),
                       tr("Video: %s fps").attr("__mod__")(py::str(tracks::fps_label_text(fps))));
    }
    global("ConfigListScreen").attr("__init__")(self, menu, session, py::arg("on_change") = self.attr("changedEntry"));
    host::actions(self, "actions", host::NumberActionMap, {"SetupActions"},
                  {{"cancel", "cancel"},
                   {"ok", "ok"},
                   {"1", "keyNumber"},
                   {"3", "keyNumber"},
                   {"4", "keyNumber"},
                   {"6", "keyNumber"},
                   {"7", "keyNumber"},
                   {"9", "keyNumber"},
                   {"0", "keyNumber"}},
                  -2);
    self.attr("onLayoutFinish").attr("append")(self.attr("layoutFinished"));
    py::object ref = py::weakref(self);
    self.attr("onClose").attr("append")(py::cpp_function([ref] {
        py::object screen = ref();
        if (!screen.is_none()) host::guarded("QuickSubtitlesConfigMenu.onClose", [&] { stop_timers(screen); });
    }));
}

void layout_finished(py::object self) {
    if (truthy(host::text_of(entry(self, "videofps")))) return;
    py::object config = entry(self, "config");
    const int row_height = config.attr("l").attr("getItemSize")().attr("height")().cast<int>();
    const int rows = static_cast<int>(py::len(config.attr("getList")()));
    py::object window = self.attr("instance");
    const int width = window.attr("size")().attr("width")().cast<int>();
    window.attr("resize")(global("eSize")(width, row_height * rows + 10));
}

void key_number(py::object self, py::object number) {
    py::object delay_row = menu_item(tracks::kDelayKey);
    if (delay_row.is_none() || !entry(self, "config").attr("getCurrent")().equal(delay_row)) return;
    py::object item = delay_row[py::int_(1)];
    py::object choices = item.attr("choices");
    const long long delay = tracks::delay_after_digit(
        py::int_(number).cast<int>(), py::int_(item.attr("value")).cast<long long>(),
        py::int_(choices[py::int_(0)]).cast<long long>(), py::int_(choices[py::int_(-1)]).cast<long long>());
    item.attr("value") = py::str(std::to_string(delay));
    entry(self, "config").attr("invalidate")(delay_row);
    self.attr("wait").attr("start")(500, true);
}

void changed_entry(py::object self) {
    py::object current = entry(self, "config").attr("getCurrent")();
    for (const char* key : {tracks::kDelayKey, tracks::kFpsKey}) {
        py::object row = menu_item(key);
        if (!row.is_none() && current.equal(row)) {
            self.attr("wait").attr("start")(500, true);
            return;
        }
    }
}

void resync(py::object self) {
    py::object infobar = self.attr("infobar");
    infobar.attr("setSeekState")(infobar.attr("SEEK_STATE_PAUSE"));
    self.attr("resume").attr("start")(100, true);
}

void resync_resume(py::object self) {
    py::object infobar = self.attr("infobar");
    infobar.attr("setSeekState")(infobar.attr("SEEK_STATE_PLAY"));
}

py::str get_fps(py::object self) {
    py::object service = current_service(self);
    py::object info = truthy(service) ? service.attr("info")() : py::none();
    if (!truthy(info)) return py::str("");
    py::object rate = info.attr("getInfo")(global("iServiceInformation").attr("sFrameRate"));
    return py::str(tracks::fps_text(py::float_(rate).cast<double>()));
}

void cancel(py::object self) { self.attr("close")(); }

void ok(py::object self) {
    global("config").attr("subtitles").attr("save")();
    self.attr("close")();
}

}  // namespace

void add_quick_menu(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("infobar"))
        .handler("layoutFinished", &layout_finished)
        .handler("keyNumber", &key_number, py::arg("number"))
        .handler("changedEntry", &changed_entry)
        .handler("resyncSubtitles", &resync)
        .handler("resyncSubtitlesResume", &resync_resume)
        .def("getFps", &get_fps)
        .handler("cancel", &cancel)
        .handler("ok", &ok);
}

}  // namespace kiv::trackmenu
