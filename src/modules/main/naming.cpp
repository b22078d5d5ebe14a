// KIVmain: a new folder or file in the active pane's folder, and renaming the selected entry,
// each named on the host's on-screen keyboard. Failures are reported in the message dialog and
// the panes are read again all the same.
#include <cerrno>
#include <string>

#include "core/filemanager/entries.h"
#include "core/filemanager/popups.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

void ask_for_name(const py::object& self, const char* callback, const py::object& text) {
    self.attr("session").attr("openWithCallback")(self.attr(callback), global("VirtualKeyBoard"),
                                                  py::arg("title") = tr("Name"), py::arg("text") = text);
}

// The pane's folder answers and may be written to; otherwise the refusal is shown.
bool source_folder_writable(const py::object& self) {
    if (!pane_answers(self, self.attr("SOURCELIST"))) return false;
    if (can_write(self.attr("SOURCELIST").attr("getCurrentDirectory")())) return true;
    error_message(self, tr("Source folder is read-only."));
    return false;
}

std::string in_pane_folder(const py::object& self, const py::object& name) {
    return host::fs_bytes(self.attr("ACTIVE_LIST").attr("getCurrentDirectory")()) + host::fs_bytes(name);
}

// The keyboard takes valid text only: a name that is no UTF-8 is offered as the panes show it,
// and its bytes come back wherever the user kept what stands for them (renameReturn).
void rename_item(py::object self) {
    self.attr("old_index") = self.attr("ACTIVE_LIST").attr("getSelectionIndex")();
    ask_for_name(self, "renameReturn", host::valid_text(std::string_view(host::fs_bytes(self.attr("temp_name")))));
}

void make_folder_named(py::object self) { ask_for_name(self, "makedirReturn", py::str("")); }
void make_file_named(py::object self) { ask_for_name(self, "makeFileReturn", py::str("")); }

void rename_return(py::object self, py::object name) {
    if (!truthy(name)) return;
    if (!pane_answers(self, self.attr("ACTIVE_LIST"))) return;
    const std::string from = host::fs_bytes(self.attr("fajl_ili_folder"));
    const std::string to = host::fs_bytes(self.attr("ACTIVE_LIST").attr("getCurrentDirectory")()) +
                           kiv::text::edited_name(host::fs_bytes(self.attr("temp_name")), host::fs_bytes(name));
    const std::string new_name(kiv::text::base_name(kiv::files::without_trailing_slashes(to)));
    if (kiv::records::is_ours(new_name)) {
        // a record of ours by the user's hand would be taken for one the file manager wrote
        error_message(self, concat({tr("The entry was not renamed."), py::str("\n"),
                                    tr("The file manager keeps this name for its own records:"), py::str("\n"),
                                    host::fs_str(new_name)}));
    } else if (const int err = rules::rename_entry(from, to)) {
        py::object text = err == EBUSY  ? tr("Not allowed on mounted folder/drive.")
                          : err == EIO ? tr("You don't have permission to rename on this location.")
                                       : host::fs_str(rules::error_text(err, from, to));
        error_message(self, text);
    }
    self.attr("doRefresh")();
    // the row at the saved place, in the listing that follows the rename
    after_panes_listed(self, [self] {
        py::object pane = self.attr("ACTIVE_LIST");
        pane.attr("moveToIndex")(self.attr("old_index"));
        self.attr("start_animate")(pane.attr("getFilename")());
    });
}

void makedir_return(py::object self, py::object name) {
    if (!truthy(name)) return;
    if (!pane_answers(self, self.attr("ACTIVE_LIST"))) return;
    const std::string path = in_pane_folder(self, name);
    if (const int err = rules::make_folder(path, 0755)) {
        error_message(self, err == EIO ? py::object(tr("You don't have permission to make folder on this location."))
                                       : py::object(host::fs_str(rules::error_text(err, path))));
    }
    self.attr("doRefresh")();
}

void make_file_return(py::object self, py::object name) {
    if (!truthy(name)) return;
    if (!pane_answers(self, self.attr("ACTIVE_LIST"))) return;
    const std::string path = in_pane_folder(self, name);
    // Only a name that is free: an existing file is never emptied.
    if (const int err = rules::make_new_file(path, "\n\n")) error_message(self, host::fs_str(rules::error_text(err, path)));
    self.attr("doRefresh")();
}

}  // namespace

void show_make_new(const py::object& self) {
    centred_popup(self, rules::make_new_popup());
}

void make_new_folder(const py::object& self) {
    if (source_folder_writable(self)) self.attr("mk_dir")();
}

void make_new_file(const py::object& self) {
    if (source_folder_writable(self)) self.attr("mk_file")();
}

void start_rename(const py::object& self) {
    if (!source_folder_writable(self)) return;
    std::string path = entry_path(self);
    if (truthy(self.attr("SOURCELIST").attr("canDescent")()))
        while (!path.empty() && path.back() == '/') path.pop_back();
    self.attr("fajl_ili_folder") = host::fs_str(path);
    self.attr("temp_name") = host::fs_str(path.substr(path.rfind('/') + 1));
    self.attr("renameItem")();
}

void add_naming(ClassBuilder& c) {
    // `vrati` stays the keyboard callbacks' keyword name: callers may pass the answer by it.
    c.def("renameItem", &rename_item)
        .def("mk_dir", &make_folder_named)
        .def("mk_file", &make_file_named)
        .handler("renameReturn", &rename_return, py::arg("vrati"))
        .handler("makedirReturn", &makedir_return, py::arg("vrati"))
        .handler("makeFileReturn", &make_file_return, py::arg("vrati"));
}

}  // namespace kiv::fm
