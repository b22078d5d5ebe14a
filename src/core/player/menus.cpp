/*
 * Builds the rows of the player's popup menus, works out where the list goes and maps a chosen
 * row's id back to an action. The ids are the link between the two halves: a builder writes them
 * and action_for compares them literally, so an id changed on one side only makes its row do
 * nothing. The frame-rate helpers share one table of six rates with the menu, and the remaining
 * functions format text for the screen or the log.
 */
#include "core/player/menus.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/player/numbers.h"
#include "core/player/seekbar.h"
#include "core/text.h"

namespace kiv::player::menus {

using player::float_text;
using player::py_mod;

std::string delay_text(double delay_ms, const Translate& tr) {
    // The modulo drops whole minutes: 61400 ms is 61.4 s and shows as about 1.4.
    if (delay_ms > 0) return tr("delayed by") + " " + float_text(py_mod(delay_ms / 1000.0, 60));
    if (delay_ms < 0) {
        std::string number;
        // The words "ahead by" already carry the sign, so -600 ms becomes 0.6 after the minus is
        // dropped.
        for (char c : float_text(delay_ms / 1000.0))
            if (c != '-') number += c;
        return tr("ahead by") + " " + number;
    }
    return "0.0";
}

// The two rows with an empty id are spacers; action_for turns an empty id into Action::None.
Rows subtitles_menu(const std::string& delay, const Translate& tr) {
    return {
        {tr("Download/Browse subtitle"), "download_browse_subtitle"},
        {tr("Search settings (Restart Player)"), "search_settings"},
        {tr("Style settings (Restart Player)"), "style_settings_no_embedded"},
        {tr("Subtitle offset") + " (" + delay + "s)", "subtitle_offset"},
        {tr("Change FPS"), "subtitle_change_fps"},
        {"", ""},
        {tr("Embedded subtitles"), "embedded_subtitle_list"},
        {tr("Embedded settings"), "embedded_settings"},
        {"", ""},
        {tr("Audio streams"), "audio_list"},
    };
}

namespace {
// Entry i must name the same rate as kSupportedFps[i]: action_for finds the text here and returns
// the number there, and fps_mark returns an index that serves as the row in fps_menu.
const char* const kFpsRows[] = {"23.976", "23.980", "24.000", "25.000", "29.970", "30.000"};
}

const double kSupportedFps[6] = {23.976, 23.98, 24.0, 25.0, 29.97, 30.0};

Rows fps_menu(const std::optional<std::string>& video_fps) {
    Rows rows;
    // The fixed rates come first so that their row numbers match fps_mark; the video's own rate is
    // added behind them.
    for (const char* r : kFpsRows) rows.push_back({r, r});
    if (video_fps) rows.push_back({"Video FPS = " + *video_fps, "moviefps"});
    return rows;
}

int fps_mark(double subs_fps) {
    for (int i = 0; i < 6; ++i)
        if (subs_fps == kSupportedFps[i]) return i;
    return 0;
}

std::string bookmark_id(long long ticks) { return "position_bookmark-" + std::to_string(ticks); }

// Takes what lies between the first "-" and the next one or the end, so
// "position_bookmark-8100000" gives "8100000". An id without "-" gives an empty string.
std::string bookmark_piece(std::string_view id) {
    const auto first = id.find('-');
    if (first == std::string_view::npos) return "";
    const auto rest = id.substr(first + 1);
    return std::string(rest.substr(0, rest.find('-')));
}

Rows bookmark_menu(const std::vector<StoredMark>& stored, const Translate& tr) {
    Rows rows{{"00:00:00", "seek_to_start"}};
    std::size_t listed = 0;
    for (const StoredMark& mark : stored) {
        // Empty marks and those past the limit are skipped without ending the loop.
        if (!mark || listed == kMaxListedBookmarks) continue;
        const std::string label = player::time_text(*mark);
        // A label of eight characters is "HH:MM:SS"; from 100 hours on it is longer and the mark
        // is left out. The skip comes before the count, so such a mark uses up none of the listed
        // places.
        if (label.size() != 8) continue;
        rows.push_back({label, bookmark_id(*mark)});
        ++listed;
    }
    // Tests what is stored, not what was listed, so marks that got no row can still be cleared.
    if (!stored.empty()) rows.push_back({tr("Clear Bookmarks"), "clear_bookmarks"});
    rows.push_back({tr("Add New Bookmark"), "add_bookmark"});
    return rows;
}

// The folder part is cut off first, so a dot in a folder name does not count: "/a.b/film" gives
// "". "film.en.ts" gives ".ts", and ".ts" alone gives "" because only dots stand before its last
// dot.
std::string service_extension(std::string_view service) {
    const auto slash = service.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? service : service.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "";
    // leading dots of the name do not start an extension
    for (std::size_t i = 0; i < dot; ++i)
        if (name[i] != '.') return std::string(name.substr(dot));
    return "";
}


Menu settings_menu(const Backends& b, const Translate& tr) {
    Menu m;
    auto backend = [&](long long number, const char* playing, const char* play, const char* id) {
        const bool on = b.playing && *b.playing == number;
        // Taken before the push, the size is the index of the row about to be added. When the
        // playing back-end has no row here, the mark stays -1.
        if (on) m.mark = static_cast<int>(m.rows.size());
        m.rows.push_back({tr(on ? playing : play), id});
    };
    backend(4097, "Playing with Gstreamer", "Play with Gstreamer", "reaload_and_play_with_gstreamer");
    if (b.exteplayer3)
        backend(5002, "Playing with Exteplayer3", "Play with Exteplayer3", "reaload_and_play_with_exteplayer3");
    if (b.gstplayer)
        backend(5001, "Playing with Gstreamer (App)", "Play with Gstreamer (App)", "reaload_and_play_with_gstplayer");
    // Lower-cased so that ".TS" also gets the DVB row, which is offered for these two extensions
    // only.
    const std::string ext = text::ascii_lower(b.extension);
    if (ext == ".ts" || ext == ".asf")
        backend(1, "Playing with DVB service", "Play with DVB service", "reaload_and_play_with_dvbplayer");
    m.rows.push_back({"", ""});
    m.rows.push_back({tr("Aspect ratio"), "change_aspect_ratio"});
    m.rows.push_back({tr("Resolution"), "change_video_resolution"});
    if (b.video_enhancement) m.rows.push_back({tr("Video Filters"), "video_enhancement_setup"});
    m.rows.push_back({"", ""});
    m.rows.push_back({tr("Player Options"), "player_options"});
    m.rows.push_back({tr("Player Info"), "get_player_info"});
    return m;
}

// Works back from the right edge: a button at x 700, 100 wide, ends at 800, so the list of 690
// starts at 110, less the offset.
std::optional<long long> place_left(Anchor left, long long button_x, long long button_width, long long x_offset) {
    if (left.kind == Anchor::Centre) return std::nullopt;
    const long long from = left.kind == Anchor::FollowButtons ? button_x : left.pixels;
    return from - kRowWidth + button_width - x_offset;
}

// Grows upward with the row count: for a button at y 600 and 5 rows of 60 the list starts at 300,
// less the offset.
std::optional<long long> place_top(Anchor top, long long button_y, long long rows, long long y_offset) {
    if (top.kind == Anchor::Centre) return std::nullopt;
    const long long from = top.kind == Anchor::FollowButtons ? button_y : top.pixels;
    return from - kRowHeight * rows - y_offset;
}

// Fixed ids are tried first, then the frame-rate texts, the back-end reloads and last the
// bookmarks, whose ids vary with their position. The comparison is exact, so the caller must pass
// the id already in lower case. An unknown id gives the default Chosen with Action::None.
Chosen action_for(std::string_view id) {
    struct Entry {
        const char* id;
        Action action;
    };
    static const Entry table[] = {
        {"download_browse_subtitle", Action::DownloadBrowseSubtitle},
        {"search_settings", Action::SearchSettings},
        {"style_settings_no_embedded", Action::StyleSettings},
        {"subtitle_offset", Action::SubtitleOffset},
        {"subtitle_change_fps", Action::SubtitleChangeFps},
        {"moviefps", Action::MovieFps},
        {"embedded_subtitle_list", Action::EmbeddedSubtitleList},
        {"embedded_settings", Action::EmbeddedSettings},
        {"audio_list", Action::AudioList},
        {"change_aspect_ratio", Action::AspectRatio},
        {"change_video_resolution", Action::VideoResolution},
        {"player_options", Action::PlayerOptions},
        {"get_player_info", Action::PlayerInfo},
        {"video_enhancement_setup", Action::VideoEnhancement},
        {"add_bookmark", Action::AddBookmark},
        {"clear_bookmarks", Action::ClearBookmarks},
        {"seek_to_start", Action::SeekToStart},
    };
    for (const Entry& e : table)
        if (id == e.id) return {e.action};
    for (int i = 0; i < 6; ++i)
        if (id == kFpsRows[i]) return {Action::SetFps, kSupportedFps[i]};
    // The spelling of these ids must stay equal to the one in settings_menu, or the row no longer
    // reloads anything.
    static const std::pair<const char*, int> reloads[] = {{"reaload_and_play_with_gstreamer", 4097},
                                                          {"reaload_and_play_with_gstplayer", 5001},
                                                          {"reaload_and_play_with_exteplayer3", 5002},
                                                          {"reaload_and_play_with_dvbplayer", 1}};
    for (const auto& [name, backend] : reloads)
        if (id == name) return {Action::Reload, 0, backend};
    if (id.find("position_bookmark-") != std::string_view::npos) return {Action::Bookmark};
    return {};
}

std::string player_info_text(const Versions& v) {
    return "\n" + v.name + " - v. " + v.player + "\nSubsSupport - v. " + v.subssupport + "\nServiceApp - v. " +
           v.serviceapp + "\nFFmpeg - v. " + v.ffmpeg + "\n\nTarnE2 - " + v.year;
}

std::optional<double> measured_fps(long long thousandths) {
    if (thousandths <= 0) return std::nullopt;
    return text::parse_number(text::fixed(static_cast<double>(thousandths) / 1000.0, 3));
}

// The strict comparison lets the earlier rate keep a tie. 23.977 snaps to 23.976, while 50.0 is
// nearest to 30.0 but 20 away, so nothing is returned.
std::optional<double> snap_fps(double measured) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::fabs(measured - kSupportedFps[i]) < std::fabs(measured - kSupportedFps[best])) best = i;
    const double nearest = kSupportedFps[best];
    if (measured != nearest && std::fabs(measured - nearest) > 0.01) return std::nullopt;
    return nearest;
}

std::string unsupported_fps_line(double measured) {
    return "[getFps] unsupported fps: " + text::fixed(measured, 4) + "!";
}

std::string end_time_text(double now, double remaining, bool seconds) {
    // The fractions are added before rounding down, so 1000.6 plus 59.5 gives 1060 and not 1059.
    const auto at = static_cast<std::time_t>(std::floor(now + remaining));
    std::tm local{};
    // localtime_r, unlike localtime, is not required to read TZ again by itself.
    tzset();  // TZ may have changed since the last call
    localtime_r(&at, &local);
    char buf[32];
    if (seconds)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d   ", local.tm_hour, local.tm_min, local.tm_sec);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d   ", local.tm_hour, local.tm_min);
    return buf;
}

}  // namespace kiv::player::menus
