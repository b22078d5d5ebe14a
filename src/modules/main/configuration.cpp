// KIVmain: rclone preparation, network-source mounting, start folders and the settings screen.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "core/fm_mounts.h"
#include "core/paths.h"
#include "main.h"

namespace kiv::fm {
namespace {
namespace fs = std::filesystem;
using kiv::host::box;

py::object fm_entry(const char* name) {
    return g("config").attr("plugins").attr("filemanagerkiv").attr(name);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);  // a link counts by its target
}

// rclone mounts through fusermount3; older images only have fusermount.
void ensure_rclone_fuse(py::object) {
    if (!exists(box("/usr/bin/rclone"))) return;
    if (exists(box("/usr/bin/fusermount3"))) return;
    if (!exists(box("/usr/bin/fusermount"))) return;
    std::error_code ec;
    // Relative, so the link resolves inside whatever root the tree is mounted at.
    fs::create_symlink("fusermount", box("/usr/bin/fusermount3"), ec);
    if (!ec)
        kiv::host::log(plugin_name() + " - fusermount3 symlink created");
    else
        kiv::host::log(plugin_name() + " - failed to create fusermount3 symlink: " + ec.message());
}

std::string error_text(py::error_already_set& e) {
    std::string type = py::str(e.type().attr("__name__"));
    std::string value = e.value() ? std::string(py::str(e.value())) : std::string();
    return value.empty() ? type : type + ": " + value;
}

// A configured start folder, as the pane takes it: None when it is missing or lies under a
// mount prefix that has nothing mounted. The configuration keeps box paths.
py::object start_folder(const py::object& self, const char* entry) {
    py::object value;
    try {
        value = fm_entry(entry).attr("getValue")();
    } catch (py::error_already_set&) {
        value = py::str("/home/root/");
    }
    if (value.is_none()) return value;
    std::string folder = kiv::fm_mounts::to_box(py::str(value).cast<std::string>(), kiv::paths::root());
    if (kiv::fm_mounts::under_mount_prefix(folder) &&
        !py::bool_(self.attr("is_mounted_safe")(folder)))
        return py::none();
    std::string real = box(folder);
    std::error_code ec;
    if (!fs::is_directory(real, ec)) return py::none();
    return py::str(real);
}

void daj_config(py::object self) {
    py::object file_exists = g("fileExists");
    if (py::bool_(file_exists(box("/usr/bin/rclone"))) &&
        py::bool_(file_exists(g("_RCLONE_CONFIG")))) {
        // A source that cannot be mounted must not keep the file manager from opening.
        try {
            g("rCloud").attr("mount")();
        } catch (py::error_already_set& e) {
            kiv::host::log(plugin_name() + " - mounting the network sources failed: " + error_text(e));
        }
    }
    self.attr("_LEFT_PATH") = start_folder(self, "LeftPath");
    self.attr("_RIGHT_PATH") = start_folder(self, "RightPath");
    try {
        self.attr("_TRUNCATE_PATH") = fm_entry("truncatePath").attr("value");
    } catch (py::error_already_set&) {
        self.attr("_TRUNCATE_PATH") = false;
    }
}

bool is_mounted_safe(py::object, py::object path) {
    if (path.is_none()) return false;
    try {
        std::string p = kiv::fm_mounts::to_box(py::str(path).cast<std::string>(), kiv::paths::root());
        if (p.empty() || p == "None") return false;
        if (p == "/") return true;
        std::ifstream in(box("/proc/mounts"), std::ios::binary);
        if (!in) return false;
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) return false;
        return kiv::fm_mounts::is_mounted(p, text.str());
    } catch (py::error_already_set&) {
        return false;
    } catch (std::exception&) {
        return false;
    }
}

void open_settings(py::object self) { self.attr("session").attr("open")(g("KIVconfig")); }

}  // namespace

void add_configuration(ClassBuilder& c) {
    c.def("is_mounted_safe", &is_mounted_safe, py::arg("path"));
    c.def("dajConfig", &daj_config);
    c.def("config", &open_settings);
    c.def("_ensure_rclone_fuse", &ensure_rclone_fuse);
}

}  // namespace kiv::fm
