// KIVmain's file actions: the helpers they share and what each concern registers. The answers of
// the popup list and of the message dialog reach these through the dispatch in file_actions.cpp.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/filemanager/popups.h"
#include "main.h"

namespace kiv::fm {

// "a" + "b" + ... as Python texts.
py::str concat(std::initializer_list<py::object> parts);

// The path an action works on: a folder entry's own path as the pane gives it, or the pane's
// folder followed directly by a file's name.
std::string entry_path(const py::object& self);
// The process may write into a pane's folder (the device list, None, is not writable).
bool can_write(const py::object& folder);
// The pending action key.
std::string pending_key(const py::object& self);

// A message of the file actions: up until answered or closed (duration -1), never red.
void message(const py::object& self, const py::object& title, const py::object& text, const char* icon,
             bool yes_no = false);
// A refusal or failure: title "Error", icon "error".
void error_message(const py::object& self, const py::object& text);
// A worker's waiting message (`text`) is still up for its work `number`, kept in the screen's
// attribute `counter`: the user has not closed it, and nothing has taken its place.
bool waiting_message_up(const py::object& self, const char* counter, long number, const py::object& text);
// A popup list of rows (labels translated, separators left empty) with the geometry keywords
// given, e.g. {{"height", 70}, {"width", "auto"}}.
void popup(const py::object& self, const std::vector<kiv::filemanager::PopupRow>& rows, py::dict geometry);
// The small choice popups (new item, permissions, properties): centred, 70 high, auto width + 200.
void centred_popup(const py::object& self, const std::vector<kiv::filemanager::PopupRow>& rows);

// The network remotes: the section names of the rclone configuration file, which is read into
// `config_INI` (it keeps what earlier reads added). No file: no remote. A file that cannot be read
// or parsed (encrypted, a byte it cannot take, a line without "=", a section or key twice ...)
// names no remote either and is `readable` false; the log then gets the error's kind once per
// screen, never the parser's text, which quotes a line of the file.
struct Remotes {
    bool readable = true;
    std::vector<std::string> names;
};
Remotes read_remotes(const py::object& self);
// Once per screen, where a row needs the remotes and the file could not be read: says so.
// True when the notice was shown now.
bool notice_unreadable_remotes(const py::object& self);
// The rclone configuration file parsed into a new parser, and its text. Throws what reading or
// parsing raises.
std::pair<py::object, py::str> parse_rclone_file(const std::string& file);

// Registration, by concern.
void add_opening(ClassBuilder& c);      // onFileAction, addFile, tryOpenMP, _which_player
void add_menu(ClassBuilder& c);         // Menu
void add_jobs(ClassBuilder& c);         // newRefresh
void add_naming(ClassBuilder& c);       // renameItem, mk_dir, mk_file and their keyboard answers
void add_folder_size(ClassBuilder& c);  // calculateSize

// The rows of the dispatch that these concerns carry out.
void ask_job(const py::object& self);              // "copy", "move", "delete": the question
void start_job(const py::object& self);            // their yes answer
void show_make_new(const py::object& self);        // "make_new"
void make_new_folder(const py::object& self);      // "make_new_folder"
void make_new_file(const py::object& self);        // "make_new_file"
void start_rename(const py::object& self);         // "rename"
void show_permissions(const py::object& self);     // "set_permission"
// "444" ... "ownership_to_root_user": true when the command ran and nothing was shown.
bool change_permissions(const py::object& self);
void measure_size(const py::object& self);         // "calculate_folder_size"

}  // namespace kiv::fm
