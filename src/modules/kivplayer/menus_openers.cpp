// KIVplayer's openers: the colour, info, EPG and menu keys open the movie-information overlay,
// the aspect and resolution selectors, the subtitle plugin's menu, the embedded-subtitle list and
// the settings menu; the overlay's two hooks swap the key maps; closeAllKIVdialogs hides every
// overlay at once; imdbKIV hands the film to the IMDb plugin.
#include "menus_shared.h"

namespace kiv::player {

// Undoes spoiler_info_start, waking the player's own key map before it shuts the overlay's two
// maps. close_overlays reaches it through its Python name without asking whether the overlay is
// up, so it also runs when there is nothing to close and must still leave the player's keys
// working.
void spoiler_info_stop(py::object self) {
    py::object own = entry(self, "actions");
    own.attr("setEnabled")(true);
    own.attr("execBegin")();
    py::object map = entry(self, "dialog_spoiler_info");
    map.attr("setEnabled")(false);
    map.attr("execEnd")();
    py::object overlay = self.attr("dialogSpoilerInfos");
    entry(overlay, "actions").attr("execEnd")();
    overlay.attr("stop")();
}

namespace {

// The player's key map goes to sleep before the overlay's maps begin, so no key press is answered
// by both. Each execBegin here has its execEnd in spoiler_info_stop; a map added on one side needs
// its partner on the other.
void spoiler_info_start(py::object self, py::object cover, py::object spoiler, py::object localname) {
    py::object own = entry(self, "actions");
    own.attr("setEnabled")(false);
    own.attr("execEnd")();
    py::object map = entry(self, "dialog_spoiler_info");
    map.attr("setEnabled")(true);
    map.attr("execBegin")();
    py::object overlay = self.attr("dialogSpoilerInfos");
    entry(overlay, "actions").attr("execBegin")();
    overlay.attr("start")(cover, spoiler, localname);
}

bool shown(const py::object& self, const char* overlay) { return truthy(self.attr(overlay).attr("Shown")); }

// Each stop goes through the method on self and only for an overlay whose Shown flag is set. The
// first three overlays have to exist as attributes, since a missing one raises; only the offset
// display may be absent.
void close_all(py::object self) {
    if (shown(self, "dialogSpoilerInfos")) self.attr("KIVdialogSpoilerInfoStop")();
    if (shown(self, "cacheDialogPopUP")) self.attr("KIVdialogPopUpMenuStop")();
    if (shown(self, "cacheDialog")) self.attr("KIVdialogStop")();
    host::fallback("KIVplayer.closeAll", "an offset display that is gone needs no stop", [&] {
        py::object offset = self.attr("dialogSubsOffset");
        if (truthy(offset.attr("Shown"))) offset.attr("stop")();
    });
}

// Guard P (something plays) and guard O (the offset display is down).
bool may_open(const py::object& self) { return !idle_or_clip(self) && !offset_display_up(self); }

// A falsy timerInfobar means there is nothing to cancel. The openers that show the infobar cancel
// first, so an earlier countdown cannot run on into the menu they are about to open.
void cancel_timer(const py::object& self) {
    py::object timer = self.attr("timerInfobar");
    if (truthy(timer)) timer.attr("cancel")();
}

// Unlike close_all this doesn't look at Shown, and it leaves cacheDialog and the offset display
// alone.
void close_overlays(const py::object& self) {
    self.attr("KIVdialogSpoilerInfoStop")();
    self.attr("KIVdialogPopUpMenuStop")();
}

// Has to run before a popup is filled: fill_and_show finds the widget to place the menu by from
// button_index, so index 7 means the menu is set by "button7".
void mark_button(const py::object& self, int index) {
    self.attr("setIndex")(index, self.attr("internalSkin_button_x_offset"), self.attr("internalSkin_button_y_offset"));
    self.attr("setMsgText")(index);
    self.attr("showME")(py::arg("show") = true);
}

void aspect_selection(py::object self) {
    if (!may_open(self)) return;
    close_overlays(self);
    global("KIVaspectSelection")(self.attr("session")).attr("aspectSelection")();
}

void resolution_selection(py::object self) {
    if (!may_open(self)) return;
    close_overlays(self);
    // False is in place before the read, so a read that fails leaves a usable value for the line
    // after the fallback.
    py::object all = py::bool_(false);
    host::fallback("KIVplayer.resolutionSelection", "a setting that cannot be read counts as off",
                   [&] { all = player_setting("showunsupportedresolutions").attr("value"); });
    self.attr("showUnsupportedResolution") = all;
    global("KIVresolutionSelection")(self.attr("session"))
        .attr("resolutionSelection")(py::arg("showAllresolutions") = self.attr("showUnsupportedResolution"));
}

// Closes only the popup menu first, because the information overlay is the very thing being
// opened.
void start_movie_info(py::object self) {
    if (!may_open(self)) return;
    cancel_timer(self);
    self.attr("KIVdialogPopUpMenuStop")();
    mark_button(self, 4);
    self.attr("KIVdialogSpoilerInfoStart")(self.attr("cover"), self.attr("spoiler"), self.attr("localName"));
}

void open_subtitle_plugin(py::object self) {
    // Without the subtitle plugin the key does nothing at all: the infobar timer and any open
    // overlay stay as they were.
    if (!may_open(self) || !subtitle_plugin()) return;
    cancel_timer(self);
    close_overlays(self);
    self.attr("showME")(py::arg("show") = true);
    self.attr("subsMenu")();
}

// The list is a screen of its own on the session, so no overlay is closed and no button marked;
// the player passes itself as infobar. This opener has no may_open guard.
void open_embedded_list(py::object self) {
    self.attr("session").attr("open")(global("SubtitleSelection"), py::arg("infobar") = self);
}

void open_menu(py::object self) {
    if (!may_open(self)) return;
    cancel_timer(self);
    // The path is refreshed only while subtitles are loaded; otherwise subsPath keeps its last
    // value.
    if (subtitles_loaded(self)) self.attr("subsPath") = self.attr("getSubsPath")();
    close_overlays(self);
    mark_button(self, 7);
    // The text picks the branch in fill_and_show and must match it exactly, because an unknown
    // name yields a list without rows.
    self.attr("napuniPrikaziPopUpListu")("settingsMenu");
}

void imdb(py::object self) {
    try {
        // Called directly and inside the try, so a failure while closing the overlay also ends in
        // the log and the error message.
        spoiler_info_stop(self);
        py::object plugin = py::module_::import("Plugins.Extensions.IMDbKIV.plugin");
        py::object id = self.attr("imdbID");
        // The type test comes first so that None or a number is never read as text. "tt0000001"
        // starts with "tt" and opens the confirm screen; "0000001" or None falls to the search by
        // justTitle.
        if (py::isinstance<py::str>(id) && host::fs_bytes(id).rfind("tt", 0) == 0)
            self.attr("session").attr("open")(plugin.attr("KIVimdbConfirmMovie"), id, tr("Please wait..."));
        else
            self.attr("session").attr("open")(plugin.attr("KIVimdbAutoStart"), self.attr("justTitle"));
    } catch (const std::exception& e) {
        // the user is told to install the plugin; the log keeps what really failed
        host::log_error(where("imdbKIV"), host::describe(e));
        dialog(self, tr("Error"), tr("IMDb-KIV plugin is not installed!\nPlease install it."), "error", false, false,
               true);
    }
}

}  // namespace

void add_player_openers(ClassBuilder& c) {
    // The openers above call these methods by their Python names, so a renamed entry breaks them
    // at run time and not at compile time.
    c.def("KIVdialogSpoilerInfoStart", &spoiler_info_start, py::arg("cover") = "", py::arg("spoiler") = "",
          py::arg("localname") = "")
        .handler("KIVdialogSpoilerInfoStop", &spoiler_info_stop)
        .def("closeAllKIVdialogs", &close_all)
        .handler("aspectSelection", &aspect_selection)
        .handler("resolutionSelection", &resolution_selection)
        .handler("startMovieInfoDialog", &start_movie_info)
        .handler("openSubSupportDownloadScreen", &open_subtitle_plugin)
        .handler("openEmbeddedSubsList", &open_embedded_list)
        .handler("openMenu", &open_menu)
        .handler("imdbKIV", &imdb);
}

}  // namespace kiv::player
