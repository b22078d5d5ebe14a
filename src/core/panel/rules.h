// The control panel's plain rules: which skin file, the main-menu entry, the parental guard's
// question, focus and cursor, the counter's arrows, and what OK does with a detail row's id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::panel {

inline constexpr std::string_view kVersion = "3.3";
inline constexpr std::string_view kEntryId = "tManager";
inline constexpr int kEntryWeight = -100;
inline constexpr std::string_view kMainMenu = "mainmenu";
// Box paths of the panel's package.
inline constexpr std::string_view kPackage = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/";
inline constexpr std::string_view kPictures = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/";
inline constexpr std::string_view kNetinfoScript =
    "/usr/lib/enigma2/python/Plugins/Extensions/tManager/script/netinfo_script.sh";
inline constexpr std::string_view kCamScripts = "/usr/script/cam";
inline constexpr std::string_view kFallbackIcon = "ID_settings.png";

// The skin file for a desktop width, relative to the host's plugin folder.
std::string_view skin_file_for(long desktop_width);

// A softcam script name: ".sh" anywhere in it (oscam.sh, oscam.sh.bak and x.shell all count).
bool is_cam_script(std::string_view name);
bool has_cam_script(const std::vector<std::string>& names);

// The main-menu entry is offered for this menu id only (exact, case-sensitive).
bool offers_entry(std::string_view menu_id);

// The parental guard's question: with the setup PIN off or the whole main menu guarded the panel
// is open; otherwise the panel's own setting answers.
enum class Guard { open, panel_setting };
Guard guard(bool setup_pin_active, bool main_menu_guarded);

// Both scroll arrows show from this many detail rows on.
inline constexpr long kArrowRows = 8;
bool arrows_shown(long detail_rows);

// ---------------------------------------------------------------- focus

enum class Focus { none, main, detail };  // none: during construction
struct FocusLook {
    bool main_selectable, detail_selectable;
    bool main_marker, detail_marker;  // "myPic0", "myPic1"
};
FocusLook look(Focus focus);

enum class FocusKey { left, right, ok };
enum class Cursor { keep, main_to_remembered, detail_to_first };
struct FocusStep {
    Focus focus;    // after the key
    Cursor cursor;  // the cursor move that sets off the hook of the list now focused
    bool dispatch;  // OK acts on the detail row
};
FocusStep on_key(Focus focus, FocusKey key);

// ---------------------------------------------------------------- cursor after the removal rows

// After an expansion the cursor stands on the first appended row, or on the last fixed row when
// nothing was appended.
long cursor_after_expansion(long fixed_rows, long appended_rows);
// After a removal the rebuilt list shows its fixed rows: the cursor goes to the last of them.
long cursor_after_removal(long rows);

// ---------------------------------------------------------------- row dispatch

enum class Action {
    nothing,
    open,             // session.open(screen)
    open_mode,        // session.open(PluginAction, mode)
    open_plugin_dir,  // session.open(screen, None, <plugin folder>/SystemPlugins/NetworkBrowser)
    setup,            // openSetup(key)
    backup_settings,
    restore,
    local_install,
    expand_plugins,
    choose_plugin,
    restart_cam,
    install_cam,
    cron,
    softcam_info,
    corvel,
    expand_skins,
    choose_skin,
    network_restart,
    console,
};

struct Dispatch {
    Action action = Action::nothing;
    std::string_view target;  // screen name, setup key or the console script's argument
    int mode = -1;            // PluginAction's mode
    std::string_view title;   // console title (translated)
    bool no_scripts = false;  // console opened with showScripts=False
};

// What OK on a detail row with this id does. Removable rows are recognised by their prefix.
Dispatch classify(std::string_view id);
// Every id the table knows, in its order (removable prefixes not included).
std::vector<std::string_view> dispatch_ids();

// ---------------------------------------------------------------- software rows

// The settings-backup folder: the current one when it is a folder, else the older one unchecked.
const std::string& backup_folder(const std::string& current, const std::string& old, bool current_is_folder);
std::string backup_file_path(std::string_view folder, std::string_view file);
// The outcome text of a settings backup; only the value True itself is a success.
std::string_view backup_message(bool retval_is_true);

}  // namespace kiv::panel
