// KIVmain: rclone preparation, network-source mounting, start folders and the settings screen.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/filemanager/mounts.h"
#include "core/files.h"
#include "core/paths.h"
#include "main.h"

namespace kiv::fm {
namespace {
namespace fs = std::filesystem;
using host::box;

// rclone mounts through fusermount3; older images only have fusermount.
void ensure_rclone_fuse(py::object) {
    if (!kiv::files::exists(box("/usr/bin/rclone"))) return;
    if (kiv::files::exists(box("/usr/bin/fusermount3"))) return;
    if (!kiv::files::exists(box("/usr/bin/fusermount"))) return;
    std::error_code ec;
    // Relative, so the link resolves inside whatever root the tree is mounted at.
    fs::create_symlink("fusermount", box("/usr/bin/fusermount3"), ec);
    if (!ec)
        host::log(plugin_name() + " - fusermount3 symlink created");
    else
        host::log(plugin_name() + " - failed to create fusermount3 symlink: " + ec.message());
}

// A configured start folder: None when it lies under a mount prefix that has nothing mounted, by
// the mount table alone. Whether it is there is a look that may wait for a share: the pane's
// worker takes it (go_to_start_folders), and a folder that is not there becomes None then. The
// configuration keeps box paths.
py::object start_folder(const py::object& self, const char* name) {
    py::object value;
    try {
        value = fm_setting(name).attr("getValue")();
    } catch (py::error_already_set&) {
        value = py::str("/home/root/");
    }
    if (value.is_none()) return value;
    const std::string folder = kiv::filemanager::to_box(host::fs_bytes(py::str(value)), kiv::paths::root());
    if (kiv::filemanager::under_mount_prefix(folder) && !truthy(self.attr("is_mounted_safe")(host::fs_str(folder))))
        return py::none();
    return host::fs_str(box(folder));
}

void read_settings(py::object self) {
    py::object file_exists = global("fileExists");
    if (truthy(file_exists(box("/usr/bin/rclone"))) && truthy(file_exists(global("_RCLONE_CONFIG")))) {
        // A source that cannot be mounted must not keep the file manager from opening.
        try {
            global("rCloud").attr("mount")();
        } catch (py::error_already_set& e) {
            // the mount module reads the rclone configuration: a parser's text would quote its lines
            const bool parser = py::isinstance(e.value(), py::module_::import("configparser").attr("Error"));
            host::log(plugin_name() + " - mounting the network sources failed: " +
                      (parser ? std::string(py::str(e.type().attr("__name__"))) : host::describe(e)));
        }
    }
    self.attr("_LEFT_PATH") = start_folder(self, "LeftPath");
    self.attr("_RIGHT_PATH") = start_folder(self, "RightPath");
    self.attr("_TRUNCATE_PATH") = setting_or("truncatePath", py::bool_(false));
}

bool is_mounted_safe(py::object, py::object path) {
    if (path.is_none()) return false;
    try {
        const std::string p = kiv::filemanager::to_box(host::fs_bytes(py::str(path)), kiv::paths::root());
        if (p.empty() || p == "None") return false;
        if (p == "/") return true;
        return kiv::filemanager::is_mounted(p, kiv::files::read_file(box("/proc/mounts")));
    } catch (py::error_already_set&) {
        return false;
    } catch (std::exception&) {
        return false;
    }
}

void open_settings(py::object self) { self.attr("session").attr("open")(global("KIVconfig")); }

}  // namespace

void add_configuration(ClassBuilder& c) {
    c.def("is_mounted_safe", &is_mounted_safe, py::arg("path"))
        .def("dajConfig", &read_settings)
        .def("config", &open_settings)
        .def("_ensure_rclone_fuse", &ensure_rclone_fuse);
}

}  // namespace kiv::fm
