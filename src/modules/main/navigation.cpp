// KIVmain: moving the selection, switching the active pane, OK and EXIT, re-reading the panes,
// and the folder labels above the panes (with the module function truncatePath).
#include "core/fmmain_text.h"
#include "main.h"

namespace kiv::fm {
namespace {

py::object item(const py::object& self, const char* name) { return self[py::str(name)]; }

py::str join(const py::str& a, const char* b) { return py::str(a.attr("__add__")(py::str(b))); }

// Both labels show their pane's folder, shortened when the setting asks for it.
void refresh_path_labels(const py::object& self) {
    const bool shorten = truthy(self.attr("_TRUNCATE_PATH"));
    for (auto [label_name, pane_name] : {std::pair{"leftPath", "list_left"}, std::pair{"rightPath", "list_right"}}) {
        py::object label = item(self, label_name);
        py::object folder = item(self, pane_name).attr("getCurrentDirectory")();
        if (shorten) folder = g("truncatePath")(folder, label);
        label.attr("setText")(folder);
    }
}

void restart_marquee(const py::object& self) {
    self.attr("start_animate")(self.attr("ACTIVE_LIST").attr("getFilename")());
}

void activate(const py::object& self, bool right) {
    py::object left_pane = item(self, "list_left");
    py::object right_pane = item(self, "list_right");
    if (right) {
        left_pane.attr("selectionEnabled")(0);
        right_pane.attr("selectionEnabled")(1);
    } else {
        left_pane.attr("selectionEnabled")(1);
        right_pane.attr("selectionEnabled")(0);
    }
    py::object active = right ? right_pane : left_pane;
    self.attr("SOURCELIST") = active;
    self.attr("TARGETLIST") = right ? left_pane : right_pane;
    self.attr("ACTIVE_LIST") = active;
    self.attr("AKTIVNALISTA") = py::str(right ? "right" : "left");
    restart_marquee(self);
    refresh_path_labels(self);
}

// One pane call on the active pane, then the marquee follows the selection.
auto mover(const char* where, const char* pane_call) {
    return [where, pane_call](py::object self) {
        guarded(where, [&] {
            py::object pane = self.attr("ACTIVE_LIST");
            pane.attr(pane_call)();
            self.attr("start_animate")(pane.attr("getFilename")());
        });
    };
}

void ask_for_new_source(const py::object& self) {
    if (!truthy(g("fileExists")(kiv::host::box("/usr/bin/rclone")))) {
        self.attr("KIVdialogStart")(
            -1, T("Install rclone"),
            T("It seems you do not have rclone library installed. Proceed with install? After install "
              "please restart enigma2."),
            py::arg("ikona") = "question", py::arg("red") = false, py::arg("YesNo") = true);
        self.attr("popup_response1") = py::str("install_rclone");
        return;
    }
    py::list rows;
    rows.append(py::make_tuple(join(T("Local network"), " (NFS/Samba)"), "add_local_network_path"));
    rows.append(py::make_tuple(join(T("Remote network"), " (https, (s)ftp, WebDEV, mega...)"),
                               "add_remote_network_path"));
    self.attr("KIVdialogPopUpMenuStart")(py::arg("rows") = py::len(rows), py::arg("text_in_rows") = rows,
                                         py::arg("height") = 70, py::arg("width") = "auto",
                                         py::arg("pos_left") = "center", py::arg("pos_top") = "center",
                                         py::arg("width_offset") = 250);
}

py::str decode_fs(const std::string& raw) {
    return py::str(py::bytes(raw).attr("decode")("utf-8", "surrogateescape"));
}

}  // namespace

void add_navigation(ClassBuilder& c) {
    c.def("keyRight", [](py::object self) { guarded("keyRight", [&] { activate(self, true); }); });
    c.def("keyLeft", [](py::object self) { guarded("keyLeft", [&] { activate(self, false); }); });
    c.def("pageUp", mover("pageUp", "pageUp"));
    c.def("pageDown", mover("pageDown", "pageDown"));
    c.def("keyUp", mover("keyUp", "up"));
    c.def("keyDown", mover("keyDown", "down"));

    c.def("ok", [](py::object self) {
        guarded("ok", [&] {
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
        });
    });

    c.def("cancel", [](py::object self) {
        guarded("cancel", [&] {
            py::object dialog = self.attr("cacheDialog");
            if (truthy(dialog.attr("Shown")))
                dialog.attr("stop")();
            else
                self.attr("close")();
        });
    });

    // Periodic refresh runs on a timer of the main loop and ends with the screen.
    const std::string stop_name = c.mangled("__stopAutoRefresh");
    c.def_private("__stopAutoRefresh", [](py::object self) {
        if (py::hasattr(self, "_auto_refresh_timer")) self.attr("_auto_refresh_timer").attr("stop")();
    });

    c.def(
        "doRefresh",
        [stop_name](py::object self, py::object seconds, py::object auto_refresh) {
            if (!on_main_thread()) {
                // Panes are widgets: a worker's refresh is done by the main loop.
                kiv::host::post_to(self, [self, seconds, auto_refresh] {
                    self.attr("doRefresh")(seconds, auto_refresh);
                });
                return;
            }
            item(self, "list_right").attr("refresh")();
            item(self, "list_left").attr("refresh")();
            if (!truthy(auto_refresh)) return;
            long ms = static_cast<long>(py::float_(seconds).cast<double>() * 1000);
            if (ms < 1) ms = 1;
            py::object timer = g("eTimer")();
            // A pane that fails on a later pass ends in the log, not in the main loop.
            timer.attr("callback").attr("append")(py::cpp_function([self] {
                guarded("doRefresh", [&] { self.attr("doRefresh")(); });
            }));
            if (py::hasattr(self, "_auto_refresh_timer")) self.attr("_auto_refresh_timer").attr("stop")();
            self.attr("_auto_refresh_timer") = timer;
            py::object hook = self.attr(stop_name.c_str());
            if (!truthy(self.attr("onClose").attr("__contains__")(hook))) self.attr("onClose").attr("append")(hook);
            timer.attr("start")(ms, false);
        },
        py::arg("seconds") = 1, py::arg("auto_refresh") = false);
}

void add_truncate_path(py::module_& m) {
    m.def(
        "truncatePath",
        [](py::object path, py::object label) -> py::object {
            // Anything but a text fails at the first step and comes back as it was given.
            if (!py::isinstance<py::str>(path)) return path;
            std::string raw;
            try {
                raw = path.attr("encode")("utf-8", "surrogateescape").cast<std::string>();
            } catch (py::error_already_set&) {
                // A lone surrogate no file name can hold: shown whole, without its trailing "/".
                return path.attr("rstrip")("/");
            }
            auto width = [&] { return label.attr("instance").attr("size")().attr("width")().cast<int>(); };
            // getStringSize: the label itself measures, so it is left holding the last text.
            auto get_string_size = [&](const std::string& text) {
                py::object instance = label.attr("instance");
                instance.attr("setNoWrap")(1);
                label.attr("setText")(decode_fs(text));
                return instance.attr("calculateSize")().attr("width")().cast<int>();
            };
            return decode_fs(kiv::fmmain::truncate_path(std::move(raw), width, get_string_size));
        },
        py::arg("path"), py::arg("label"));
}

}  // namespace kiv::fm
