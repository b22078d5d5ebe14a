// TubePlayer: the host's movie player for a music file, left at once by Exit, Stop or the end of
// the file, without a question and without the movie list.
#include "core/player/play_links.h"
#include "main.h"

namespace kiv::fm {
namespace {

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
}

void leave_player(py::object self) { self.attr("close")(); }
void eof(py::object self, py::object /*playing*/) { self.attr("close")(); }
void show_movies(py::object) {}

}  // namespace

void add_tube_player(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("service"))
        .handler("leavePlayer", &leave_player)
        .handler("doEofInternal", &eof, py::arg("playing"))
        .handler("showMovies", &show_movies);
}

}  // namespace kiv::fm
