// KIVmain: the context menu of the menu key. Its rows depend only on where the selection of the
// active pane stands; it also sets the direction picture of a later copy or move.
#include <string>
#include <vector>

#include "core/filemanager/popups.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The selection is the root entry of a configured network remote in the device list. A failure of
// the test itself, a configuration that cannot be read among them, counts as no.
bool on_remote_root(const py::object& self, const py::object& source_folder, const py::object& pane) {
    const Remotes remotes = read_remotes(self);
    if (remotes.names.empty()) return false;
    try {
        const std::vector<std::string_view> views(remotes.names.begin(), remotes.names.end());
        return rules::names_remote_root(source_folder.is_none(), host::fs_bytes(pane.attr("getFilename")()), views);
    } catch (py::error_already_set&) {
        return false;
    }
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
    place.remote_root = on_remote_root(self, source, pane);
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
