// KIVmain: running a script in the host's console, and the yes answers that hand a package to
// the package installer (rclone, mediainfo, or the selected package file).
#include <string>

#include "core/filemanager/archives.h"
#include "core/filemanager/scripts.h"
#include "core/shell.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The question is closed first; the installer then works on its own. Only the latest installer
// is kept.
template <class Entry>
void install(const py::object& self, Entry&& entry) {
    self.attr("KIVdialogStop")();
    py::list packages;
    packages.append(entry());
    self.attr("InstallNesto") = global("InstallSomething")(self.attr("session"), packages);
    self.attr("InstallNesto").attr("__installRST__")();
}

}  // namespace

void run_script(const py::object& self) {
    py::object pane = self.attr("ACTIVE_LIST");
    const std::string path = host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")());
    self.attr("filename_to_run") = host::fs_str(path);
    const auto interpreter = rules::script_interpreter(path);
    if (!interpreter) {
        host::log_error("run_script", std::string("no interpreter for ") + path);
        return;
    }
    py::list commands;
    commands.append(host::fs_str(kiv::shell::without_input(rules::echo_command(host::fs_bytes(tr("Please wait..."))) + "\n")));
    commands.append(host::fs_str(kiv::shell::without_input(rules::script_line(*interpreter, path))));
    self.attr("session").attr("open")(global("Console"), tr("Running script"), commands, py::arg("closeOnSuccess") = false);
}

void install_rclone(const py::object& self) {
    install(self, [] { return py::str("rclone"); });
}
void install_mediainfo(const py::object& self) {
    install(self, [] { return py::str("mediainfo"); });
}
// The file goes over as one quoted word, as the installer hands it to the package manager's line.
void install_ipk(const py::object& self) {
    install(self, [&] { return host::fs_str(rules::package_entry(host::fs_bytes(self.attr("ipk")))); });
}

}  // namespace kiv::fm
