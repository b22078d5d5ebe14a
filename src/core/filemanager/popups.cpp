/*
 * Chooses the rows of the file manager's popups. For the context menu, menu_case first reduces the
 * state of both panes to one case, and context_menu then lists that case's keys, which menu_row
 * turns into labelled rows. The archive, script, new-entry and permission popups have fixed rows,
 * apart from the archive's arrows. Each selectable row carries a key beside its label, and that
 * key names the action.
 */
#include "core/filemanager/popups.h"

#include <string>

#include "core/text.h"

namespace kiv::filemanager {
namespace {

// The context menu's rows by key; "" is the separator.
PopupRow menu_row(std::string_view key) {
    struct Label {
        std::string_view key, label, after;
    };
    // The one place where a context menu key gets its label; "after" is text set behind the label,
    // such as the dots of "Make new".
    static constexpr Label kLabels[] = {
        {"copy", "Copy", ""},
        {"move", "Move", ""},
        {"delete", "Delete", ""},
        {"rename", "Rename", ""},
        {"make_new", "Make new", "..."},
        {"open_as_text", "Open as Text", ""},
        {"set_permission", "Set Permissions", "..."},
        {"calculate_folder_size", "Calculate Size", ""},
        {"refresh", "Refresh", ""},
        {"properties", "Properties", ""},
        {"settings", "Settings", ""},
        {"about", "About", ""},
        {"edit_source", "Edit source", ""},
        {"remove_source", "Remove source", ""},
    };
    for (const Label& l : kLabels)
        if (l.key == key) return {l.label, l.key, {}, l.after};
    // A key not in the table, the empty one included, ends up here as a row without label or key,
    // so a mistyped key shows as a separator.
    return {"", ""};
}

std::vector<PopupRow> rows_of(std::initializer_list<std::string_view> keys) {
    std::vector<PopupRow> rows;
    // "-" is only shorthand in the lists below; it is turned into the empty key.
    for (std::string_view key : keys) rows.push_back(menu_row(key == "-" ? "" : key));
    return rows;
}

}  // namespace

// The order of the tests is part of the rule, since several can hold at once: a remote's root wins
// over everything else, and a source folder facing a device list is settled before the row for
// adding a source is looked at.
MenuCase menu_case(const MenuPlace& p) {
    if (p.remote_root) return MenuCase::RemoteRoot;
    if (p.source_folder && !p.target_folder && p.index > 0) return MenuCase::InFolderOtherOnDevices;
    if (p.source_folder && !p.target_folder && p.index == 0) return MenuCase::FirstRowOtherOnDevices;
    if (p.add_source) return MenuCase::AddSource;
    // From here on the remaining cases depend on the source pane alone; without a folder there,
    // the row's index no longer matters.
    if (!p.source_folder) return MenuCase::DeviceList;
    if (p.index == 0) return MenuCase::FirstRow;
    return MenuCase::Entry;
}

std::vector<PopupRow> context_menu(MenuCase which) {
    // Copy and move are offered for Entry only. The FirstRow cases also leave out delete and
    // rename, which act on a selected entry.
    switch (which) {
        case MenuCase::RemoteRoot:
            return rows_of({"edit_source", "remove_source", "refresh", "calculate_folder_size", "settings", "about"});
        case MenuCase::InFolderOtherOnDevices:
            return rows_of({"delete", "rename", "make_new", "open_as_text", "-", "set_permission",
                            "calculate_folder_size", "refresh", "properties", "-", "settings", "about"});
        case MenuCase::FirstRowOtherOnDevices:
            return rows_of({"make_new", "calculate_folder_size", "refresh", "properties", "-", "settings", "about"});
        case MenuCase::AddSource:
            return rows_of({"refresh", "settings", "about"});
        case MenuCase::DeviceList:
            return rows_of({"refresh", "calculate_folder_size", "settings", "about"});
        case MenuCase::FirstRow:
            return rows_of({"make_new", "calculate_folder_size", "refresh", "-", "settings", "about"});
        case MenuCase::Entry:
            return rows_of({"copy", "move", "delete", "rename", "make_new", "open_as_text", "-", "set_permission",
                            "calculate_folder_size", "refresh", "properties", "-", "settings", "about"});
    }
    // Every enumerator returns above; this serves only a value outside the enumeration.
    return {};
}

bool names_remote_root(bool source_is_device_list, std::string_view entry,
                       const std::vector<std::string_view>& sections) {
    if (!source_is_device_list) return false;
    const std::vector<std::string> fields = kiv::text::split(entry, '/');
    // Guards the access to fields[2] below: a shorter entry has no third field and cannot name a
    // remote.
    if (fields.size() < 3) return false;
    for (std::string_view section : sections)
        if (section == fields[2]) return true;
    return false;
}

std::vector<PopupRow> archive_popup(std::string_view side) {
    constexpr std::string_view left_arrow = "<---    ", right_arrow = "    --->";
    PopupRow source{"Extract to source folder", "kompresija_extract_to_source_folder"};
    PopupRow target{"Extract to target folder", "kompresija_extract_to_target_folder"};
    // Each arrow points at the pane it names: the source is the active pane, the target the other.
    if (side == "left") {
        // With the left pane active, the source row reads "<---    Extract to source folder" and
        // the target row ends in "    --->"; for "right" the sides swap, and any other value
        // leaves both rows without arrows.
        source.before = left_arrow;
        target.after = right_arrow;
    } else if (side == "right") {
        source.after = right_arrow;
        target.before = left_arrow;
    }
    // The two rows are copied into the list here, so their arrows must be set before this point.
    return {{"Preview content", "kompresija_preview_files"},
            source,
            target,
            {"Extract to tmp folder", "kompresija_extract_to_tmp_folder"},
            {"Extract to root folder", "kompresija_extract_to_root_folder"}};
}

// "open_as_text" is the same key that the context menu uses for its row of that name.
std::vector<PopupRow> script_popup() { return {{"Run script", "run_script"}, {"Open as Text", "open_as_text"}}; }

std::vector<PopupRow> make_new_popup() { return {{"New folder", "make_new_folder"}, {"New file", "make_new_file"}}; }

// For the four modes the key is the octal mode itself; the ownership rows carry a word instead.
// The "(-R)" is display text only and no part of the key.
std::vector<PopupRow> permission_popup() {
    return {{"Set 444 Permission", "444", {}, " (-R)"},
            {"Set 644 Permission", "644", {}, " (-R)"},
            {"Set 755 Permission", "755", {}, " (-R)"},
            {"Set 777 Permission", "777", {}, " (-R)"},
            {"Set Ownership to all users", "ownership_to_all_users", {}, " (-R)"},
            {"Set Ownership to root user", "ownership_to_root_user", {}, " (-R)"}};
}

}  // namespace kiv::filemanager
