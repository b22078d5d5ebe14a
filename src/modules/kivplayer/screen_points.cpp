// KIVplayer's resume points: the position stored per title when playback stops, the question
// whether to resume when the title plays again, the reset to the start, and the position
// queries and the seek that the rest of the player uses. The points file is the package's
// store (UTIL.nestedJsonConfigRead / nestedJsonConfigWrite), keyed by the title as record_key
// makes it valid text.
#include <optional>

#include "core/player/resume.h"
#include "player_screen.h"

namespace kiv::player {
namespace {

py::object write_record(const py::object& self, py::object last, py::object percent, py::object save) {
    return global("UTIL").attr("nestedJsonConfigWrite")(
        global("_KIVPLAYER_POINTS_FILE"), py::arg("master_key") = record_key(self),
        py::arg("lastPlayedPosition") = last, py::arg("percent") = percent, py::arg("saveUserPosition") = save);
}

bool written(const py::object& result) { return result.is(py::bool_(true)); }

constexpr host::Private own{"KIVplayer"};

// A failed write is shown in the message dialog; while the player stops, the dialog goes with it,
// so the stop keeps the reason and says it once the player has closed.
void show_write_error(const py::object& self, const py::object& result) {
    if (py::hasattr(self, own("__stopped")))
        self.attr(own("__unstored")) = py::str(result);
    else
        dialog(self, tr("Error"), py::str(result), "error", true);
}

long long second_of(const py::object& pair) { return to_int(py::tuple(pair)[1]).cast<long long>(); }

bool on_top(const py::object& self) {
    return py::getattr(self.attr("session"), "current_dialog", py::none()).is(self);
}

void check_watched(py::object self) {
    // under a message of its own (a decode error at the start) the question would take the keys
    // from it: the repeating timer asks again until the player is on top
    if (!on_top(self)) return;
    self.attr("checkIsWatched_timer").attr("stop")();
    if (is_trailer_title(self)) return;
    host::fallback("KIVplayer.checkIsWatched", "a resume point that cannot be read is no question to ask", [&] {
        py::object record = py::none();
        py::object stored = py::str("");
        try {
            record = global("UTIL").attr("nestedJsonConfigRead")(global("_KIVPLAYER_POINTS_FILE"),
                                                                 py::arg("master_key") = record_key(self));
            stored = record[py::str("last position")];
        } catch (py::error_already_set&) {
            stored = py::str("");
        }
        self.attr("isWatched") = stored;
        if (!truthy(stored)) return;
        const long long position = to_int(stored).cast<long long>();
        const auto time = resume_offer(position);
        if (!time) return;
        self.attr("resumePoint") = py::int_(position);
        std::optional<double> percent;
        host::fallback<py::error_already_set>("KIVplayer.checkIsWatched", "a record without its percentage asks without it",
                                              [&] { percent = to_float(record[py::str("percent")]).cast<double>(); });
        py::object message = tr("Do you want to resume this playback?") + py::str("\n") +
                             tr("Resume position at ") + py::str(*time + percent_part(percent));
        self.attr("showME")(py::arg("show") = false);
        cancel_auto_hide(self);
        dialog(self, tr("Resuming"), message, "question", false, true, false);
        self.attr("question") = "ResumePlay";
    });
}

void save_seek(py::object self) {
    if (is_trailer_title(self)) return;
    host::fallback("KIVplayer.saveSeek", "a position that cannot be stored is not stored", [&] {
        py::object position = self.attr("getCurrentPosition")();
        py::object percent = self.attr("getCurrentPositionPercentage")();
        if (!py::isinstance<py::int_>(position)) return;  // no value: nothing to store
        if (!worth_storing(position.cast<long long>())) return;
        py::object result = write_record(self, py::str(position), py::str(percent), py::str("no"));
        if (!written(result)) show_write_error(self, result);
    });
}

// True when the record was reset; a failed write is shown.
bool reset_record(const py::object& self) {
    py::object result = write_record(self, py::str("0"), py::str("0.0"), py::str("no"));
    if (written(result)) return true;
    show_write_error(self, result);
    return false;
}

void clear_last_position(py::object self) {
    if (is_trailer_title(self)) return;
    host::fallback("KIVplayer.clearLastPosition", "a record that cannot be reset stays", [&] {
        if (reset_record(self)) self.attr("seekTo")(1);
    });
}

void seek_to(py::object self, py::object target) {
    host::fallback("KIVplayer.seekTo", "a service that cannot seek stays where it is", [&] {
        py::object service = current_service(self);
        if (service.is_none()) return;
        py::object seek = service.attr("seek")();
        self.attr("seek") = seek;
        self.attr("length") = seek.attr("getLength")();
        py::object position = seek.attr("getPlayPosition")();
        if (truthy(self.attr("length")) && truthy(position) && second_of(self.attr("length")) > 0)
            seek.attr("seekTo")(to_int(target));
    });
}

py::object current_position(py::object self) {
    try {
        py::object service = current_service(self);
        if (service.is_none()) return py::none();
        py::object seek = service.attr("seek")();
        self.attr("seek") = seek;
        self.attr("length") = seek.attr("getLength")();
        const long long position = second_of(seek.attr("getPlayPosition")());
        if (auto p = position_in_range(position, second_of(self.attr("length")))) return py::int_(*p);
        return py::none();
    } catch (const std::exception&) {
        return py::int_(0);
    }
}

py::object current_percentage(py::object self) {
    try {
        py::object service = current_service(self);
        if (service.is_none()) return py::none();
        py::object seek = service.attr("seek")();
        self.attr("seek") = seek;
        const long long length = second_of(seek.attr("getLength")());
        const long long position = second_of(seek.attr("getPlayPosition")());
        if (auto text = percentage_text(position, length)) return py::str(*text);
        return py::none();
    } catch (const std::exception&) {
        return py::int_(0);
    }
}

}  // namespace

py::object record_key(const py::object& self) {
    py::object title = self.attr("title");
    if (!py::isinstance<py::str>(title)) return title;
    // a film's name that is not UTF-8 holds surrogate escapes, which the store cannot write
    const std::string text = host::wtf8(title);
    const std::string key = points_key(text);
    return key == text ? title : py::str(key);
}

bool film_played_to_end(const py::object& self) {
    try {
        py::object service = current_service(self);
        if (service.is_none()) return false;
        py::object seek = service.attr("seek")();
        if (seek.is_none()) return false;
        return kiv::player::played_to_end(second_of(seek.attr("getPlayPosition")()),
                                          second_of(seek.attr("getLength")()));
    } catch (const std::exception&) {
        return false;  // nothing to tell: the position is stored as at any other stop
    }
}

void forget_resume_point(const py::object& self) {
    if (is_trailer_title(self)) return;
    host::fallback("KIVplayer.forgetResumePoint", "a record that cannot be reset stays", [&] { reset_record(self); });
}

void add_player_points(ClassBuilder& c) {
    c.handler("checkIsWatched", &check_watched)
        .def("saveSeek", &save_seek)
        .def("clearLastPlayedPosition", &clear_last_position)
        .def("seekTo", &seek_to, py::arg("where"))
        .def("getCurrentPosition", &current_position)
        .def("getCurrentPositionPercentage", &current_percentage);
}

}  // namespace kiv::player
