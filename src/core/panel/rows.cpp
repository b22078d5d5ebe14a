/*
 * Holds the panel's menu as fixed tables: the main rows, and for each category the rows behind it.
 * A main row's id is also the key of its category table, so an id leads from one level to the
 * next. category_rows is the filtered way in: it looks up the table and keeps the rows whose
 * condition suits the given capabilities, while category_table returns the rows unfiltered. The
 * tables are built on first use and never changed afterwards.
 */
#include "core/panel/rows.h"

#include <algorithm>
#include <map>

namespace kiv::panel {
namespace {

// Shared by the spacers and the "Skin Settings:" heading. The "Video Settings:" heading stands
// first in its table and has its own wording, which mentions only down.
constexpr std::string_view kNothing = "Nothing here. Press up or down.";

// A blank row with a one-space title. It takes a condition so that it can disappear together with
// the row it sets apart: the spacer above Swapmanager carries the same condition as Swapmanager,
// otherwise a blank row would be left at the end of that table. Spacers share the id "ID_blank"
// with two headings, so that id does not identify a single row.
RowSpec spacer(Condition when = Condition::always) {
    return {" ", kNothing, "ID_blank", "blank.png", TitleKind::plain, DescriptionKind::plain, when};
}

// Sets only the title kind; the description kind and the condition are left to RowSpec's defaults.
// A heading can still carry an id of its own: "Remove Plugins" and "Remove skins" do, while the
// two settings headings use "ID_blank".
RowSpec heading(std::string_view title, std::string_view description, std::string_view id, std::string_view icon) {
    return {title, description, id, icon, TitleKind::heading};
}

// Maps a category id to its rows, in the order they are to be listed. The fields are positional,
// so a row that sets a condition must also spell out both kinds before it, as "Change LCD skin"
// does. Where a title or description is empty, as in the softcam and "Mount Manager" rows, the
// kind marks the row as a special case. The map sorts its keys by text, so walking it would not
// give the menu's order.
const std::map<std::string_view, std::vector<RowSpec>>& tables() {
    // Allocated once and deliberately not deleted: no destructor runs at exit, so references
    // handed out stay valid even while other static objects are being destroyed. A new category
    // needs a table here, a row in main_rows and an entry in category_ids, all with the same id,
    // since no code compares the three. A repeated key would go unnoticed, because a map keeps one
    // entry per key.
    static const auto* t = new std::map<std::string_view, std::vector<RowSpec>>{
        {"ID_cam",
         {
             {"Run CAM Manger", "Run CAM Manager and take Emu control.", "ID_runcam", "chip.png"},
             spacer(),
             {"Restart CAM", "Press OK to re-start your CAM.", "ID_restartcam", "ID_restart.png"},
             {"Cron", "Press OK to start Cron.", "ID_cronCAM", "ID_restart.png"},
             {"Install Camd", "Press OK to install new CAMd.", "ID_installCAM", "ID_restart.png"},
             spacer(),
             {"",
              "Press OK to open extra info about current CAM: ECM Info/Statistics, Client/Reader, Log, etc... ",
              "ID_softcamextrainfo", "ID_info.png", TitleKind::softcam},
         }},
        {"ID_software",
         {
             {"Check for update",
              "System will check if if is there a new updates. If yes you will be able to download and install.",
              "ID_swupdate", "ID_swupdate.png"},
             {"Full Backup a whole image on USB/HDD",
              "With this option you can make a full backup of your image. After backup you can easly reflash "
              "your box with all your previous saved settings.",
              "ID_fullbackup", "ID_backup.png"},
             {"Backup Settings Only",
              "Backup only user/system settings. Keep in mind this is not a full backup. Backup will start "
              "immediately after you press OK button on your remote control.",
              "ID_settingsbackup", "ID_backup.png"},
             {"Restore previous saved settings",
              "Restore your previous saved user/system settings. Press OK and i will check is there any "
              "previous saved settings.",
              "ID_restorebackup", "ID_restorebackup.png"},
             {"Flash On The Fly",
              "Flash online/offline new software version. If new version on server is avaliable you will able "
              "to flash on the fly from your couch, without downloading first.",
              "ID_flash", "ID_flash.png"},
             {"Install Local Extensions",
              "Put IPK file anywhere on USB/HDD or temp folder and run this command to install your IPK.",
              "ID_localinstall", "ID_box.png"},
             {"Uninstall Extensions",
              "Choose to Uninstall previously installed IPKG packages, with or without force method. Be careful!",
              "ID_ipkuninstall", "ID_box.png"},
             {"Plugin Manager", "Advanced Extensions managment. Be careful!", "ID_extenseionmanagment",
              "ID_extenseionmanagment.png"},
             {"Package Manager", "Advanced Packets managment. Be careful!", "ID_packetmanagment",
              "ID_packetmanagment.png"},
         }},
        {"ID_devicemanager",
         {
             {"Mount Manager", "", "ID_mountmanager", "ID_mountmanager.png", TitleKind::plain,
              DescriptionKind::mount_text},
             {"Mount Manager Options", "Extra settings and options.", "ID_mountmanageroptions", "ID_settings.png"},
             spacer(),
             {"HDD Setup", "Extra settings and options.", "ID_hddsetup", "ID_settings.png"},
             {"HDD Initialization", "Format HDD...", "ID_hddInitialization", "ID_hddInitialization.png"},
             spacer(Condition::no_swap_by_default),
             {"Swapmanager", "Install / Remove Swap", "ID_swap", "ID_hddInitialization.png", TitleKind::plain,
              DescriptionKind::plain, Condition::no_swap_by_default},
         }},
        {"ID_plugins",
         {
             {"Plugin List", "Press OK to see installed plugins.", "ID_pluginlist", "ID_pluginlist.png"},
             {"Download Plugins", "Press OK to download tons of plugins.", "ID_pluginsdownload",
              "ID_pluginsdownload.png"},
             spacer(),
             {"Uninstall Plugins", "Press OK to uninstall plugins with regular way.", "ID_pluginsuninstall",
              "ID_pluginsuninstall.png"},
             heading("Remove Plugins",
                     "Press OK to choose plugin. This is not uninstall function. If you want to uninstall plugins "
                     "go to one row up.",
                     "ID_pluginsremove", "ID_pluginsremove.png"),
         }},
        {"ID_osdgui",
         {
             heading("Video Settings:", "Nothing here. Press down.", "ID_blank", "ID_settings.png"),
             {"Video Setup", "Change Video output, resolution, refresh rate, etc...", "ID_videooutput",
              "ID_videooutput.png"},
             {"Video Wizard", "I can help you to set Video settings.", "ID_videowizard", "ID_videooutput.png"},
             heading("Skin Settings:", kNothing, "ID_blank", "ID_settings.png"),
             {"Change Skin", "Press OK to open skin window where you can change default skin.", "ID_skin",
              "ID_osdgui.png"},
             {"Change LCD skin", "Press OK to open LCD skin window where you can change LCD skin.", "ID_lcdskin",
              "ID_osdgui.png", TitleKind::plain, DescriptionKind::plain, Condition::lcd_skin},
             {"Configure Corvel skin",
              "Corvel is highly customizable skin. You can modify a lot of stuff with just your remote control. "
              "This option is available only if Corvel is default skin.",
              "ID_corvel", "ID_settings.png"},
             {"Extra User Options", "Here you can check and change advanced interface options.", "ID_advancdgui",
              "ID_settings.png"},
             {"Skin Position Setup", "Here you can setup overscan.", "ID_overscan", "ID_osdgui.png"},
             heading("Remove skins",
                     "Press OK to expand list with all skins which you can remove from the system. Note: this is "
                     "not uninstall function.",
                     "ID_removeskins", "ID_delete.png"),
         }},
        {"ID_keyboard",
         {
             {"Button Setup", "Main buttons setup.", "ID_buttonsetup", "ID_remote.png"},
             {"Advanced Button Setup", "Here you can change/replace functions on your remote control.",
              "ID_advancedbuttonsetup", "ID_remote.png"},
             {"Change Remote Control", "You can use remote control from another box.", "ID_selectrc",
              "ID_remote.png"},
             spacer(),
             {"Keymap Selector", "Change keymap.", "ID_keymap", "ID_remote.png"},
             {"Keyboard Setup", "Setup your keyboard.", "ID_keyboard", "ID_keyboard.png"},
         }},
        {"ID_network",
         {
             {"Network Interface", "Press OK to open Network settings screen.", "ID_networkglobal", "ID_network.png"},
             {"Network Wizard", "Wizard screen can help you to setup your network.", "ID_networkwizard",
              "ID_network.png"},
             {"Mount Manager", "Manage network mounts", "ID_networkmountssetup", "ID_networkmountssetup.png"},
             {"Network Browser", "Search for network shares", "ID_networkmountssetup1", "ID_networkmountssetup.png"},
             {"Network Restart", "Press OK to restart Network connection.", "ID_networkrestart", "ID_restart.png"},
             spacer(),
             {"General Network Info", "General Network informations", "ID_networkinfogeneral", "ID_info.png"},
             {"TCP Connections", "TCP Connections", "ID_networkinfoTCP", "ID_info.png"},
             {"Speed Test", "Check internet speed", "ID_networkinfospeedtest", "ID_info.png"},
         }},
        {"ID_scripts",
         {
             {"User Scripts", "Manage your scripts.", "ID_userscripts", "ID_restart.png"},
         }},
    };
    return *t;
}

}  // namespace

// The top level, in display order and without any filtering by capabilities. Each id here has a
// table under the same key; a row whose id had none would lead to an empty category.
const std::vector<RowSpec>& main_rows() {
    static const auto* rows = new std::vector<RowSpec>{
        {"Cam Manager", "Run CAM Manager and take Emu control", "ID_cam", "chip.png"},
        {"Software Manager", "Everything about software: Backup/Restore/Update...", "ID_software", "sw.png"},
        {"Device Manager", "Manage your devices", "ID_devicemanager", "ID_devicemanager.png"},
        {"Plugins", "Manage your Plugins", "ID_plugins", "ID_plugins.png"},
        {"Video/OSD/Skin", "Change video output, skin stuf....", "ID_osdgui", "ID_osdgui.png"},
        {"RC - Keyboard", "Keyboard and remote control", "ID_keyboard", "ID_remote.png"},
        {"Network", "Network settings", "ID_network", "ID_network.png"},
        // the Video/OSD/Skin picture: Scripts has none of its own
        {"Scripts", "Manage scripts", "ID_scripts", "ID_osdgui.png"},
    };
    return *rows;
}

// The same eight ids as in main_rows but in another order: "ID_devicemanager" is third there and
// seventh here. A position in one list therefore must not be used as an index into the other.
const std::vector<std::string_view>& category_ids() {
    static const auto* ids = new std::vector<std::string_view>{
        "ID_cam", "ID_software", "ID_plugins", "ID_osdgui", "ID_keyboard", "ID_network", "ID_devicemanager",
        "ID_scripts"};
    return *ids;
}

// Exact match against the table keys, so "ID_cam" is a category and "ID_runcam", a row inside it,
// is not. "ID_keyboard" is both a key and the id of the "Keyboard Setup" row within that category,
// so the id alone does not tell the two apart.
bool is_category(std::string_view id) { return tables().count(id) > 0; }

// Gives the rows by reference, without copying and with their conditions not yet applied. Callers
// that show rows need category_rows or their own call to listed.
const std::vector<RowSpec>& category_table(std::string_view id) {
    // Static because a reference to it is returned; a local vector would be gone by then. An
    // unknown id thus gives an empty table rather than an error.
    static const std::vector<RowSpec> none;
    auto it = tables().find(id);
    return it == tables().end() ? none : it->second;
}

// Decides from the row's condition and the capabilities alone, so the same row can be listed for
// one box and left out for another.
bool listed(const RowSpec& row, const Capabilities& caps) {
    switch (row.condition) {
        case Condition::always: return true;
        case Condition::lcd_skin: return caps.lcd_skin;
        // The sense is reversed here: the swap rows show only when swap_by_default is false, while
        // the LCD row above follows its capability directly.
        case Condition::no_swap_by_default: return !caps.swap_by_default;
    }
    // Reached only by a condition without a case above. Such a row is shown, so a new condition
    // has no effect until it gets a case.
    return true;
}

// Returns a new vector that the caller may change without touching the shared tables.
// "ID_devicemanager" has seven rows; with swap_by_default set, Swapmanager and the spacer above it
// drop out and five remain. "ID_osdgui" goes from ten to nine without lcd_skin.
std::vector<RowSpec> category_rows(std::string_view id, const Capabilities& caps) {
    std::vector<RowSpec> out;
    // Rows are taken in table order, so filtering never rearranges them, and an unknown id runs
    // the loop zero times.
    for (const auto& row : category_table(id))
        if (listed(row, caps)) out.push_back(row);
    return out;
}

}  // namespace kiv::panel
