// Module `main`: the file manager's screens. The class KIVmain is one Python class whose
// methods come from several sources: each adds its own table of methods through one
// registration function, called from the module body in module.cpp. Later subsystems (viewers,
// file actions) add theirs the same way and delete the placeholders they replace.
#pragma once

#include "pyhost/pyhost.h"

namespace kiv::fm {
namespace py = pybind11;
namespace host = kiv::host;
using host::ClassBuilder;
using host::entry;
using host::global;  // the module's globals (`config`, `_PLUGIN_NAME`, `FileList` ...), read at call time
using host::Path;
using host::truthy;

// The plugin's display name, the module's log name ("FileManagerKIV" if settings cannot say).
std::string plugin_name();
// Translation through the package's `_`.
inline py::str tr(const char* text) { return host::tr(global("_"), text); }
// An entry of config.plugins.filemanagerkiv.
py::object fm_setting(const char* name);

// Called off the main loop (a worker of the file actions), a method that touches widgets or maps
// is made again by the main loop: `if (!on_main_loop(self, [=] { ... })) return;`.
template <class F>
bool on_main_loop(const py::object& self, F&& again) {
    if (host::on_main_thread()) return true;
    host::post_to(self, std::forward<F>(again));
    return false;
}

// KIVmain, by concern.
void add_construction(ClassBuilder& c);   // __init__, layoutFinished, __onClose
void add_configuration(ClassBuilder& c);  // _ensure_rclone_fuse, dajConfig, is_mounted_safe, config
void add_dialogs(ClassBuilder& c);        // KIVdialog*Start / *Stop
// KIVdialogStart / KIVdialogStop alone, for any screen that hosts a KIVMessage in `cacheDialog`
// with the maps `actions` and `dialogactions` (KIVmain, the text viewer).
void add_message_dialog(ClassBuilder& c);
void add_navigation(ClassBuilder& c);   // keys, ok, cancel, doRefresh, path labels
void add_marquee(ClassBuilder& c);      // start_animate, sleep_animate, animate_text
void add_maintenance(ClassBuilder& c);  // About, version, update, restart, execute ...
// Methods owned by the file actions and viewers, bound by the key maps: placeholders that log
// one line until those land.
void add_file_action_placeholders(ClassBuilder& c);

// Other classes of the module.
void add_preview_text(ClassBuilder& c);   // KIVPreviewTextFile
void add_preview_image(ClassBuilder& c);  // KIVPreviewImageFile
void add_tube_player(ClassBuilder& c);    // TubePlayer
void add_media_info(ClassBuilder& c);     // KIVMediaInfo

// Module function truncatePath(path, label), defined on the module.
void add_truncate_path(py::module_& m);

// The shell runner of the file manager's screens: standard output when the line exits with 0;
// otherwise the line and the error output go to the log and the error output (or, for a line that
// could not start, the reason) is returned.
py::str execute(const Path& line);

}  // namespace kiv::fm
