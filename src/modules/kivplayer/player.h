// Module `kivplayer`: the media player screen KIVplayer, its overlays and its selectors.
//
// module.cpp runs the module's load: it binds the host, package and plugin names, sets the
// module globals and defines the classes in their order. Each class gets its methods from one
// registration function below. KIVplayer is one Python class whose methods come from several
// concerns: module.cpp gives it its bases, skin and constants and then calls
// add_player_methods (player_methods.cpp), where the player screen and the player menus add one
// row per registration function they declare here.
#pragma once

#include <string>

#include "pyhost/pyhost.h"
#include "skin_setting.h"

namespace kiv::player {
namespace py = pybind11;
namespace host = kiv::host;
using host::ClassBuilder;
using host::entry;
using host::global;  // the module's globals (`config`, `UTIL`, `_PLUGIN_PATH` ...), read at call time
using host::Path;
using host::truthy;

// Translation through the package's `_`.
inline py::str tr(const char* text) { return host::tr(global("_"), text); }

// The module flags that the player and the seek bar exchange (SUBTITLES_NEED_REFRESH, IS_SEEKED),
// and any other module global a method rewrites.
void set_global(const char* name, py::object value);

// Applies the skin rule to a class being defined: `internalSkin` read again, then the class
// attributes `skinfile` and `skin` from <_PLUGIN_PATH>/skin/<folder><file>.
void apply_skin_rule(ClassBuilder& c, const char* file);
// In a constructor: the instance's `internalSkin` (the module global's value) and
// `skinName` = prefix + that value.
void take_skin_name(const py::object& self, const char* prefix);

// The whole config.json of the player (UTIL.simpleJsonReadValue(internalConfigPath, "dajSVE")).
py::object json_settings();
// An entry of config.plugins.kivplayer.
py::object player_setting(const char* name);

// Python's int() and float() of a value (a number or a text), as the settings readers convert.
py::object to_int(const py::handle& value);
py::object to_float(const py::handle& value);

// ---------------------------------------------------------------- the classes

// KIVplayer's methods, by concern; see player_methods.cpp.
void add_player_methods(ClassBuilder& c);

// The player screen: construction, widgets, timers and settings (screen_construct.cpp); playback
// start and stop, exit and service events (screen_playback.cpp); infobar and button bar
// (screen_infobar.cpp); pause, seek and seek-bar hooks (screen_seeking.cpp); resume points
// (screen_points.cpp); dialog hooks and answers (screen_dialogs.cpp); subtitle delay and local
// subtitles (screen_subtitles.cpp).
void add_player_construction(ClassBuilder& c);
void add_player_playback(ClassBuilder& c);
void add_player_infobar(ClassBuilder& c);
void add_player_seeking(ClassBuilder& c);
void add_player_points(ClassBuilder& c);
void add_player_dialogs(ClassBuilder& c);
void add_player_subtitles(ClassBuilder& c);
// The player menus: the popup menus (menus_popup.cpp), the answer to the popup list
// (menus_actions.cpp), the overlay hooks and openers with the IMDb hand-off (menus_openers.cpp),
// frame rate, end time and tags (menus_video.cpp), and the movie lookup (menus_lookup.cpp).
void add_player_menus(ClassBuilder& c);
void add_player_menu_actions(ClassBuilder& c);
void add_player_openers(ClassBuilder& c);
void add_player_video(ClassBuilder& c);
void add_player_lookup(ClassBuilder& c);

void add_seekbar(ClassBuilder& c);              // KIVVODPlayerSeekbar
void add_spoiler_infos(ClassBuilder& c);        // KIVPlayerSpoilerInfos
void add_subs_offset(ClassBuilder& c);          // KIVSubsOffset
void add_message(ClassBuilder& c);              // KIVMessage
void add_popup_menu(ClassBuilder& c);           // KIVpopUpMenu
void add_aspect_selection(ClassBuilder& c);     // KIVaspectSelection
void add_resolution_selection(ClassBuilder& c); // KIVresolutionSelection

}  // namespace kiv::player
