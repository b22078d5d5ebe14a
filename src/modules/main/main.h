// Module `main`: the file manager's screens. The class KIVmain is one Python class whose
// methods come from several sources: each adds its own table of methods through one
// registration function, called from the module body in module.cpp.
#pragma once

#include <functional>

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
// The value of that entry, or `fallback` when it cannot be read (a Python error).
py::object setting_or(const char* name, py::object fallback);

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
// A late outcome of work the user has left (its screen closed): handed to the host's queue of
// notices, which shows it in a message box (an error's, or information's) once the user is back
// at the InfoBar: opened at once, it would stand over the standby screen (whose POWER it takes)
// or take another screen's keys. `where` names it in the log should the hand-over fail.
void notify_at_infobar(const py::object& session, const py::object& text, bool error, const char* where);
void add_navigation(ClassBuilder& c);   // keys, ok, cancel, doRefresh, path labels
// Sends each pane to its start folder (_LEFT_PATH, _RIGHT_PATH) once a worker has read it: a start
// folder may lie on a share that does not answer.
void go_to_start_folders(const py::object& self);
// The folder the pane shows, or the start folder it still waits to enter.
py::object pane_folder(const py::object& self, const char* pane_name);
// False, and says in the message dialog that the folder does not answer, while the pane's label
// says that it waits for its folder: a look at one of its rows would wait with it, on the main
// loop.
bool pane_answers(const py::object& self, const py::object& pane);
// Runs `then` on the main loop once the panes' folders being read now have answered (at once when
// none is): what follows a refresh (a row selected again, the marquee) meets the new rows.
void after_panes_listed(const py::object& self, std::function<void()> then);
void add_marquee(ClassBuilder& c);      // start_animate, sleep_animate, animate_text
void add_maintenance(ClassBuilder& c);  // About, version, update, restart, execute ...
// The file actions: the answers of the popup list and the message dialog with their dispatch,
// opening a file by its type, the context menu, copy/move/delete, new folder/file and rename,
// permissions and ownership, folder size, properties, archives, scripts, packages and network
// sources.
void add_file_actions(ClassBuilder& c);
void add_properties(ClassBuilder& c);  // Info, human_size
void add_archives(ClassBuilder& c);    // extract, run_after

// What the file actions do for the keys of the popup list and the yes answers, reached through
// the answer dispatch (file_actions.cpp), which owns the keys, their order and the busy gate.
// Popup answers:
void open_as_text(const py::object& self);              // "open_as_text" (a folder: nothing)
void show_regular_file_info(const py::object& self);    // "get_regular_file_info"
void show_metadata_file_info(const py::object& self);   // "get_metadata_file_info"
void preview_archive(const py::object& self);           // "kompresija_preview_files"
void extract_to_target_folder(const py::object& self);  // "kompresija_extract_to_target_folder"
void extract_to_source_folder(const py::object& self);  // "kompresija_extract_to_source_folder"
void extract_to_tmp_folder(const py::object& self);     // "kompresija_extract_to_tmp_folder"
void extract_to_root_folder(const py::object& self);    // "kompresija_extract_to_root_folder"
// Removes, on workers, what interrupted work left (leftovers.cpp): an extraction's folders, a
// save's temporaries, the lines of archives' links that are gone.
void clear_leftovers(const py::object& self);
// Opens the text viewer for `path` over the file manager, whose panes are read again when the
// viewer closes after a save.
void open_text_viewer(const py::object& self, const py::object& path);
void run_script(const py::object& self);                // "run_script"
void add_local_network_path(const py::object& self);    // "add_local_network_path"
void add_remote_network_path(const py::object& self);   // "add_remote_network_path"
void edit_source(const py::object& self);               // "edit_source"
void ask_remove_source(const py::object& self);         // "remove_source": the question
// Yes answers (each closes the dialog itself, or replaces it with a notice):
void remove_source(const py::object& self);             // "remove_source"
void open_large_file_as_text(const py::object& self);   // "prevelik_file"
void install_rclone(const py::object& self);            // "install_rclone"
void install_mediainfo(const py::object& self);         // "install_mediainfo"
void install_ipk(const py::object& self);               // "install_ipk"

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
