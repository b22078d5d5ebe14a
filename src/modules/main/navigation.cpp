// KIVmain: moving the selection, switching the active pane, OK and EXIT, re-reading the panes,
// and the folder labels above the panes (with the module function truncatePath).
#include "core/filemanager/labels.h"
#include "core/filemanager/panes.h"
#include "main.h"

namespace kiv::fm {
namespace {
constexpr host::Private own{"KIVmain"};

py::str join(const py::str& a, const char* b) { return py::str(a.attr("__add__")(py::str(b))); }

// Both labels show their pane's folder, shortened when the setting asks for it.
void refresh_path_labels(const py::object& self) {
    const bool shorten = truthy(self.attr("_TRUNCATE_PATH"));
    for (auto [label_name, pane_name] : {std::pair{"leftPath", "list_left"}, std::pair{"rightPath", "list_right"}}) {
        py::object label = entry(self, label_name);
        py::object folder = entry(self, pane_name).attr("getCurrentDirectory")();
        if (shorten) folder = global("truncatePath")(folder, label);
        host::set_text(label, folder);
    }
}

void restart_marquee(const py::object& self) {
    self.attr("start_animate")(self.attr("ACTIVE_LIST").attr("getFilename")());
}

void activate(const py::object& self, bool right) {
    py::object left_pane = entry(self, "list_left");
    py::object right_pane = entry(self, "list_right");
    left_pane.attr("selectionEnabled")(right ? 0 : 1);
    right_pane.attr("selectionEnabled")(right ? 1 : 0);
    py::object active = right ? right_pane : left_pane;
    self.attr("SOURCELIST") = active;
    self.attr("TARGETLIST") = right ? left_pane : right_pane;
    self.attr("ACTIVE_LIST") = active;
    self.attr("AKTIVNALISTA") = py::str(right ? "right" : "left");
    restart_marquee(self);
    refresh_path_labels(self);
}

void key_right(py::object self) { activate(self, true); }
void key_left(py::object self) { activate(self, false); }

// One pane call on the active pane, then the marquee follows the selection.
void move_in_pane(const py::object& self, const char* pane_call) {
    py::object pane = self.attr("ACTIVE_LIST");
    pane.attr(pane_call)();
    self.attr("start_animate")(pane.attr("getFilename")());
}
void page_up(py::object self) { move_in_pane(self, "pageUp"); }
void page_down(py::object self) { move_in_pane(self, "pageDown"); }
void key_up(py::object self) { move_in_pane(self, "up"); }
void key_down(py::object self) { move_in_pane(self, "down"); }

void ask_for_new_source(const py::object& self) {
    if (!truthy(global("fileExists")(host::box("/usr/bin/rclone")))) {
        self.attr("KIVdialogStart")(-1, tr("Install rclone"),
                                    tr("It seems you do not have rclone library installed. Proceed with install? After "
                                       "install please restart enigma2."),
                                    py::arg("ikona") = "question", py::arg("red") = false, py::arg("YesNo") = true);
        self.attr("popup_response1") = py::str("install_rclone");
        return;
    }
    py::list rows;
    rows.append(py::make_tuple(join(tr("Local network"), " (NFS/Samba)"), "add_local_network_path"));
    rows.append(py::make_tuple(join(tr("Remote network"), " (https, (s)ftp, WebDEV, mega...)"),
                               "add_remote_network_path"));
    self.attr("KIVdialogPopUpMenuStart")(py::arg("rows") = py::len(rows), py::arg("text_in_rows") = rows,
                                         py::arg("height") = 70, py::arg("width") = "auto",
                                         py::arg("pos_left") = "center", py::arg("pos_top") = "center",
                                         py::arg("width_offset") = 250);
}

void ok(py::object self) {
    py::object name = self.attr("ACTIVE_LIST").attr("getFilename")();
    if (name.equal(py::str("dodaj_novi_izvor"))) {
        ask_for_new_source(self);
    } else if (py::object source = self.attr("SOURCELIST"); truthy(source.attr("canDescent")())) {
        source.attr("descent")();
        self.attr("doRefresh")();
        restart_marquee(self);
        refresh_path_labels(self);
    } else {
        self.attr("onFileAction")();
    }
}

void cancel(py::object self) {
    py::object dialog = self.attr("cacheDialog");
    if (truthy(dialog.attr("Shown")))
        dialog.attr("stop")();
    else
        self.attr("close")();
}

// Periodic refresh runs on a timer of the main loop and ends with the screen.
void stop_auto_refresh(py::object self) {
    if (py::hasattr(self, "_auto_refresh_timer")) self.attr("_auto_refresh_timer").attr("stop")();
}

void do_refresh(py::object self, py::object seconds, py::object auto_refresh) {
    // Panes are widgets: a worker's refresh is done by the main loop.
    if (!on_main_loop(self, [self, seconds, auto_refresh] { self.attr("doRefresh")(seconds, auto_refresh); })) return;
    entry(self, "list_right").attr("refresh")();
    entry(self, "list_left").attr("refresh")();
    if (!truthy(auto_refresh)) return;
    // A pane that fails on a later pass ends in the log, not in the main loop.
    py::object timer = host::timer(self, "doRefresh");
    stop_auto_refresh(self);
    self.attr("_auto_refresh_timer") = timer;
    py::object hook = self.attr(own("__stopAutoRefresh"));
    if (!truthy(self.attr("onClose").attr("__contains__")(hook))) self.attr("onClose").attr("append")(hook);
    timer.attr("start")(kiv::filemanager::refresh_interval_ms(py::float_(seconds).cast<double>()), false);
}

// truncatePath(path, label): anything but a text comes back as it was given.
py::object truncate_path(py::object path, py::object label) {
    if (!py::isinstance<py::str>(path)) return path;
    std::string raw;
    try {
        raw = host::fs_bytes(path);
    } catch (py::error_already_set&) {
        // A lone surrogate no file name can hold: shown whole, without its trailing "/".
        return path.attr("rstrip")("/");
    }
    auto width = [&] { return host::size_of(label).width; };
    // getStringSize: the label itself measures, so it is left holding the last text.
    auto string_width = [&](const std::string& text) {
        py::object instance = label.attr("instance");
        instance.attr("setNoWrap")(1);
        host::set_text(label, host::fs_str(text));
        return instance.attr("calculateSize")().attr("width")().cast<int>();
    };
    return host::fs_str(kiv::filemanager::truncate_path(std::move(raw), width, string_width));
}

}  // namespace

void add_navigation(ClassBuilder& c) {
    c.handler("keyRight", &key_right)
        .handler("keyLeft", &key_left)
        .handler("pageUp", &page_up)
        .handler("pageDown", &page_down)
        .handler("keyUp", &key_up)
        .handler("keyDown", &key_down)
        .handler("ok", &ok)
        .handler("cancel", &cancel)
        .handler("__stopAutoRefresh", &stop_auto_refresh)
        .def("doRefresh", &do_refresh, py::arg("seconds") = 1, py::arg("auto_refresh") = false);
}

void add_truncate_path(py::module_& m) { m.def("truncatePath", &truncate_path, py::arg("path"), py::arg("label")); }

}  // namespace kiv::fm
