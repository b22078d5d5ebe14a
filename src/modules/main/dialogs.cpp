// KIVmain: showing and hiding its hosted dialogs. While one is up the screen's own keys are
// off and the dialog's map gets them; the enabled state of the maps is the only record.
#include "main.h"

namespace kiv::fm {
namespace {

py::object item(const py::object& o, const char* name) { return o.attr("__getitem__")(name); }

void switch_to_dialog(const py::object& self, const char* map_name, const py::object& dialog) {
    py::object actions = item(self, "actions");
    actions.attr("setEnabled")(false);
    actions.attr("execEnd")();
    py::object map = item(self, map_name);
    map.attr("setEnabled")(true);
    map.attr("execBegin")();
    item(dialog, "actions").attr("execBegin")();
}

void switch_back(const py::object& self, const char* map_name, const py::object& dialog) {
    py::object actions = item(self, "actions");
    actions.attr("setEnabled")(true);
    actions.attr("execBegin")();
    py::object map = item(self, map_name);
    map.attr("setEnabled")(false);
    map.attr("execEnd")();
    item(dialog, "actions").attr("execEnd")();
    dialog.attr("stop")();
}

}  // namespace

void add_message_dialog(ClassBuilder& c) {
    c.def(
        "KIVdialogStart",
        [](py::object self, py::object duration, py::object title, py::object message,
           py::object ikona, py::object red, py::object yes_no) {
            py::object dlg = self.attr("cacheDialog");
            switch_to_dialog(self, "dialogactions", dlg);
            dlg.attr("start")(duration, title, message, ikona, red, yes_no);
        },
        py::arg("duration"), py::arg("title"), py::arg("message"), py::arg("ikona") = "question",
        py::arg("red") = false, py::arg("YesNo") = false);
    c.def("KIVdialogStop", [](py::object self) {
        switch_back(self, "dialogactions", self.attr("cacheDialog"));
    });
}

void add_dialogs(ClassBuilder& c) {
    add_message_dialog(c);

    c.def(
        "KIVdialogPopUpMenuStart",
        [](py::object self, py::object rows, py::object text_in_rows, py::object height,
           py::object width, py::object pos_left, py::object pos_top, py::object width_offset) {
            py::object dlg = self.attr("cacheDialogPopUP");
            switch_to_dialog(self, "dialog_popup_menu", dlg);
            dlg.attr("start")(rows, text_in_rows, height, width, pos_left, pos_top, width_offset);
        },
        py::arg("rows") = 1, py::arg("text_in_rows") = py::list(), py::arg("height") = 60,
        py::arg("width") = 0, py::arg("pos_left") = 0, py::arg("pos_top") = 0,
        py::arg("width_offset") = 0);
    c.def("KIVdialogPopUpMenuStop", [](py::object self) {
        switch_back(self, "dialog_popup_menu", self.attr("cacheDialogPopUP"));
    });

    c.def(
        "KIVdialogFileInfoStart",
        [](py::object self, py::object filename, py::object use_web_info, py::object extension) {
            py::object dlg = self.attr("cacheDialogFileInfo");
            switch_to_dialog(self, "dialog_file_info", dlg);
            dlg.attr("start")(filename, use_web_info, extension);
        },
        py::arg("filename"), py::arg("useWebInfo"), py::arg("extension"));
    c.def("KIVdialogFileInfoStop", [](py::object self) {
        switch_back(self, "dialog_file_info", self.attr("cacheDialogFileInfo"));
    });

    c.def(
        "KIVdialogArchiverViewerStart",
        [](py::object self, py::object filename, py::object mode) {
            py::object dlg = self.attr("cacheDialogArchiverViewer");
            switch_to_dialog(self, "dialog_archive_viewer", dlg);
            dlg.attr("start")(filename, mode);
        },
        py::arg("filename"), py::arg("mode"));
    c.def("KIVdialogArchiverViewerStop", [](py::object self) {
        switch_back(self, "dialog_archive_viewer", self.attr("cacheDialogArchiverViewer"));
    });
}

}  // namespace kiv::fm
