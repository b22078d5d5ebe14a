// The screen frame: construction, the header filled at every show, and the page of the list's
// current row. Every host entry point keeps a failing source to the log: the page then reads
// "No Info" instead of leaving the previous page's text under the new row.
#include "kivinfo.h"

namespace kiv::info {
namespace {

struct Page {
    const char* label;  // translated
    const char* id;     // the page method of the same name
};
constexpr Page kPages[] = {
    {"Summary", "summary"}, {"Storage", "storage"},   {"Network", "network"}, {"Nims", "nims"},
    {"Hardware", "hardware"}, {"Software", "software"}, {"Team", "team"},
};

void show_no_info(const py::object& self, const char* where) {
    host::guarded(where, [&] { host::set_text(host::entry(self, "myText"), py::str("No Info")); });
}

}  // namespace

void construct(py::object self, py::object session) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    self.attr("skinName") = "KIVinfo";
    py::list rows;
    for (const auto& page : kPages) rows.append(py::make_tuple(host::fs_str(tr(page.label)), py::str(page.id)));
    host::put(self, {{"list", global("List")(rows)},
                     {"myText", host::label()},
                     {"imageInfo", host::label()},
                     {"lastUpgrade", host::label()},
                     {"MemFreeShort", host::label()},
                     {"cpuUsage", host::label()}});
    host::actions(self, "myActionsMap", host::ActionMap, {"SetupActions", "ColorActions", "DirectionActions"},
                  {{"ok", "whichInfo"},
                   {"green", "whichInfo"},
                   {"red", "close"},
                   {"cancel", "close"},
                   {"up", "keyUp"},
                   {"down", "keyDown"}},
                  -1);
    self.attr("onShown").attr("append")(self.attr("onFinish"));
}

// Each header line stands on its own: one failing source leaves the others and the page.
void on_finish(py::object self) {
    host::guarded("KIVinfo.onFinish", [&] {
        const std::string os = host_text(global("getImageDistro")()) + " - v." + host_text(global("getImageVersion")());
        self.attr("OS") = host::fs_str(os);
        host::set_text(host::entry(self, "imageInfo"), host::fs_str(os + " - " + host_text(global("getImageBuild")())));
    });
    host::guarded("KIVinfo.onFinish", [&] {
        host::set_text(host::entry(self, "lastUpgrade"), self.attr("getLatestUpgradeDate")());
    });
    host::guarded("KIVinfo.onFinish", [&] {
        py::object figure = global("KIVpiLayInfo")(py::str("MemFree,Short")).attr("getText")();
        host::set_text(host::entry(self, "MemFreeShort"), figure);
    });
    host::guarded("KIVinfo.onFinish", [&] {
        host::set_text(host::entry(self, "cpuUsage"), host::fs_str(tr("System CPU usage: ")));
    });
    self.attr("whichInfo")();
}

py::str get_latest_upgrade_date(py::object) { return host::fs_str(kiv::files::read_box_text("/etc/upgrade-date").value_or("")); }

void which_info(py::object self) {
    const bool shown = host::guarded("KIVinfo.whichInfo", [&] {
        py::object current = host::entry(self, "list").attr("getCurrent")();
        const std::string id = text_of(current[py::int_(1)]);
        for (const auto& page : kPages)
            if (id == page.id) self.attr(page.id)();
    });
    if (!shown) show_no_info(self, "KIVinfo.whichInfo");
}

void key_up(py::object self) {
    host::guarded("KIVinfo.keyUp", [&] { host::entry(self, "list").attr("up")(); });
    self.attr("whichInfo")();
}

void key_down(py::object self) {
    host::guarded("KIVinfo.keyDown", [&] { host::entry(self, "list").attr("down")(); });
    self.attr("whichInfo")();
}

}  // namespace kiv::info
