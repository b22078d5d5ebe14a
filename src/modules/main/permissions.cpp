// KIVmain: access rights and owner of the selected entry, changed recursively with chmod and
// chown. Entries the process may not write and entries on a network remote are refused.
#include <string>

#include "core/filemanager/commands.h"
#include "core/filemanager/entries.h"
#include "core/filemanager/popups.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The path lies on a remote of the rclone configuration: a section's name occurs in it. A name
// that cannot be tested is passed over.
bool on_remote(const py::object& self, const std::string& path) {
    if (!truthy(global("fileExists")(global("_RCLONE_CONFIG")))) return false;
    py::object ini = global("config_INI");
    ini.attr("read")(global("_RCLONE_CONFIG"));
    for (py::handle section : py::list(ini.attr("sections")())) {
        try {
            if (path.find(host::fs_bytes(py::str(section))) == std::string::npos) continue;
            error_message(self, tr("Command not allowed on remote machine."));
            return true;
        } catch (py::error_already_set&) {
        }
    }
    return false;
}

}  // namespace

void show_permissions(const py::object& self) {
    centred_popup(self, rules::permission_popup());
}

void change_permissions(const py::object& self) {
    const std::string path = entry_path(self);
    self.attr("fajl_ili_folder") = host::fs_str(path);
    if (!rules::writable(path)) {
        error_message(self, tr("File or folder is read-only."));
        return;
    }
    if (on_remote(self, path)) return;
    if (auto line = rules::permission_line(pending_key(self), path)) self.attr("execute")(host::fs_str(*line));
}

}  // namespace kiv::fm
