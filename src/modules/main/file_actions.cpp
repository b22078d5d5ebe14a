// KIVmain: the answers of its popup list and of its message dialog. Every file action is a row
// of the tables below, in the order the keys are tested; the busy gate of the copy worker stands
// between the two chains of popup rows.
#include "file_actions.h"

#include <string>

#include "core/filemanager/entries.h"

namespace kiv::fm {

py::str concat(std::initializer_list<py::object> parts) {
    py::list items;
    for (const py::object& p : parts) items.append(p);
    return py::str("").attr("join")(items);
}

std::string pending_key(const py::object& self) {
    return host::fs_bytes(py::str(py::getattr(self, "popup_response1", py::str(""))));
}

std::string entry_path(const py::object& self) {
    py::object pane = self.attr("ACTIVE_LIST");
    if (truthy(self.attr("SOURCELIST").attr("canDescent")())) return host::fs_bytes(pane.attr("getFilename")());
    return host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")());
}

bool can_write(const py::object& folder) {
    if (folder.is_none()) return false;
    return kiv::filemanager::writable(host::fs_bytes(folder));
}

void message(const py::object& self, const py::object& title, const py::object& text, const char* icon,
             bool yes_no) {
    self.attr("KIVdialogStart")(-1, title, text, py::arg("ikona") = icon, py::arg("red") = false,
                                py::arg("YesNo") = yes_no);
}

void error_message(const py::object& self, const py::object& text) { message(self, tr("Error"), text, "error"); }

bool waiting_message_up(const py::object& self, const char* counter, long number, const py::object& text) {
    py::object dialog = py::getattr(self, "cacheDialog", py::none());
    return !dialog.is_none() && truthy(py::getattr(dialog, "Shown", py::bool_(false))) &&
           py::int_(py::getattr(self, counter, py::int_(0))).cast<long>() == number &&
           host::text_of(entry(dialog, "message")).equal(text);
}

void popup(const py::object& self, const std::vector<kiv::filemanager::PopupRow>& rows, py::dict geometry) {
    py::list list;
    for (const auto& row : rows) {
        // An empty label is a separator: "" would translate to the catalogue's header.
        py::object label = row.label.empty() ? py::str("") : tr(std::string(row.label).c_str());
        list.append(py::make_tuple(concat({py::str(std::string(row.before)), label, py::str(std::string(row.after))}),
                                   py::str(std::string(row.key))));
    }
    geometry["rows"] = py::len(list);
    geometry["text_in_rows"] = list;
    self.attr("KIVdialogPopUpMenuStart")(**geometry);
}

void centred_popup(const py::object& self, const std::vector<kiv::filemanager::PopupRow>& rows) {
    py::dict geometry;
    geometry["height"] = 70;
    geometry["width"] = "auto";
    geometry["pos_left"] = "center";
    geometry["pos_top"] = "center";
    geometry["width_offset"] = 200;
    popup(self, rows, geometry);
}

namespace {

using Action = void (*)(const py::object& self);
// A row that may refuse: true when it went through.
using Step = bool (*)(const py::object& self);

// What follows a row of the first chain: the busy gate always, only for a folder, or only when
// the row went through (a refusal is not covered by the busy notice).
enum class Then { End, Gate, GateForFolder, GateIfThrough };

struct PopupAnswer {
    const char* key;
    Action action;
    Then then = Then::End;
    Step step = nullptr;  // in place of `action` for GateIfThrough
};

struct YesAnswer {
    const char* key;
    Action action;  // closes the dialog itself, or replaces it with a notice
};

void open_settings(const py::object& self) { self.attr("session").attr("open")(global("KIVconfig")); }
void about(const py::object& self) { self.attr("About")(); }
void refresh(const py::object& self) { self.attr("doRefresh")(); }
void properties(const py::object& self) { self.attr("Info")(); }

// Rows that run whether the copy worker is busy or not, in the order they are tested.
const PopupAnswer kFirstChain[] = {
    {"open_as_text", &open_as_text, Then::GateForFolder},
    {"make_new", &show_make_new},
    {"make_new_folder", &make_new_folder},
    {"make_new_file", &make_new_file},
    {"settings", &open_settings},
    {"about", &about},
    {"refresh", &refresh},
    {"properties", &properties},
    {"add_local_network_path", &add_local_network_path},
    {"add_remote_network_path", &add_remote_network_path},
    {"remove_source", &ask_remove_source},
    {"edit_source", &edit_source},
    {"run_script", &run_script},
    {"get_regular_file_info", &show_regular_file_info},
    {"get_metadata_file_info", &show_metadata_file_info},
    {"kompresija_preview_files", &preview_archive},
    {"kompresija_extract_to_target_folder", &extract_to_target_folder},
    {"kompresija_extract_to_source_folder", &extract_to_source_folder},
    {"kompresija_extract_to_tmp_folder", &extract_to_tmp_folder},
    {"kompresija_extract_to_root_folder", &extract_to_root_folder},
    {"set_permission", &show_permissions},
    {"444", nullptr, Then::GateIfThrough, &change_permissions},
    {"644", nullptr, Then::GateIfThrough, &change_permissions},
    {"755", nullptr, Then::GateIfThrough, &change_permissions},
    {"777", nullptr, Then::GateIfThrough, &change_permissions},
    {"ownership_to_all_users", nullptr, Then::GateIfThrough, &change_permissions},
    {"ownership_to_root_user", nullptr, Then::GateIfThrough, &change_permissions},
};

// Rows refused while a copy, move or delete job runs.
const PopupAnswer kSecondChain[] = {
    {"copy", &ask_job},
    {"move", &ask_job},
    {"delete", &ask_job},
    {"calculate_folder_size", &measure_size},
    {"rename", &start_rename},
};

// What a yes carries out, by the pending key. The screen asks its yes/no questions only under
// these keys; a yes under any other key only closes the dialog.
const YesAnswer kYes[] = {
    {"remove_source", &remove_source},
    {"prevelik_file", &open_large_file_as_text},
    {"install_rclone", &install_rclone},
    {"install_mediainfo", &install_mediainfo},
    {"install_ipk", &install_ipk},
    {"copy", &start_job},
    {"move", &start_job},
    {"delete", &start_job},
};

// The copy worker's flag, read at this moment.
bool worker_busy() {
    return truthy(host::import_relative(host::this_module(), ".ticker").attr("isWorking"));
}

void busy_notice(const py::object& self) {
    message(self, tr("Notification"), tr("There is already one active instance. Please wait to finish first."),
            "information");
}

void popup_answer(py::object self) {
    static const char* const fields[] = {"popup_response", "popup_response1", "popup_response2"};
    for (const char* f : fields) self.attr(f) = py::str("");
    py::sequence row = self.attr("cacheDialogPopUP").attr("response")();
    for (size_t i = 0; i < 3 && i < row.size(); ++i) self.attr(fields[i]) = py::str(row[i]).attr("lower")();
    self.attr("KIVdialogPopUpMenuStop")();

    const std::string key = pending_key(self);
    bool to_gate = true;  // a key outside the first chain goes on to the gate
    for (const PopupAnswer& answer : kFirstChain) {
        if (key != answer.key) continue;
        const bool folder = answer.then == Then::GateForFolder && truthy(self.attr("SOURCELIST").attr("canDescent")());
        const bool through = answer.step ? answer.step(self) : (answer.action(self), true);
        to_gate = answer.then == Then::Gate || folder || (answer.then == Then::GateIfThrough && through);
        break;
    }
    if (!to_gate) return;
    if (worker_busy()) {
        busy_notice(self);
        return;
    }
    for (const PopupAnswer& answer : kSecondChain) {
        if (key != answer.key) continue;
        answer.action(self);
        return;
    }
}

void yes_no_answer(py::object self) {
    const std::string answer = host::fs_bytes(py::str(self.attr("cacheDialog").attr("response")()).attr("lower")());
    if (answer == "yes") {
        const std::string key = pending_key(self);
        for (const YesAnswer& yes : kYes) {
            if (key != yes.key) continue;
            yes.action(self);
            return;
        }
    }
    self.attr("KIVdialogStop")();
}

}  // namespace

void add_file_actions(ClassBuilder& c) {
    c.handler("KIVdialogResponse", &yes_no_answer).handler("KIVdialogPopUpMenuResponse", &popup_answer);
    add_menu(c);
    add_opening(c);
    add_naming(c);
    add_jobs(c);
    add_folder_size(c);
    add_properties(c);
    add_archives(c);
}

}  // namespace kiv::fm
