// KIVmain: showing and hiding its hosted dialogs. While one is up the screen's own keys are
// off and the dialog's map gets them; the enabled state of the maps is the only record. Workers
// may call these too: the call is then made again by the main loop.
#include "main.h"

namespace kiv::fm {
namespace {

// The keys go back to the screen, and the dialog stops what it shows.
void switch_back(const py::object& self, const char* map_name, const py::object& dialog) {
    host::keys_back(self, map_name, dialog);
    dialog.attr("stop")();
}

void message_start(py::object self, py::object duration, py::object title, py::object message, py::object icon,
                   py::object red, py::object yes_no) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogStart")(duration, title, message, icon, red, yes_no); }))
        return;
    py::object dialog = self.attr("cacheDialog");
    host::keys_to_dialog(self, "dialogactions", dialog);
    dialog.attr("start")(duration, title, message, icon, red, yes_no);
}

void message_stop(py::object self) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogStop")(); })) return;
    switch_back(self, "dialogactions", self.attr("cacheDialog"));
}

void popup_start(py::object self, py::object rows, py::object text_in_rows, py::object height, py::object width,
                 py::object pos_left, py::object pos_top, py::object width_offset) {
    if (!on_main_loop(self, [=] {
            self.attr("KIVdialogPopUpMenuStart")(rows, text_in_rows, height, width, pos_left, pos_top, width_offset);
        }))
        return;
    py::object dialog = self.attr("cacheDialogPopUP");
    host::keys_to_dialog(self, "dialog_popup_menu", dialog);
    dialog.attr("start")(rows, text_in_rows, height, width, pos_left, pos_top, width_offset);
}

void popup_stop(py::object self) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogPopUpMenuStop")(); })) return;
    switch_back(self, "dialog_popup_menu", self.attr("cacheDialogPopUP"));
}

void file_info_start(py::object self, py::object filename, py::object use_web_info, py::object extension) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogFileInfoStart")(filename, use_web_info, extension); })) return;
    py::object dialog = self.attr("cacheDialogFileInfo");
    host::keys_to_dialog(self, "dialog_file_info", dialog);
    dialog.attr("start")(filename, use_web_info, extension);
}

void file_info_stop(py::object self) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogFileInfoStop")(); })) return;
    switch_back(self, "dialog_file_info", self.attr("cacheDialogFileInfo"));
}

void archive_start(py::object self, py::object filename, py::object mode) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogArchiverViewerStart")(filename, mode); })) return;
    py::object dialog = self.attr("cacheDialogArchiverViewer");
    host::keys_to_dialog(self, "dialog_archive_viewer", dialog);
    dialog.attr("start")(filename, mode);
}

void archive_stop(py::object self) {
    if (!on_main_loop(self, [=] { self.attr("KIVdialogArchiverViewerStop")(); })) return;
    switch_back(self, "dialog_archive_viewer", self.attr("cacheDialogArchiverViewer"));
}

}  // namespace

void notify_at_infobar(const py::object& session, const py::object& text, bool error, const char* where) {
    // The InfoBar opens it at once when it is on top: an open that fails gives it its keys back.
    host::guarded(where, session, [&] {
        py::object box = global("MessageBox");
        global("AddNotification")(box, text, py::arg("type") = box.attr(error ? "TYPE_ERROR" : "TYPE_INFO"));
    });
}

void add_message_dialog(ClassBuilder& c) {
    c.def("KIVdialogStart", &message_start, py::arg("duration"), py::arg("title"), py::arg("message"),
              py::arg("ikona") = "question", py::arg("red") = false, py::arg("YesNo") = false)
        .handler("KIVdialogStop", &message_stop);
}

void add_dialogs(ClassBuilder& c) {
    add_message_dialog(c);
    c.def("KIVdialogPopUpMenuStart", &popup_start, py::arg("rows") = 1, py::arg("text_in_rows") = py::list(),
              py::arg("height") = 60, py::arg("width") = 0, py::arg("pos_left") = 0, py::arg("pos_top") = 0,
              py::arg("width_offset") = 0)
        .handler("KIVdialogPopUpMenuStop", &popup_stop)
        .def("KIVdialogFileInfoStart", &file_info_start, py::arg("filename"), py::arg("useWebInfo"),
                 py::arg("extension"))
        .handler("KIVdialogFileInfoStop", &file_info_stop)
        .def("KIVdialogArchiverViewerStart", &archive_start, py::arg("filename"), py::arg("mode"))
        .handler("KIVdialogArchiverViewerStop", &archive_stop);
}

}  // namespace kiv::fm
