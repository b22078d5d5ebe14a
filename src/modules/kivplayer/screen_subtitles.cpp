// KIVplayer's external subtitles: the delay keys move the subtitle plugin's delay in 200 ms
// steps, within a minute either way, and show it on the offset display; the local search finds
// a subtitle file beside the film (a WebVTT one is turned into SubRip first).
#include "core/files.h"
#include "core/player/subtitles.h"
#include "player_screen.h"

namespace kiv::player {
namespace {

void delay_step(const py::object& self, bool plus, bool zero) {
    if (!subtitle_plugin()) {
        dialog(self, tr("Information"), tr("SubsSupport doesn't exists. Please install it first."), "information",
               false, false, true);
        return;
    }
    if (!truthy(self.attr("isSubsLoaded")())) return;
    self.attr("showME")(py::arg("show") = false);
    const long long current = to_int(self.attr("getSubsDelay")()).cast<long long>();
    const DelayStep step = kiv::player::delay_step(current, plus, zero, py::str(tr("Delayed by")), py::str(tr("Ahead by")));
    self.attr("setSubsDelay")(step.delay);
    self.attr("dialogSubsOffset").attr("setStatus")(py::str(step.status));
}

void delay_plus(py::object self, py::object zero) { delay_step(self, true, truthy(zero)); }
void delay_minus(py::object self) { delay_step(self, false, false); }

py::object local_subtitles(py::object self, const Path& film) {
    // the start check lists the folder ahead, a slice at a time
    const std::vector<std::string>* listed = start_candidates(self, film.bytes);
    const auto chosen = pick_subtitle(film.bytes, listed ? *listed : subtitle_candidates(film.bytes));
    if (!chosen) return py::str("");
    if (is_webvtt(*chosen) && truthy(self.attr("convertVTT")) && kiv::files::exists(*chosen)) {
        host::import_relative(host::this_module(), ".stuff").attr("vtt_to_srt")(host::fs_str(*chosen));
        return host::fs_str(subtitle_stem(film.bytes) + ".srt");
    }
    return host::fs_str(*chosen);
}

}  // namespace

void add_player_subtitles(ClassBuilder& c) {
    c.handler("subsDelayPlus", &delay_plus, py::arg("zero") = false)
        .handler("subsDelayMinus", &delay_minus)
        .def("getAllLocalSubtitles", &local_subtitles, py::arg("movie_path_and_filename"));
}

}  // namespace kiv::player
