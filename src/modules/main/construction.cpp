// KIVmain: construction, layout and the close hook.
#include <string>
#include <utility>

#include "core/fm_mounts.h"
#include "core/paths.h"
#include "main.h"

namespace kiv::fm {
namespace {
using namespace pybind11::literals;

py::object item(const py::object& self, const char* name) { return self.attr("__getitem__")(name); }
void set_item(const py::object& self, const char* name, py::object w) {
    self.attr("__setitem__")(name, std::move(w));
}
py::object fm_entry(const char* name) {
    return g("config").attr("plugins").attr("filemanagerkiv").attr(name);
}

// The hosted dialogs: attribute and the module global that names the class.
constexpr std::pair<const char*, const char*> kDialogs[] = {
    {"cacheDialog", "KIVMessage"},
    {"cacheDialogPopUP", "KIVpopUpMenu"},
    {"cacheDialogFileInfo", "FileInfo"},
    {"cacheDialogArchiverViewer", "ArchiveViewer"},
    {"cacheDialogDownload", "KIVWorkingTicker"},
};

// A dialog map over "OkCancelActions", created switched off.
void add_dialog_map(const py::object& self, const char* entry, const char* ok, const char* cancel) {
    py::dict keys;
    keys["ok"] = self.attr(ok);
    keys["cancel"] = self.attr(cancel);
    py::list contexts;
    contexts.append("OkCancelActions");
    py::object map = g("ActionMap")(contexts, keys);
    set_item(self, entry, map);
    map.attr("setEnabled")(false);
}

void add_main_map(const py::object& self) {
    py::list contexts;
    for (const char* c : {"OkCancelActions", "EPGSelectActions", "WizardActions", "ColorActions",
                          "NumberActions", "MenuActions", "MoviePlayerActions",
                          "KeyboardInputActions", "SetupActions"})
        contexts.append(c);
    const std::pair<const char*, const char*> bindings[] = {
        {"ok", "ok"},           {"cancel", "cancel"},         {"blue", "About"},
        {"menu", "Menu"},       {"right", "keyRight"},        {"left", "keyLeft"},
        {"up", "keyUp"},        {"down", "keyDown"},          {"nextBouquet", "pageDown"},
        {"prevBouquet", "pageUp"}, {"upUp", "pageUp"},        {"downUp", "pageDown"},
        {"pageUp", "pageUp"},   {"pageDown", "pageDown"},     {"info", "Info"},
        {"yellow", "restartMe"},
    };
    py::dict keys;
    for (auto [action, method] : bindings) keys[action] = self.attr(method);
    set_item(self, "actions", g("ActionMap")(contexts, keys, -1));
}

py::object make_pane(const py::object& folder) {
    return g("FileList")(folder, "showDirectories"_a = true, "showFiles"_a = true,
                         "matchingPattern"_a = py::none(), "useServiceRef"_a = false,
                         "inhibitDirs"_a = false, "inhibitMounts"_a = false, "isTop"_a = false,
                         "enableWrapAround"_a = false, "additionalExtensions"_a = py::none());
}

void init(py::object self, py::object session) {
    self.attr("session") = session;
    g("Screen").attr("__init__")(self, session);
    // Workers of the file actions post their results here; they are dropped once we close.
    kiv::host::track_screen(self);
    self.attr("skinName") = "FileManagerKIV";
    self.attr("_ensure_rclone_fuse")();

    add_dialog_map(self, "dialogactions", "KIVdialogResponse", "KIVdialogStop");
    add_dialog_map(self, "dialog_popup_menu", "KIVdialogPopUpMenuResponse", "KIVdialogPopUpMenuStop");
    add_dialog_map(self, "dialog_file_info", "KIVdialogFileInfoStop", "KIVdialogFileInfoStop");
    add_dialog_map(self, "dialog_archive_viewer", "KIVdialogArchiverViewerStop",
                   "KIVdialogArchiverViewerStop");
    add_main_map(self);

    self.attr("dajConfig")();

    set_item(self, "list_left", make_pane(self.attr("_LEFT_PATH")));
    set_item(self, "list_right", make_pane(self.attr("_RIGHT_PATH")));
    set_item(self, "arrow", g("Pixmap")());
    for (const char* name : {"info", "leftPath", "rightPath", "anim"}) set_item(self, name, g("Label")(""));

    self.attr("onLayoutFinish").attr("append")(self.attr("layoutFinished"));
    self.attr("onClose").attr("append")(self.attr("_KIVmain__onClose"));

    for (auto [attr, cls] : kDialogs) {
        self.attr(attr) = py::none();
        self.attr(attr) = session.attr("instantiateDialog")(g(cls));
    }
}

// Hooks are called by the host: errors are logged behind the plugin's name.
template <class F>
void hook_boundary(const char* where, F&& f) {
    kiv::host::guarded(plugin_name() + " - KIVmain." + where + ": ", std::forward<F>(f));
}

void layout_steps(const py::object& self) {
    self.attr("SOURCELIST") = item(self, "list_left");
    self.attr("TARGETLIST") = item(self, "list_right");
    self.attr("ACTIVE_LIST") = item(self, "list_left");
    self.attr("png1") = "copy.png";
    self.attr("keyRight")();
    self.attr("keyLeft")();

    std::string picture = py::str(g("_PLUGIN_PATH")).cast<std::string>() + "/skin/images/left-right.png";
    item(self, "arrow").attr("instance").attr("setPixmap")(
        g("LoadPixmap")("cached"_a = true, "path"_a = picture));
    self.attr("setTitle")(g("_PLUGIN_NAME"));

    if (g("size_width").cast<long>() < 1920) {
        py::str text = py::str("{}{}{}{}{}").format(T("For the best view of"), " ",
                                                    g("_PLUGIN_NAME"), " ",
                                                    T("please install some of FullHD skins"));
        self.attr("cacheDialog").attr("start")(7000, T("Skin Info"), text, "information", false);
    }
    item(self, "anim").attr("instance").attr("hide")();
}

void layout_finished(py::object self) {
    hook_boundary("layoutFinished", [&] { layout_steps(self); });
}

// Box form of a pane's folder for the configuration (None stays None).
py::object folder_for_config(const py::object& folder) {
    if (!py::isinstance<py::str>(folder)) return folder;
    return py::str(kiv::fm_mounts::to_box(folder.cast<std::string>(), kiv::paths::root()));
}

void save_pane_folders(const py::object& self) {
    self.attr("keyLeft")();
    py::object save;
    try {
        save = fm_entry("savePositonOnList").attr("value");
    } catch (py::error_already_set&) {
        save = py::bool_(true);
    }
    self.attr("_SAVE_LIST_PATH_ONEXIT") = save;
    if (!py::bool_(save)) return;
    py::object right = folder_for_config(item(self, "list_right").attr("getCurrentDirectory")());
    fm_entry("RightPath").attr("setValue")(right);
    py::object left = folder_for_config(item(self, "list_left").attr("getCurrentDirectory")());
    fm_entry("LeftPath").attr("setValue")(left);
    fm_entry("LeftPath").attr("save")();
    fm_entry("RightPath").attr("save")();
}

// A timer left running in a dialog (the message dialog's countdown runs on after a notice is
// stopped) would fire into the deleted dialog.
void stop_timers(const py::object& dlg) {
    py::object timer_cls = g("eTimer");
    py::object attrs = py::getattr(dlg, "__dict__", py::none());
    if (attrs.is_none()) return;
    for (auto kv : py::dict(attrs)) {
        if (py::isinstance(kv.second, timer_cls)) kv.second.attr("stop")();
    }
}

// The hosted dialogs die with the screen that made them, whatever became of the saving.
void release_dialogs(const py::object& self) {
    py::object session = self.attr("session");
    for (auto [attr, cls] : kDialogs) {
        (void)cls;
        py::object dlg = py::getattr(self, attr, py::none());
        if (dlg.is_none()) continue;
        self.attr(attr) = py::none();
        stop_timers(dlg);
        session.attr("deleteDialog")(dlg);
    }
}

void on_close(py::object self) {
    hook_boundary("__onClose", [&] { save_pane_folders(self); });
    hook_boundary("__onClose", [&] { release_dialogs(self); });
}

}  // namespace

void add_construction(ClassBuilder& c) {
    c.def("__init__", &init, py::arg("session"));
    c.def("layoutFinished", &layout_finished);
    c.def_private("__onClose", &on_close);
}

}  // namespace kiv::fm
