// trackmenu: the player's audio-track and subtitle screens. For now a shell: the module starts
// and defines its three classes on their host bases, so that the player can bind them; the
// screens themselves come with the track selection.
#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;
namespace host = kiv::host;

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.ConfigList", {"ConfigListScreen"});
    py::object screen = host::global("Screen");
    py::object config_list_screen = host::global("ConfigListScreen");
    host::ClassBuilder audio(m, "AudioSelection", {screen, config_list_screen});
    host::ClassBuilder subtitles(m, "SubtitleSelection", {audio.cls()});
    host::ClassBuilder quick(m, "QuickSubtitlesConfigMenu", {config_list_screen, screen});
}

}  // namespace

KIV_MODULE(body)
