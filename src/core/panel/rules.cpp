/*
 * Turns panel inputs such as a desktop width, a menu id, a key press or a row id into plain
 * values; opening screens, moving cursors and running backups are left to the caller. Nothing is
 * kept between calls except the row table, which is built once and then only read. A key press
 * goes through on_key, whose FocusStep names the next focus, the cursor move and whether to act.
 * look then gives the list appearance for that focus, and classify turns the id of the chosen row
 * into the Dispatch to carry out.
 */
#include "core/panel/rules.h"

#include <utility>

namespace kiv::panel {

// The width is a lower bound, not an exact match: 3840 also gets the 1080 file, while 1919 gets
// the 720 one.
std::string_view skin_file_for(long desktop_width) {
    if (desktop_width >= 1920) return "Extensions/tManager/skins/tManager_skin_1080.xml";
    return "Extensions/tManager/skins/tManager_skin_720.xml";  // 1280 and every other width
}

bool is_cam_script(std::string_view name) { return name.find(".sh") != std::string_view::npos; }

bool has_cam_script(const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (is_cam_script(n)) return true;
    return false;
}

bool offers_entry(std::string_view menu_id) { return menu_id == kMainMenu; }

Guard guard(bool setup_pin_active, bool main_menu_guarded) {
    if (!setup_pin_active || main_menu_guarded) return Guard::open;
    return Guard::panel_setting;
}

bool arrows_shown(long detail_rows) { return detail_rows >= kArrowRows; }

// The values follow the member order of FocusLook: both selectable flags first, then both markers.
// In either focused state exactly one list is selectable and carries its marker.
FocusLook look(Focus focus) {
    switch (focus) {
        case Focus::main: return {true, false, true, false};
        case Focus::detail: return {false, true, false, true};
        case Focus::none: break;
    }
    return {true, true, true, true};  // construction: nothing switched yet
}

// Left and right ignore the current focus, so right pressed in the detail list sends its cursor
// back to the first row. Only OK depends on where the focus was.
FocusStep on_key(Focus focus, FocusKey key) {
    switch (key) {
        case FocusKey::left: return {Focus::main, Cursor::main_to_remembered, false};
        case FocusKey::right: return {Focus::detail, Cursor::detail_to_first, false};
        case FocusKey::ok:
            // The first OK from the main list only enters the detail list; it takes a second one
            // to act, so no row is run before the cursor has stood on it.
            if (focus == Focus::detail) return {Focus::detail, Cursor::keep, true};
            return {Focus::detail, Cursor::detail_to_first, false};
    }
    return {focus, Cursor::keep, false};
}

// Row indexes count from 0, so the first appended row has the index fixed_rows: with 12 fixed rows
// and 3 appended the result is 12, with none appended 11. An empty list gives 0 rather than -1.
long cursor_after_expansion(long fixed_rows, long appended_rows) {
    if (appended_rows > 0) return fixed_rows;
    return fixed_rows > 0 ? fixed_rows - 1 : 0;
}

long cursor_after_removal(long rows) { return rows > 0 ? rows - 1 : 0; }

namespace {

struct Entry {
    std::string_view id;
    Dispatch dispatch;
};

Dispatch open(std::string_view screen) { return {Action::open, screen}; }
Dispatch mode(int m) { return {Action::open_mode, "PluginAction", m}; }
Dispatch setup(std::string_view key) { return {Action::setup, key}; }
// The script argument travels in target, and mode keeps its -1 because Action::console has no use
// for it.
Dispatch console(std::string_view argument, std::string_view title, bool no_scripts = false) {
    return {Action::console, argument, -1, title, no_scripts};
}

// Built on the first call and never destroyed, so the reference stays valid even while other
// statics are torn down at exit. The ids and targets are views of string literals and need no
// owner.
const std::vector<Entry>& table() {
    static const auto* t = new std::vector<Entry>{
        {"ID_swupdate", open("SoftwareUpdate")},
        {"ID_fullbackup", open("ImageBackup")},
        {"ID_settingsbackup", {Action::backup_settings, "BackupScreen"}},
        {"ID_flash", open("FlashOnline")},
        {"ID_restorebackup", {Action::restore}},
        {"ID_packetmanagment", mode(4)},
        {"ID_extenseionmanagment", mode(3)},
        {"ID_localinstall", {Action::local_install}},
        {"ID_ipkuninstall", mode(0)},
        {"ID_pluginlist", open("PluginBrowser")},
        {"ID_pluginsdownload", mode(1)},
        {"ID_pluginsuninstall", mode(0)},
        {"ID_pluginsremove", {Action::expand_plugins}},
        {"ID_runcam", open("OrbitCC")},
        {"ID_restartcam", {Action::restart_cam}},
        {"ID_installCAM", {Action::install_cam}},
        {"ID_cronCAM", {Action::cron}},
        {"ID_softcamextrainfo", {Action::softcam_info}},
        {"ID_videooutput", open("VideoSetup")},
        {"ID_videowizard", open("VideoWizard")},
        {"ID_advancdgui", setup("UserInterface")},
        {"ID_overscan", open("OSDCalibration")},
        {"ID_skin", open("SkinSelection")},
        {"ID_lcdskin", open("SkinSelection")},
        {"ID_corvel", {Action::corvel}},
        {"ID_removeskins", {Action::expand_skins}},
        {"ID_mountmanager", open("DevicesMountPanel")},
        {"ID_mountmanageroptions", open("DeviceMountPanelConf")},
        {"ID_hddsetup", setup("HardDisk")},
        {"ID_hddInitialization", open("HarddiskSelection")},
        {"ID_swap", open("Swap")},
        {"ID_buttonsetup", setup("RemoteButton")},
        {"ID_advancedbuttonsetup", open("ButtonSetup")},
        {"ID_selectrc", open("InputDeviceSelection")},
        {"ID_keymap", open("KeymapSelector")},
        {"ID_keyboard", setup("Keyboard")},
        {"ID_networkglobal", open("NetworkAdapterSelection")},
        {"ID_networkwizard", open("NetworkWizard")},
        {"ID_networkmountssetup", {Action::open_plugin_dir, "AutoMountManager"}},
        {"ID_networkmountssetup1", {Action::open_plugin_dir, "NetworkBrowser"}},
        {"ID_networkrestart", {Action::network_restart}},
        {"ID_networkinfogeneral", console("general", "General Network Info", true)},
        {"ID_networkinfoTCP", console("tcpinfo", "TCP Connections")},
        {"ID_networkinfospeedtest", console("speed", "Speed Info")},
        {"ID_userscripts", open("UserScript")},
    };
    return *t;
}

}  // namespace

Dispatch classify(std::string_view id) {
    // Every row the panel builds has either an "ID_" id or one of these prefixes, so a removable
    // row is told by its start: a skin folder named "xPLG_y" stays a skin.
    if (id.substr(0, 4) == "PLG_") return {Action::choose_plugin};
    if (id.substr(0, 4) == "SKN_") return {Action::choose_skin};
    // A linear search for the exact id; the first match would win, so an id must stand in the
    // table once.
    for (const auto& e : table())
        if (e.id == id) return e.dispatch;
    // An unknown id gives the default Dispatch, whose action is nothing.
    return {};
}

std::vector<std::string_view> dispatch_ids() {
    std::vector<std::string_view> out;
    for (const auto& e : table()) out.push_back(e.id);
    return out;
}

// Returns a reference to one of the two arguments, so both strings must outlive the use of the
// result; a temporary passed here must not be kept by reference.
const std::string& backup_folder(const std::string& current, const std::string& old, bool current_is_folder) {
    return current_is_folder ? current : old;
}

// The slash is added without looking at the folder's end: "/media/hdd" and "a.tar" give
// "/media/hdd/a.tar".
std::string backup_file_path(std::string_view folder, std::string_view file) {
    std::string out(folder);
    out += '/';
    out += file;
    return out;
}

std::string_view backup_message(bool retval_is_true) {
    return retval_is_true ? "Backup completed." : "Backup failed.";
}

}  // namespace kiv::panel
