// What the player screen's methods share: its state as the keys see it, the playing guard, the
// auto-hide timer, the overlays' flags and the subtitle plugin's presence. The methods
// themselves are registered by concern (screen_*.cpp), each from one function of player.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/player/controls.h"
#include "player.h"

namespace kiv::player {

// "KIVplayer.<method>": the name log lines give a step of the player.
std::string where(const char* method);

// The host's seek states, InfoBarSeek.SEEK_STATE_PLAY and SEEK_STATE_PAUSE.
py::object seek_state_play();
py::object seek_state_pause();

// `state` read as idle (PLAYER_IDLE), playing or paused.
PlayState play_state(const py::object& self);
// The broadcast-error clip plays in place of a stream that did not answer.
bool plays_broadcast_clip(const py::object& self);
// The playing guard of many keys: nothing plays yet, or only the clip.
bool idle_or_clip(const py::object& self);

// The infobar's auto-hide: `timerInfobar` becomes a new one-shot that hides the bar after
// `seconds` on the main loop (an earlier one is stopped first), and starts.
void start_auto_hide(const py::object& self, int seconds);
// Cancels a pending auto-hide; a failure is ignored.
void cancel_auto_hide(const py::object& self);

// Whether the subtitle-offset display is up; false when that cannot be read.
bool offset_display_up(const py::object& self);

// SUBSUPPORT_EXISTS, and with it whether the plugin reports loaded subtitles.
bool subtitle_plugin();
bool subtitles_loaded(const py::object& self);

// The candidates of the start's folder listing while the start check hands them to
// getAllLocalSubtitles for `film`; none otherwise.
const std::vector<std::string>* start_candidates(const py::object& self, std::string_view film);

// The session's current service, or None.
py::object current_service(const py::object& self);

// The title's key in the points store (core points_key): the title itself when it is valid text,
// or a non-text title as it is. Every read and write of the store takes it.
py::object record_key(const py::object& self);

// The title and second line as texts ("" for anything else), for the trailer test.
bool is_trailer_title(const py::object& self);

// Whether the current service reports its end at a position at the end of its length (not a
// stream that broke off): such a film forgets its resume point when the player stops.
bool film_played_to_end(const py::object& self);

// The title's stored position back to the start, the bookmarks kept; a failed write is shown.
void forget_resume_point(const py::object& self);


// The log line of a start that failed, naming the source.
void log_start_failure(const py::object& self, const char* method, const std::string& reason);

// The start's "Loading" notice, which holds the keys until the film plays: started by the
// construction; up while the message dialog still shows it (no other message took its place).
void start_loading_notice(const py::object& self, const py::object& text);
bool loading_notice_up(const py::object& self);

// The message dialog through KIVdialogStart: no countdown (-1), no background picture, and the
// icon, red, yes/no and OK choices given.
void dialog(const py::object& self, const py::object& title, const py::object& text, const char* icon,
            bool red = false, bool yes_no = false, bool ok = false);

}  // namespace kiv::player
