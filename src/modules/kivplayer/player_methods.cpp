// KIVplayer's methods: one row per concern, each a registration function declared in player.h.
// The player screen (construction, widgets and settings, playback start and stop, infobar,
// pause and seek, resume points, dialog hooks, subtitles) and the player menus add their rows
// here; the class itself, its bases, skin and constants come from module.cpp.
#include "player.h"

namespace kiv::player {

void add_player_methods(ClassBuilder& c) {
    add_player_construction(c);
    add_player_playback(c);
    add_player_infobar(c);
    add_player_seeking(c);
    add_player_points(c);
    add_player_dialogs(c);
    add_player_subtitles(c);
    add_player_menu_placeholders(c);
}

}  // namespace kiv::player
