// KIVmain: access rights and owner of the selected entry, changed recursively with chmod and
// chown. Entries the process may not write and entries on a network remote are refused.
#include <string>
#include <vector>

#include "core/filemanager/commands.h"
#include "core/filemanager/entries.h"
#include "core/filemanager/popups.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The path lies on a remote of the rclone configuration: a section's name occurs in it.
bool on_remote(const std::vector<std::string>& remotes, const std::string& path) {
    for (const std::string& name : remotes)
        if (path.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

void show_permissions(const py::object& self) {
    centred_popup(self, rules::permission_popup());
}

bool change_permissions(const py::object& self) {
    if (!pane_answers(self, self.attr("ACTIVE_LIST"))) return false;
    const std::string path = entry_path(self);
    self.attr("fajl_ili_folder") = host::fs_str(path);
    if (!rules::writable(path)) {
        error_message(self, tr("File or folder is read-only."));
        return false;
    }
    const Remotes remotes = read_remotes(self);
    if (on_remote(remotes.names, path)) {
        error_message(self, tr("Command not allowed on remote machine."));
        return false;
    }
    const auto line = rules::permission_line(pending_key(self), path);
    if (!line) return false;
    self.attr("execute")(host::fs_str(*line));
    // A configuration that cannot be read names no remote: the change is made, and said once.
    return remotes.readable || !notice_unreadable_remotes(self);
}

}  // namespace kiv::fm
