// The rows of the file manager's popup lists: the context menu by where the selection stands,
// and the second lists that a choice or an opened file offers. A row shows
// `before` + the translated label + `after`; an empty label is a separator row and stays empty.
#pragma once

#include <string_view>
#include <vector>

namespace kiv::filemanager {

struct PopupRow {
    std::string_view label;  // English text, translated by the caller
    std::string_view key;    // the action key the answer carries
    std::string_view before = {};
    std::string_view after = {};
};

// Where the selection of the active pane stands when the menu opens.
struct MenuPlace {
    bool remote_root = false;    // the entry of a configured network remote in the device list
    bool source_folder = false;  // the active pane shows a folder (not the device list)
    bool target_folder = false;  // the other pane shows a folder
    long index = 0;              // the selected row; 0 is a folder's row one level up
    bool add_source = false;     // the device list's entry that adds a network source
};

enum class MenuCase { RemoteRoot, InFolderOtherOnDevices, FirstRowOtherOnDevices, AddSource, DeviceList, FirstRow, Entry };

// The first case that holds, in the order of the enum.
MenuCase menu_case(const MenuPlace& place);
std::vector<PopupRow> context_menu(MenuCase which);

// A selected device-list entry is the root of a remote when the active pane shows the device
// list and the third "/"-separated field of the entry's path names a section of the rclone
// configuration. An entry with fewer fields is none.
bool names_remote_root(bool source_is_device_list, std::string_view entry, const std::vector<std::string_view>& sections);

// The archive popup; the source and target rows point towards their panes ("left", "right").
std::vector<PopupRow> archive_popup(std::string_view active_side);
std::vector<PopupRow> script_popup();
std::vector<PopupRow> make_new_popup();
std::vector<PopupRow> permission_popup();

}  // namespace kiv::filemanager
