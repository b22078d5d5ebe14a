// KIVplayer's answer to the popup list: the chosen row's id, lower-cased, names the action. The
// list is closed before any action runs, so what an action opens lies over the player with the
// player's own keys active underneath.
#include "core/player/seekbar.h"
#include "menus_shared.h"

namespace kiv::player {
namespace {

using menus::Action;

py::object session(const py::object& self) { return self.attr("session"); }

void information(const py::object& self, const char* text) {
    dialog(self, tr("Information"), tr(text), "information", false, false, true);
}

void no_subtitle_plugin(const py::object& self) {
    information(self, "SubsSupport doesn't exists. Please install it first.");
}

// Opens the settings for embedded subtitles if a track is selected. An exception from the check of
// the service, the import of the menu or its opening ends in the error dialog.
void embedded_settings(const py::object& self) {
    try {
        // the service's subtitle interface is read only as a check
        py::object service = current_service(self);
        if (truthy(service)) {
            py::object subtitle = service.attr("subtitle")();
            if (truthy(subtitle)) subtitle.attr("getSubtitleList")();
        }
        // The tuple (0, 0, 0, 0) stands for no selection here. It needs its own comparison because
        // a non-empty tuple counts as true in Python even when its items are all zero.
        py::object selected = self.attr("selected_subtitle");
        if (truthy(selected) && !selected.equal(py::make_tuple(0, 0, 0, 0))) {
            py::object menu = package_module("trackmenu").attr("QuickSubtitlesConfigMenu");
            session(self).attr("open")(menu, py::arg("infobar") = self);
        } else {
            information(self, "The embedded subtitle are not loaded. Load first.");
        }
    } catch (const std::exception& e) {
        dialog(self, tr("Error"), failure_text(e), "error", false, false, true);
    }
}

void player_info(const py::object& self) {
    py::object util = global("UTIL");
    // The lambda turns whatever getPluginVersion returns into text, so a result that is not a
    // string can still be shown.
    auto version = [&](const char* name) { return std::string(py::str(util.attr("getPluginVersion")(name))); };
    const std::string text = menus::player_info_text({std::string(py::str(global("_PLUGIN_NAME"))), version("kivplayer"),
                                                      version("enigma2-plugin-extensions-subssupport"),
                                                      version("enigma2-plugin-systemplugins-serviceapp"),
                                                      version("ffmpeg"), std::string(py::str(global("_GODINA")))});
    dialog(self, tr("About project"), host::fs_str(text), "information");
}

// The filters module is fetched inside the try block, so a failing import is shown as a dialog
// just like a screen that fails to open.
void video_enhancement(const py::object& self) {
    try {
        session(self).attr("open")(package_module("filters").attr("VideoEnhancementSetup"));
    } catch (const std::exception& e) {
        dialog(self, tr("Error"), failure_text(e), "error", true);
    }
}

void add_bookmark(const py::object& self) {
    if (is_trailer_title(self)) {
        information(self, "Not allowed in Trailer mode.");
        return;
    }
    py::object position = self.attr("getCurrentPosition")();
    host::fallback("KIVplayer.addBookmark", "a position or file that fails keeps no bookmark", [&] {
        // Two cases leave without a message: position 0, and a time text that is not eight
        // characters long, the length of 01:23:45.
        const long long p = to_int(position).cast<long long>();
        // 0 is what a failed position read gives: no bookmark there, and the resume point stays
        if (p == 0 || time_text(p).size() != 8) return;
        // One write sets both the user's mark and the last played position to the same value p and
        // puts the percentage back to 0, so adding a bookmark also moves the resume point.
        py::object written = global("UTIL").attr("nestedJsonConfigWrite")(
            global("_KIVPLAYER_POINTS_FILE"), py::arg("master_key") = record_key(self),
            py::arg("lastPlayedPosition") = p, py::arg("percent") = 0, py::arg("saveUserPosition") = p);
        // Success is the object True itself. Any other return value is taken as the reason for the
        // failure and shown as text.
        if (!written.is(py::bool_(true))) dialog(self, tr("Error"), py::str(written), "error", true);
    });
}

// The target is cut out of the row id, so the id must reach this function whole. If the seek
// throws, the subtitle refresh and the timer cancel below are skipped.
void go_to_bookmark(const py::object& self, const std::string& id) {
    const std::string piece = menus::bookmark_piece(id);
    host::fallback("KIVplayer.goToBookmark", "a mark the service cannot seek to is passed over", [&] {
        self.attr("seekTo")(host::fs_str(piece));
        // The flag is set before the timer is started, so it is already true when the timer first
        // fires, 1000 ms later.
        if (subtitles_loaded(self)) {
            set_global("SUBTITLES_NEED_REFRESH", py::bool_(true));
            self.attr("refreshSubtitleTimer").attr("start")(1000, false);
        }
        // This step has its own fallback because the seek is already done by now; a failing cancel
        // must not be reported as a failed seek.
        host::fallback("KIVplayer.goToBookmark", "an infobar timer that is gone needs no cancel", [&] {
            py::object timer = self.attr("timerInfobar");
            if (truthy(timer)) timer.attr("cancel")();
        });
    });
}

// The id is turned into an action plus the values some actions need: fps is used by SetFps and
// backend by Reload. Only Bookmark needs the id itself. The switch has no default, so a new Action
// needs its own case or it does nothing.
void act(const py::object& self, const std::string& id) {
    const menus::Chosen chosen = menus::action_for(id);
    switch (chosen.action) {
        case Action::None:
            return;
        case Action::DownloadBrowseSubtitle:
            if (subtitle_plugin())
                self.attr("openSubSupportDownloadScreen")();
            else
                no_subtitle_plugin(self);
            return;
        // The braces give the two locals their own scope; without them the later case labels would
        // jump over their initialisation, which C++ rejects. The seeker and the screen share one
        // settings object.
        case Action::SearchSettings: {
            if (!subtitle_plugin()) return no_subtitle_plugin(self);
            py::object settings = global("initSubsSettings")().attr("search");
            py::object seeker = global("E2SubsSeeker")(session(self), settings, true);
            session(self).attr("open")(global("SubsSearchSettings"), settings, seeker, true);
            return;
        }
        case Action::StyleSettings:
            if (!subtitle_plugin()) return no_subtitle_plugin(self);
            session(self).attr("open")(global("SubsSetupExternal"), global("initSubsSettings")().attr("external"));
            return;
        // Unlike the three subtitle actions above, this one and the frame rate menu below return
        // silently when the subtitle plugin is absent; a message appears only when no external
        // subtitle is loaded.
        case Action::SubtitleOffset:
            if (!subtitle_plugin()) return;
            if (truthy(self.attr("isSubsLoaded")()))
                self.attr("subsDelayPlus")(py::arg("zero") = true);
            else
                information(self, "The external subtitle are not loaded. Load first.");
            return;
        case Action::SubtitleChangeFps:
            if (!subtitle_plugin() || idle_or_clip(self)) return;
            // This opens a further popup list, which works because popup_response() has already
            // stopped the one the choice came from.
            if (truthy(self.attr("isSubsLoaded")()))
                self.attr("napuniPrikaziPopUpListu")("subtitleChangeFPSmenu");
            else
                information(self, "The external subtitle are not loaded. Load first.");
            return;
        case Action::SetFps:
            self.attr("setSubsFps")(py::float_(chosen.fps));
            return;
        // The rate comes from the player's own movieFPS attribute, not from the chosen row as in
        // SetFps.
        case Action::MovieFps:
            self.attr("setSubsFps")(self.attr("movieFPS"));
            return;
        case Action::EmbeddedSubtitleList:
            self.attr("openEmbeddedSubsList")();
            return;
        case Action::EmbeddedSettings:
            return embedded_settings(self);
        case Action::AudioList:
            session(self).attr("open")(global("AudioSelection"), py::arg("infobar") = self);
            return;
        case Action::Reload:
            self.attr("stopService")(py::arg("reload_with") = chosen.backend);
            return;
        case Action::AspectRatio:
            self.attr("aspectSelection")();
            return;
        case Action::VideoResolution:
            self.attr("resolutionSelection")();
            return;
        case Action::PlayerOptions:
            session(self).attr("open")(global("KIVconfig"));
            return;
        case Action::PlayerInfo:
            return player_info(self);
        case Action::VideoEnhancement:
            return video_enhancement(self);
        case Action::AddBookmark:
            return add_bookmark(self);
        // Nothing is cleared at this point: the dialog only asks, and the question attribute
        // records what the pending answer is about.
        case Action::ClearBookmarks:
            dialog(self, tr("Question"), tr("Are you sure? This action cannot be undone!"), "question", false, true);
            self.attr("question") = "ClearBookmarks";
            return;
        case Action::SeekToStart:
            self.attr("clearLastPlayedPosition")();
            return;
        case Action::Bookmark:
            return go_to_bookmark(self, id);
    }
}

// The field is made text before lower() is called, so a value that is not a string does not raise:
// None becomes "none".
py::str lowered(const py::object& field) { return py::str(py::str(field).attr("lower")()); }

// The three fields are emptied first, so if reading the list throws, no earlier choice is left
// behind. The response is read before the list is stopped; item 1 is the id that picks the action,
// while item 0 is only stored.
void popup_response(py::object self) {
    self.attr("popup_response") = "";
    self.attr("popup_response1") = "";
    self.attr("popup_response2") = "";
    py::object list = self.attr("cacheDialogPopUP");
    self.attr("popup_response") = lowered(py::tuple(list.attr("response")())[0]);
    self.attr("popup_response1") = lowered(py::tuple(list.attr("response")())[1]);
    self.attr("KIVdialogPopUpMenuStop")();
    act(self, host::fs_bytes(self.attr("popup_response1")));
}

}  // namespace

// This is the single entry point: the actions above are reached only through this handler, by the
// id of the chosen row.
void add_player_menu_actions(ClassBuilder& c) { c.handler("KIVdialogPopUpMenuResponse", &popup_response); }

}  // namespace kiv::player
