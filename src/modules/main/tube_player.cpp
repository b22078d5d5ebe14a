// TubePlayer: the host's movie player for a music file, left at once by Exit, Stop or the end of
// the file, without a question and without the movie list. A song the back-end cannot play
// leaves it too, and the screen below says why.
#include "core/player/play_links.h"
#include "core/text.h"
#include "main.h"

namespace kiv::fm {
namespace {

const char* kWhere = "TubePlayer";

// Whether the back-end has not yet reported a play position: its error or its end is then a
// start that failed. A service that cannot be asked has not started.
bool never_started(const py::object& self) {
    try {
        py::object service = self.attr("session").attr("nav").attr("getCurrentService")();
        if (service.is_none()) return true;
        py::object seek = service.attr("seek")();
        if (seek.is_none()) return true;
        return py::int_(py::tuple(seek.attr("getPlayPosition")())[0]).cast<long long>() == -1;
    } catch (const std::exception&) {
        return true;
    }
}

// The back-end's own reason (the text of its error event), valid text; "" when it gives none.
std::string backend_reason(const py::object& self) {
    std::string reason;
    host::guarded(kWhere, [&] {
        py::object info = self.attr("session").attr("nav").attr("getCurrentService")().attr("info")();
        py::object keys = global("iServiceInformation");
        py::object text = info.attr("getInfoString")(py::object(keys.attr("sUser")) + py::int_(12));
        if (py::isinstance<py::str>(text)) reason = kiv::text::trim(host::fs_bytes(host::valid_text(text)));
    });
    return reason;
}

// Leaves the player once; the message opens from the screen below when the player has gone, and
// the opener still hears of the close.
void leave_saying(const py::object& self, const std::string& reason) {
    if (py::hasattr(self, "_TubePlayer__left")) return;
    self.attr("_TubePlayer__left") = true;
    host::log_error(kWhere, "could not play the song: " + (reason.empty() ? std::string("no reason given") : reason));
    py::object text = tr("This file cannot be played.");
    if (!reason.empty()) text = text + py::str("\n") + host::fs_str(reason);
    py::object session = self.attr("session");
    py::object opener = py::getattr(self, "callback", py::none());
    self.attr("callback") = py::cpp_function([session, text, opener](const py::args& values) {
        host::guarded(kWhere, [&] {
            py::object box = global("MessageBox");
            session.attr("open")(box, text, py::arg("type") = box.attr("TYPE_ERROR"));
        });
        if (!opener.is_none()) opener(*values);
    });
    self.attr("close")();
}

// The back-end's error (evUser + 12) or the DVB back-end's failed tune, before the song played.
void backend_error(py::object self) {
    if (never_started(self)) leave_saying(self, backend_reason(self));
}

void backend_tune_failed(py::object self) {
    if (never_started(self)) leave_saying(self, "");
}

void construct(py::object self, py::object session, py::object service) {
    global("MoviePlayer").attr("__init__")(self, session, service);
    self.attr("skinName") = "MoviePlayer";
    // Put in place of the base's own map under this name.
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "InfobarSeekActions", "MediaPlayerActions", "MovieSelectionActions"},
                  {{"cancel", "leavePlayer"}, {"stop", "leavePlayer"}}, -2);
    // a song whose name the host refuses plays through a link of ours, which goes with the player
    const std::string link = host::fs_bytes(service.attr("getPath")());
    if (kiv::play_links::is_ours(link))
        self.attr("onClose").attr("append")(py::cpp_function([link] { kiv::play_links::remove(link); }));
    // the host's movie player keeps silent when its back-end cannot play the file
    py::object events = global("iPlayableService");
    py::dict map;
    map[py::object(events.attr("evUser")) + py::int_(12)] = host::callback(self, "_TubePlayer__backendError");
    map[events.attr("evTuneFailed")] = host::callback(self, "_TubePlayer__tuneFailed");
    self.attr("_TubePlayer__failures") = global("ServiceEventTracker")(py::arg("screen") = self, py::arg("eventmap") = map);
}

void leave_player(py::object self) { self.attr("close")(); }

// The end of the file; a back-end that ends before it played anything could not read it.
void eof(py::object self, py::object /*playing*/) {
    if (never_started(self))
        leave_saying(self, "");
    else if (!py::hasattr(self, "_TubePlayer__left"))
        self.attr("close")();
}
void show_movies(py::object) {}

}  // namespace

void add_tube_player(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("service"))
        .handler("leavePlayer", &leave_player)
        .handler("doEofInternal", &eof, py::arg("playing"))
        .handler("showMovies", &show_movies)
        .handler("__backendError", &backend_error)
        .handler("__tuneFailed", &backend_tune_failed);
}

}  // namespace kiv::fm
