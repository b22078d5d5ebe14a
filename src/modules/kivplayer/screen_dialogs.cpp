// KIVplayer's two hosted dialogs, the message dialog and the popup list: showing one moves the
// remote's keys from the player's own map to the dialog's, hiding it gives them back. OK on the
// message dialog reaches KIVdialogResponse, which acts on the answer to the pending question.
#include "player_screen.h"

namespace kiv::player {
namespace {

constexpr host::Private own{"KIVplayer"};

// Tells whether the box in `cacheDialog` carries the loading notice, which shares that box with
// the other messages.
void set_loading_notice(const py::object& self, bool up) { self.attr(own("__loadingNotice")) = py::bool_(up); }

// Clears the mark first, so a message that replaces the loading notice is not taken for it and
// closed when the film starts.
void dialog_start(py::object self, py::object duration, py::object title, py::object message, py::object icon,
                  py::object red, py::object yes_no, py::object ok, py::object back_image, py::object width_offset) {
    set_loading_notice(self, false);
    py::object box = self.attr("cacheDialog");
    host::keys_to_dialog(self, "dialogactions", box);
    box.attr("start")(duration, title, message, icon, red, yes_no, ok, back_image, width_offset);
}

// Does not ask whether the box is up: the keys go back and `stop` is called either way.
void dialog_stop(py::object self) {
    set_loading_notice(self, false);
    py::object box = self.attr("cacheDialog");
    host::keys_back(self, "dialogactions", box);
    box.attr("stop")();
}

// Has its own widget and action map, so a popup leaves the message box and the loading mark alone.
void popup_start(py::object self, py::object rows, py::object text_in_rows, py::object height, py::object width,
                 py::object pos_left, py::object pos_top, py::object width_offset, py::object mark_index) {
    py::object popup = self.attr("cacheDialogPopUP");
    host::keys_to_dialog(self, "dialog_popup_menu", popup);
    popup.attr("start")(rows, text_in_rows, height, width, pos_left, pos_top, width_offset, mark_index);
}

void popup_stop(py::object self) {
    py::object popup = self.attr("cacheDialogPopUP");
    host::keys_back(self, "dialog_popup_menu", popup);
    popup.attr("stop")();
}

void resume_at_stored_point(const py::object& self) {
    self.attr("seekTo")(self.attr("resumePoint"));
    set_global("SUBTITLES_NEED_REFRESH", py::bool_(true));
    self.attr("refreshSubtitleTimer").attr("start")(1000, false);
    // showME returns at once when the bar is already up, so an earlier countdown would still run;
    // it is cancelled and a fresh one begun.
    cancel_auto_hide(self);
    self.attr("showME")(py::arg("show") = true);
    start_auto_hide(self, 3);
}

void clear_bookmarks(const py::object& self) {
    if (is_trailer_title(self)) return;
    // Overwrites the resume position as well as the bookmarks. Only the True object itself counts
    // as success: any other result, a non-empty text included, is shown as the error.
    py::object result = global("UTIL").attr("nestedJsonConfigWrite")(
        global("_KIVPLAYER_POINTS_FILE"), py::arg("master_key") = record_key(self), py::arg("lastPlayedPosition") = 1,
        py::arg("percent") = 0, py::arg("saveUserPosition") = "[]");
    // as stopping does, a write that did not happen is said
    if (!result.is(py::bool_(true))) dialog(self, tr("Error"), py::str(result), "error", true);
}

// The answer is compared in lower case, so "Yes" and "YES" both count; any other answer only
// closes the box. A question matching none of the three does nothing.
void dialog_response(py::object self) {
    const std::string answer = py::str(py::str(self.attr("cacheDialog").attr("response")()).attr("lower")());
    // Closed after the answer is read but before acting on it: clear_bookmarks may put up an error
    // message, which a later stop would take down.
    self.attr("KIVdialogStop")();
    if (answer != "yes") return;
    py::object question = self.attr("question");
    if (question.equal(py::str("ResumePlay")))
        resume_at_stored_point(self);
    else if (question.equal(py::str("EndProgram")))
        self.attr("stopService")();
    else if (question.equal(py::str("ClearBookmarks")))
        clear_bookmarks(self);
}

}  // namespace

void start_loading_notice(const py::object& self, const py::object& text) {
    self.attr("KIVdialogStart")(-1, tr("Loading"), text, py::arg("ikona") = "animation", py::arg("red") = false,
                                py::arg("YesNo") = false, py::arg("OK") = false, py::arg("useBackIMG") = false);
    // Has to follow KIVdialogStart, which clears the mark by way of dialog_start.
    set_loading_notice(self, true);
}

// Needs both tests: the mark can outlast a box that went away without KIVdialogStop, and `Shown`
// alone is also true for other messages. Before the first dialog the mark does not exist and reads
// as false.
bool loading_notice_up(const py::object& self) {
    return truthy(py::getattr(self, own("__loadingNotice"), py::bool_(false))) &&
           truthy(self.attr("cacheDialog").attr("Shown"));
}

// The argument names are part of the interface: start_loading_notice passes `ikona`, `YesNo`, `OK`
// and `useBackIMG` by keyword.
void add_player_dialogs(ClassBuilder& c) {
    c.def("KIVdialogStart", &dialog_start, py::arg("duration"), py::arg("title"), py::arg("message"),
          py::arg("ikona") = "question", py::arg("red") = false, py::arg("YesNo") = false, py::arg("OK") = false,
          py::arg("useBackIMG") = false, py::arg("width_offset") = 0)
        .handler("KIVdialogStop", &dialog_stop)
        .def("KIVdialogPopUpMenuStart", &popup_start, py::arg("rows") = 1, py::arg("text_in_rows") = py::list(),
             py::arg("height") = 60, py::arg("width") = 0, py::arg("pos_left") = 0, py::arg("pos_top") = 0,
             py::arg("width_offset") = 0, py::arg("markIndex") = -1)
        .handler("KIVdialogPopUpMenuStop", &popup_stop)
        .handler("KIVdialogResponse", &dialog_response);
}

}  // namespace kiv::player
