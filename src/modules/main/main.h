// Module `main`: the file manager's screens. The class KIVmain is one Python class whose
// methods come from several sources: each adds its own through one registration function,
// called from the module body in module.cpp. Later subsystems (viewers, file actions) add
// their methods the same way, replacing the placeholders by defining the same names again.
#pragma once

#include "pyhost/pyhost.h"

namespace kiv::fm {
namespace py = pybind11;
using kiv::host::ClassBuilder;

// The loaded module; its globals (`_`, `config`, `_PLUGIN_NAME`, `config_INI`, `FileList` ...)
// are read through it at call time.
py::module_& module();
inline py::object g(const char* name) { return module().attr(name); }
// The plugin's display name, for log lines ("FileManagerKIV" if settings cannot say).
std::string plugin_name();
// A host callback of KIVmain: errors are logged as "<plugin> - <where>: <error>".
template <class F>
void guarded(const char* where, F&& f) {
    kiv::host::guarded(plugin_name() + " - " + where + ": ", std::forward<F>(f));
}
using kiv::host::on_main_thread;
using kiv::host::truthy;
// Translation through the package's `_`.
inline py::str T(const char* text) { return kiv::host::tr(g("_"), text); }

// KIVmain, by concern.
void add_construction(ClassBuilder& c);   // __init__, layoutFinished, __onClose
void add_configuration(ClassBuilder& c);  // _ensure_rclone_fuse, dajConfig, is_mounted_safe, config
void add_dialogs(ClassBuilder& c);        // KIVdialog*Start / *Stop
// KIVdialogStart / KIVdialogStop alone, for any screen that hosts a KIVMessage in `cacheDialog`
// with the maps `actions` and `dialogactions` (KIVmain, the text viewer).
void add_message_dialog(ClassBuilder& c);
void add_navigation(ClassBuilder& c);     // keys, ok, cancel, doRefresh, path labels
void add_marquee(ClassBuilder& c);        // start_animate, sleep_animate, animate_text
void add_maintenance(ClassBuilder& c);    // About, version, update, restart, execute ...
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

}  // namespace kiv::fm
