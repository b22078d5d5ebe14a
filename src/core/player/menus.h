// The player's popup menus without their widgets: the rows of the four menus, the marked row,
// where the list goes, and what each chosen row does. Texts that the user reads pass through the
// translation given by the caller (the player package's `_`).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::player::menus {

using Translate = std::function<std::string(const std::string&)>;

struct Row {
    std::string text, id;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

struct Menu {
    Rows rows;
    int mark = -1;  // the row drawn in the highlight colour; -1 none
};

constexpr int kRowWidth = 690;
constexpr int kRowHeight = 60;
// The list holds 25 rows: "00:00:00", "Clear Bookmarks" and "Add New Bookmark" always fit.
constexpr std::size_t kMaxListedBookmarks = 22;

// The subtitle delay as the offset row shows it: "0.0", "delayed by 1.4" (positive delays
// modulo 60 s), "ahead by 0.6" (negative ones, without the sign).
std::string delay_text(double delay_ms, const Translate& tr);

Rows subtitles_menu(const std::string& delay, const Translate& tr);

// The six subtitle frame rates, then "Video FPS = <rate>" when the video reports one.
Rows fps_menu(const std::optional<std::string>& video_fps);
// Row of the subtitle frame rate (exact equality); 0 for any other rate.
int fps_mark(double subs_fps);

// One stored bookmark as its integer value, nothing when it has none.
using StoredMark = std::optional<long long>;
// "00:00:00", a row per listable bookmark (below 100 hours, at most kMaxListedBookmarks, in
// stored order), "Clear Bookmarks" when anything is stored, "Add New Bookmark".
Rows bookmark_menu(const std::vector<StoredMark>& stored, const Translate& tr);
// The id of a bookmark row, and the position piece the row hands to the seek.
std::string bookmark_id(long long ticks);
std::string bookmark_piece(std::string_view id);

// The extension of a played source with its dot, as Python's os.path.splitext finds it in the
// last path component ("" when there is none).
std::string service_extension(std::string_view service);

struct Backends {
    std::optional<long long> playing;  // the player's back-end number, nothing when it is no number
    bool exteplayer3 = false, gstplayer = false;
    std::string extension;             // of the played source
    bool video_enhancement = false;    // the host's video filter plugin is there
};
// The settings menu with the row of the back-end that plays marked.
Menu settings_menu(const Backends& b, const Translate& tr);

// Where the list goes along one axis: a setting of "center", "follow_buttons" or pixels.
struct Anchor {
    enum Kind { Centre, FollowButtons, Pixels } kind = Pixels;
    long long pixels = 0;
};
// Nothing means "center". The right edge meets the button's right edge (or L + its width).
std::optional<long long> place_left(Anchor left, long long button_x, long long button_width, long long x_offset);
// The bottom edge sits on the button's top edge (or on T).
std::optional<long long> place_top(Anchor top, long long button_y, long long rows, long long y_offset);

// What a chosen row does, by its lower-cased id.
enum class Action {
    None,
    DownloadBrowseSubtitle,
    SearchSettings,
    StyleSettings,
    SubtitleOffset,
    SubtitleChangeFps,
    SetFps,        // value: the frame rate
    MovieFps,
    EmbeddedSubtitleList,
    EmbeddedSettings,
    AudioList,
    Reload,        // backend: the back-end number
    AspectRatio,
    VideoResolution,
    PlayerOptions,
    PlayerInfo,
    VideoEnhancement,
    AddBookmark,
    ClearBookmarks,
    SeekToStart,
    Bookmark,
};
struct Chosen {
    Action action = Action::None;
    double fps = 0;
    int backend = 0;
};
Chosen action_for(std::string_view id);

struct Versions {
    std::string name, player, subssupport, serviceapp, ffmpeg, year;
};
// The "About project" text: starts with a line break, an empty line before the year.
std::string player_info_text(const Versions& v);

// ---------------------------------------------------------------- frame rate and end time

// The supported subtitle frame rates, in order.
extern const double kSupportedFps[6];

// The host's rate in thousandths as the player reads it: three decimals; nothing for 0 or less.
std::optional<double> measured_fps(long long thousandths);
// The supported rate nearest to `measured` (earlier wins a tie) when it lies within 0.01.
std::optional<double> snap_fps(double measured);
// "[getFps] unsupported fps: 50.0000!"
std::string unsupported_fps_line(double measured);

// Local clock time `remaining` seconds after `now`: "HH:MM" or "HH:MM:SS", then three spaces.
std::string end_time_text(double now, double remaining, bool seconds);

}  // namespace kiv::player::menus
