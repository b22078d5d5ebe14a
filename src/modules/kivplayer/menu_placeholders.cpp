// Stand-ins for the player's menu and lookup methods, which the key maps bind and the player
// calls: each only logs that it is not there yet. The player menus replace this file.
#include "player_screen.h"

namespace kiv::player {
namespace {

void not_yet(const char* method) { host::log_error(where(method), "not available yet"); }

}  // namespace

void add_player_menu_placeholders(ClassBuilder& c) {
    c.handler("KIVdialogPopUpMenuResponse", [](py::object) { not_yet("KIVdialogPopUpMenuResponse"); })
        .handler("closeAllKIVdialogs", [](py::object) { not_yet("closeAllKIVdialogs"); })
        .handler("KIVdialogSpoilerInfoStart", [](py::object, py::object, py::object, py::object) {
            not_yet("KIVdialogSpoilerInfoStart");
        }, py::arg("cover") = "", py::arg("spoiler") = "", py::arg("localname") = "")
        .handler("KIVdialogSpoilerInfoStop", [](py::object) { not_yet("KIVdialogSpoilerInfoStop"); })
        .handler("aspectSelection", [](py::object) { not_yet("aspectSelection"); })
        .handler("resolutionSelection", [](py::object) { not_yet("resolutionSelection"); })
        .handler("startMovieInfoDialog", [](py::object) { not_yet("startMovieInfoDialog"); })
        .handler("openSubSupportDownloadScreen", [](py::object) { not_yet("openSubSupportDownloadScreen"); })
        .handler("openEmbeddedSubsList", [](py::object) { not_yet("openEmbeddedSubsList"); })
        .handler("openMenu", [](py::object) { not_yet("openMenu"); })
        .handler("imdbKIV", [](py::object) { not_yet("imdbKIV"); })
        .handler("napuniPrikaziPopUpListu", [](py::object, py::object) { not_yet("napuniPrikaziPopUpListu"); },
                 py::arg("lista"))
        .handler("downloadTMDBinfo", [](py::object, py::object, py::object) { not_yet("downloadTMDBinfo"); },
                 py::arg("imdbID"), py::arg("query"));
}

}  // namespace kiv::player
