// The stream list of the track menu without its widgets: the audio rows, the subtitle rows, the
// marker and the colour-key hints.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tracks/language.h"

namespace kiv::tracks {

// ---------------------------------------------------------------- audio

struct TrackInfo {
    std::string languages;    // codes separated by "/"
    std::string description;  // may be empty
};

struct AudioRow {
    long long index;  // the track's index in the service
    std::string number, description, language, selected;
};

struct AudioRows {
    std::vector<AudioRow> rows;
    long long selected_index = 0;  // the row of the playing track, or 0 when none plays
};

// One row per track, numbered from 1, "X" on the track that plays now.
AudioRows audio_rows(const std::vector<TrackInfo>& tracks, long long current, const LanguageLookup& lookup);

// ---------------------------------------------------------------- subtitles

// One item of a subtitle tuple as the host gives it.
struct Item {
    enum Kind { Missing, Int, Text, Other } kind = Missing;
    long long number = 0;  // Int
    std::string text;      // Text: the text; Other: how Python prints the item
    static Item integer(long long n) { return {Int, n, {}}; }
    static Item string(std::string s) { return {Text, 0, std::move(s)}; }
    // How Python prints the item.
    std::string shown() const { return kind == Int ? std::to_string(number) : text; }
};
using SubtitleTuple = std::vector<Item>;

bool same_item(const Item& a, const Item& b);

// Two subtitle values name the same track when their first four items are equal; the fifth
// (the language) does not count. A value whose first four items are zero stands for none.
bool same_track(const SubtitleTuple& a, const SubtitleTuple& b);
bool is_no_subtitle(const SubtitleTuple& value);

// The seven sub-kinds of a subtitle stream of the media (kind 2), shown untranslated.
extern const std::array<const char*, 7> kSubtitleTypes;

struct SubtitleText {
    std::string number, description;
};
// Number and description of a subtitle row by its kind: DVB (track in hexadecimal), teletext
// (magazine, 8 for 0, and page in hexadecimal), a stream of the media (its sub-kind, its index
// counted from 1), or "?" with item 1 for any other kind. A tuple that is too short or holds a
// text where a number belongs shows "?" with item 1 as well. `unknown` is the translated
// "unknown" for a sub-kind outside the table.
SubtitleText subtitle_text(const SubtitleTuple& x, const std::string& unknown);

// What the page lists: the service's tracks plus, while subtitles are shown, the one the player
// shows when the service's list lacks it.
struct SubtitleMerge {
    bool selected = false;  // a subtitle is shown: it marks its rows
    bool append = false;    // it gets a row of its own at the end
    bool only_row = false;  // the service gives no list: the shown one is the whole list
};
SubtitleMerge merge_selected(const std::optional<std::vector<SubtitleTuple>>& list, bool shown,
                             const std::optional<SubtitleTuple>& player_selected);
// The same over a list walked on demand: `listed` whether the service gives a list, `holds`
// whether it has a track the same as the shown one (asked only when it matters).
SubtitleMerge merge_selected(bool listed, bool shown, const std::optional<SubtitleTuple>& player_selected,
                             const std::function<bool(const SubtitleTuple&)>& holds);

// Rows that carry the marker, and the row to select: the last marked one, or 0.
struct Marks {
    std::vector<bool> marked;
    long long selected_index = 0;
};
Marks mark_rows(const std::vector<SubtitleTuple>& list, const std::optional<SubtitleTuple>& selected);

// ---------------------------------------------------------------- colour keys

// Red, green, yellow and blue stand for settings rows 1 to 4: a key is on when its row exists
// and has a label.
std::array<bool, 4> colour_keys(const std::vector<bool>& row_has_label);

}  // namespace kiv::tracks
