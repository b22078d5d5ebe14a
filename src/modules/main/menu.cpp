// KIVmain: the context menu of the menu key. Its rows depend only on where the selection of the
// active pane stands; it also sets the direction picture of a later copy or move.
#include <string>
#include <vector>

#include "core/filemanager/popups.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The selection is the root entry of a configured network remote in the device list. The rclone
// file is read into the shared INI object first; a failure of the test itself counts as no.
bool on_remote_root(const py::object& source_folder, const py::object& pane) {
    if (!truthy(global("fileExists")(global("_RCLONE_CONFIG")))) return false;
    py::object ini = global("config_INI");
    ini.attr("read")(global("_RCLONE_CONFIG"));
    py::list sections = ini.attr("sections")();
    if (sections.empty()) return false;
    bool remote = false;
    try {
        std::vector<std::string> names;
        for (py::handle s : sections) names.push_back(host::fs_bytes(py::str(s)));
        const std::vector<std::string_view> views(names.begin(), names.end());
        remote = rules::names_remote_root(source_folder.is_none(), host::fs_bytes(pane.attr("getFilename")()), views);
    } catch (py::error_already_set&) {
        remote = false;
    }
    return remote;
}

void menu(py::object self) {
    py::object pane = self.attr("ACTIVE_LIST");
    const bool left = pane.is(entry(self, "list_left"));
    // The picture shows where a copy or move goes: towards the other pane.
    self.attr("png1") = py::str(left ? "right.png" : "left.png");
    const long index = py::int_(pane.attr("getSelectionIndex")()).cast<long>();
    py::object source = pane.attr("getCurrentDirectory")();
    py::object target = self.attr("TARGETLIST").attr("getCurrentDirectory")();
    py::object name = pane.attr("getFilename")();

    rules::MenuPlace place;
    place.remote_root = on_remote_root(source, pane);
    place.source_folder = !source.is_none();
    place.target_folder = !target.is_none();
    place.index = index;
    place.add_source = name.equal(py::str("dodaj_novi_izvor"));

    py::dict geometry;
    geometry["height"] = 60;
    geometry["width"] = 600;
    geometry["pos_left"] = left ? 150 : 1200;
    geometry["pos_top"] = "center";
    popup(self, rules::context_menu(rules::menu_case(place)), geometry);
}

}  // namespace

void add_menu(ClassBuilder& c) { c.handler("Menu", &menu); }

}  // namespace kiv::fm
