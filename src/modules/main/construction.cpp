// KIVmain: construction, layout and the close hook.
#include <string>
#include <utility>

#include "core/filemanager/mounts.h"
#include "core/paths.h"
#include "main.h"

namespace kiv::fm {
namespace {
using namespace pybind11::literals;
constexpr host::Private own{"KIVmain"};

// The hosted dialogs: attribute and the module global that names the class.
constexpr host::HostedDialog kDialogs[] = {
    {"cacheDialog", "KIVMessage"},
    {"cacheDialogPopUP", "KIVpopUpMenu"},
    {"cacheDialogFileInfo", "FileInfo"},
    {"cacheDialogArchiverViewer", "ArchiveViewer"},
    {"cacheDialogDownload", "KIVWorkingTicker"},
};

// A dialog map over "OkCancelActions", created switched off.
void add_dialog_map(const py::object& self, const char* name, const char* ok, const char* cancel) {
    host::actions(self, name, host::ActionMap, {"OkCancelActions"}, {{"ok", ok}, {"cancel", cancel}})
        .attr("setEnabled")(false);
}

py::object make_pane(const py::object& folder) {
    return global("FileList")(folder, "showDirectories"_a = true, "showFiles"_a = true,
                              "matchingPattern"_a = py::none(), "useServiceRef"_a = false, "inhibitDirs"_a = false,
                              "inhibitMounts"_a = false, "isTop"_a = false, "enableWrapAround"_a = false,
                              "additionalExtensions"_a = py::none());
}

void construct(py::object self, py::object session) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    // Workers of the file actions post their results here; they are dropped once we close.
    host::track_screen(self);
    self.attr("skinName") = "FileManagerKIV";
    self.attr("_ensure_rclone_fuse")();

    add_dialog_map(self, "dialogactions", "KIVdialogResponse", "KIVdialogStop");
    add_dialog_map(self, "dialog_popup_menu", "KIVdialogPopUpMenuResponse", "KIVdialogPopUpMenuStop");
    add_dialog_map(self, "dialog_file_info", "KIVdialogFileInfoStop", "KIVdialogFileInfoStop");
    add_dialog_map(self, "dialog_archive_viewer", "KIVdialogArchiverViewerStop", "KIVdialogArchiverViewerStop");
    // No key of the receiver's keymap gives "upUp" or "downUp" in these contexts (only the
    // release of UP and DOWN in DirectionActions, which would page after every row move), so
    // those two bindings are left out; CH+/CH- and PAGE+/PAGE- page.
    // No SetupActions: the receiver gives EXIT "cancel" there on the press and again in
    // OkCancelActions on the release (a notice taken down, then the screen closed), and RED
    // "cancel" too; every other action of ours comes from the contexts above.
    // No WizardActions: the receiver gives INFO "info" there on the press and again in
    // EPGSelectActions on the release (the only context where the other family gives it); a long
    // INFO gives only "infolong" there, with no release after it.
    // The host binds each pane's own keys below this map and gives them to the first visible
    // pane, whichever is active: NavigationActions gives every key of a list (the arrows and
    // CH+/CH-, PAGE+/PAGE- on the press and each repeat, REW/HOME and FF/END on the press) in
    // both families, ahead of EPGSelectActions, where the other family steps bouquets with
    // CH+/CH-; KeyboardInputActions gives a held HOME or END, which that family's lists repeat.
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "NavigationActions", "EPGSelectActions", "ColorActions", "NumberActions",
                   "MenuActions", "MoviePlayerActions", "KeyboardInputActions"},
                  {{"ok", "ok"},
                   {"cancel", "cancel"},
                   {"blue", "About"},
                   {"menu", "Menu"},
                   {"right", "keyRight"},
                   {"left", "keyLeft"},
                   {"up", "keyUp"},
                   {"down", "keyDown"},
                   {"nextBouquet", "pageDown"},
                   {"prevBouquet", "pageUp"},
                   {"pageUp", "pageUp"},
                   {"pageDown", "pageDown"},
                   {"top", "keyTop"},
                   {"bottom", "keyBottom"},
                   {"home", "keyTop"},
                   {"end", "keyBottom"},
                   {"info", "Info"},
                   {"infolong", "Info"},
                   {"yellow", "restartMe"}},
                  -1);

    self.attr("dajConfig")();

    // The panes begin on the device list, which waits for no share: each goes to its start folder
    // once a worker has read it (go_to_start_folders), so a start folder on a share asleep holds
    // neither the open nor EXIT.
    host::put(self, {{"list_left", make_pane(py::none())},
                     {"list_right", make_pane(py::none())},
                     {"arrow", host::pixmap()},
                     {"info", host::label()},
                     {"leftPath", host::label()},
                     {"rightPath", host::label()},
                     {"anim", host::label()}});

    self.attr("onLayoutFinish").attr("append")(self.attr("layoutFinished"));
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));

    host::open_hosted_dialogs(self, session, kDialogs);
    go_to_start_folders(self);
}

void layout_finished(py::object self) {
    self.attr("SOURCELIST") = entry(self, "list_left");
    self.attr("TARGETLIST") = entry(self, "list_right");
    self.attr("ACTIVE_LIST") = entry(self, "list_left");
    self.attr("png1") = "copy.png";
    self.attr("keyRight")();
    self.attr("keyLeft")();

    const std::string picture = host::fs_bytes(global("_PLUGIN_PATH")) + "/skin/images/left-right.png";
    host::set_pixmap(entry(self, "arrow"), global("LoadPixmap")("cached"_a = true, "path"_a = host::fs_str(picture)));
    self.attr("setTitle")(global("_PLUGIN_NAME"));

    if (global("size_width").cast<long>() < 1920) {
        py::str text = py::str("{}{}{}{}{}").format(tr("For the best view of"), " ", global("_PLUGIN_NAME"), " ",
                                                    tr("please install some of FullHD skins"));
        self.attr("cacheDialog").attr("start")(7000, tr("Skin Info"), text, "information", false);
    }
    entry(self, "anim").attr("instance").attr("hide")();
    clear_leftovers(self);
}

// Box form of a pane's folder for the configuration (None stays None).
py::object folder_for_config(const py::object& folder) {
    if (!py::isinstance<py::str>(folder)) return folder;
    return host::fs_str(kiv::filemanager::to_box(host::fs_bytes(folder), kiv::paths::root()));
}

void save_pane_folders(const py::object& self) {
    self.attr("keyLeft")();
    py::object save = setting_or("savePositonOnList", py::bool_(true));
    self.attr("_SAVE_LIST_PATH_ONEXIT") = save;
    if (!truthy(save)) return;
    // a start folder the pane still waits for stays the one to start in
    fm_setting("RightPath").attr("setValue")(folder_for_config(pane_folder(self, "list_right")));
    fm_setting("LeftPath").attr("setValue")(folder_for_config(pane_folder(self, "list_left")));
    fm_setting("LeftPath").attr("save")();
    fm_setting("RightPath").attr("save")();
}

// The hosted dialogs die with the screen that made them, whatever became of the saving.
void release_dialogs(const py::object& self) { host::release_hosted_dialogs(self, kDialogs, "KIVmain.__onClose"); }

void on_close(py::object self) {
    host::guarded("KIVmain.__onClose", [&] { save_pane_folders(self); });
    host::guarded("KIVmain.__onClose", [&] { release_dialogs(self); });
}

}  // namespace

void add_construction(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"))
        .handler("layoutFinished", &layout_finished)
        .handler("__onClose", &on_close);
}

}  // namespace kiv::fm
