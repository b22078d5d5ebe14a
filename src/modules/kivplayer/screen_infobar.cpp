// KIVplayer is its own infobar: the title lines, the end time and a bar of seven buttons with a
// marker and a caption. Here the bar comes and goes, the marker moves, and OK and the direction
// keys act by the marked button, the player's state and the overlay that is up.
#include "core/player/controls.h"
#include "player_screen.h"

namespace kiv::player {
namespace {

// Entry 0 belongs to button 1. The texts are handed to `_` as they stand, so respelling one
// changes the key its translation is looked up by.
const char* kCaptions[] = {"Play", "Pause", "Stop", "Information's", "Bookmarks", "Subtitles/Audio", "Settings"};

// Builds the widget's name from the index, so 3 gives "button3"; the index is not checked against
// the seven buttons.
py::object button(const py::object& self, const py::object& index) {
    return entry(self, ("button" + std::string(py::str(index))).c_str());
}

// Places the marker relative to the button's present position, not the marker's own, so repeated
// moves do not add up. A button at (100, 600) with offsets 5 and -3 puts the marker at (105, 597).
void marker_offsets_move(const py::object& self, const py::object& index, const py::object& dx, const py::object& dy) {
    py::object at = button(self, index).attr("instance").attr("position")();
    py::object x = at.attr("x")() + dx;
    py::object y = at.attr("y")() + dy;
    entry(self, "marker").attr("instance").attr("move")(global("ePoint")(x, y));
}

void show_me(py::object self, py::object show) {
    const bool up = truthy(show);
    // `shown` is the record that counts: code that hides the screen without updating it would turn
    // the next hide or show into a no-op or a repeat.
    if (up == truthy(self.attr("shown"))) return;
    self.attr(up ? "show" : "hide")();
    self.attr("shown") = up;
    // The buttons and the marker are switched one by one along with the screen, so a new button
    // must be added to this range too.
    for (int i = 1; i <= 7; ++i) entry(self, ("button" + std::to_string(i)).c_str()).attr("instance").attr(up ? "show" : "hide")();
    entry(self, "marker").attr("instance").attr(up ? "show" : "hide")();
}

void set_caption(py::object self, py::object index) {
    py::dict captions;
    for (int i = 1; i <= 7; ++i) captions[py::int_(i)] = kCaptions[i - 1];
    py::object caption = captions[index];  // no caption for another number: a KeyError
    host::set_text(entry(self, "msg"), global("_")(caption));
}

// Moves the mark without touching the caption; a caller that wants both also calls setMsgText.
void set_index(py::object self, py::object index, py::object dx, py::object dy) {
    self.attr("button_index") = index;
    marker_offsets_move(self, index, dx, dy);
}

// Does nothing while the player is idle or the bar is hidden. The new index is stored before
// caption and marker follow, so a failure in between leaves it already advanced; the overlays are
// then closed.
void left_right(py::object self, py::object dx, py::object dy, py::object right) {
    try {
        if (play_state(self) == PlayState::Idle || !truthy(self.attr("shown"))) return;
        const int next = next_button(self.attr("button_index").cast<int>(), truthy(right));
        self.attr("button_index") = next;
        self.attr("setMsgText")(next);
        marker_offsets_move(self, py::int_(next), dx, dy);
    } catch (const std::exception&) {
        self.attr("closeAllKIVdialogs")();
    }
}

void key_ok(py::object self) {
    bool offset_up = offset_display_up(self);
    // With the offset display up, OK only takes that display down. If guarded returns false, the
    // key goes on to its ordinary action.
    if (offset_up && host::guarded(where("ok"), [&] { self.attr("dialogSubsOffset").attr("stop")(); })) return;
    OkContext context;
    context.bar_shown = truthy(self.attr("shown"));
    // An index that is not a whole number is passed on as 0, which is none of the buttons 1 to 7,
    // rather than failing the cast.
    context.button = py::isinstance<py::int_>(self.attr("button_index")) ? self.attr("button_index").cast<int>() : 0;
    context.state = play_state(self);
    context.broadcast_clip = plays_broadcast_clip(self);
    const OkAction action = ok_action(context);
    switch (action) {
        case OkAction::ShowBar: self.attr("showME")(py::arg("show") = true); return;
        case OkAction::PlayPause: self.attr("playpauseService")(); return;
        case OkAction::Stop: self.attr("stopService")(); return;
        case OkAction::Information:
            self.attr("KIVdialogSpoilerInfoStart")(self.attr("cover"), self.attr("spoiler"), self.attr("localName"));
            return;
        // The three menus break instead of returning, so only they reach the test below that can
        // stop the bar from hiding.
        case OkAction::Bookmarks: self.attr("napuniPrikaziPopUpListu")("bookmarkMenu"); break;
        case OkAction::SubtitlesMenu: self.attr("napuniPrikaziPopUpListu")("subtitlesMenu"); break;
        case OkAction::SettingsMenu:
            // Refreshed before the menu is filled, and only with subtitles loaded; otherwise the
            // stored path stays as it is.
            if (subtitles_loaded(self)) self.attr("subsPath") = self.attr("getSubsPath")();
            self.attr("napuniPrikaziPopUpListu")("settingsMenu");
            break;
        default: return;
    }
    if (keeps_bar_up(action)) cancel_auto_hide(self);
}

// Up and down share this handler: both open the seek bar, and do nothing while the offset display
// is up.
void up_down(py::object self) {
    if (offset_display_up(self)) return;
    cancel_auto_hide(self);
    self.attr("startMojSeekBar")();
}

// Closes the spoiler and popup overlays first, whatever the key goes on to do.
void side(const py::object& self, bool right) {
    self.attr("KIVdialogSpoilerInfoStop")();
    self.attr("KIVdialogPopUpMenuStop")();
    cancel_auto_hide(self);
    const bool shown = truthy(self.attr("shown"));
    switch (side_action(offset_display_up(self), shown)) {
        case SideAction::SubtitleDelay:
            if (host::guarded(where(right ? "right" : "left"),
                              [&] { self.attr(right ? "subsDelayMinus" : "subsDelayPlus")(); }))
                return;
            // Reached when guarded returned false for the delay change: with the bar up the key
            // moves the mark instead, with it hidden it opens the seek bar.
            if (!shown) break;
            [[fallthrough]];
        case SideAction::MoveMark:
            self.attr("left_right")(self.attr("internalSkin_button_x_offset"), self.attr("internalSkin_button_y_offset"),
                                    py::arg("right") = right);
            return;
        case SideAction::SeekBar: break;
    }
    self.attr("startMojSeekBar")();
}

void key_left(py::object self) { side(self, false); }
void key_right(py::object self) { side(self, true); }

}  // namespace

// `side` calls left_right through the Python attribute with `right` as a keyword, so the names
// registered here must match those calls.
void add_player_infobar(ClassBuilder& c) {
    c.def("showME", &show_me, py::arg("show") = true)
        .def("setMsgText", &set_caption, py::arg("index"))
        .def("setIndex", &set_index, py::arg("index"), py::arg("marker_x_offset") = 0, py::arg("marker_y_offset") = 0)
        .def("left_right", &left_right, py::arg("marker_x_offset") = 0, py::arg("marker_y_offset") = 0,
             py::arg("right") = true)
        .handler("ok", &key_ok)
        .handler("up", &up_down)
        .handler("down", &up_down)
        .handler("left", &key_left)
        .handler("right", &key_right);
}

}  // namespace kiv::player
