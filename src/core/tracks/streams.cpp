/*
 * Turns the track data supplied by the host into plain row data for the track menu: numbers,
 * descriptions, markers and the row to select. Audio rows come out of one pass, while subtitles go
 * through separate steps: merge_selected decides whether the shown subtitle needs a row of its
 * own, subtitle_text words a row, and mark_rows marks the matches. Merging and marking share one
 * notion of equality, same_track. Nothing is kept between calls, and a malformed tuple gives
 * fallback text instead of an error.
 */
#include "core/tracks/streams.h"

#include <cstdio>

#include "core/player/numbers.h"

namespace kiv::tracks {

// With three tracks and current = 1, the second row gets number "2" and the X, and selected_index
// is 1. With current = -1 no row is marked and selected_index stays 0.
AudioRows audio_rows(const std::vector<TrackInfo>& tracks, long long current, const LanguageLookup& lookup) {
    AudioRows out;
    out.rows.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const long long index = static_cast<long long>(i);
        AudioRow row{index, std::to_string(index + 1), tracks[i].description,
                     audio_language(tracks[i].languages, lookup), ""};
        if (current == index) {
            row.selected = "X";
            out.selected_index = index;
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

// ---------------------------------------------------------------- subtitles

const std::array<const char*, 7> kSubtitleTypes = {"unknown",  "embedded", "SSA file", "ASS file",
                                                   "SRT file", "VOB file", "PGS file"};

// The kinds must match first: the integer 1 and the text "1" differ. An Other item is compared by
// its printed form.
bool same_item(const Item& a, const Item& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Item::Int) return a.number == b.number;
    return a.text == b.text;
}

bool same_track(const SubtitleTuple& a, const SubtitleTuple& b) {
    // Capping both lengths at four lets a tuple with the language match one without it, while
    // tuples of three and four items never match.
    const size_t na = std::min<size_t>(a.size(), 4), nb = std::min<size_t>(b.size(), 4);
    if (na != nb) return false;
    for (size_t i = 0; i < na; ++i)
        if (!same_item(a[i], b[i])) return false;
    return true;
}

bool is_no_subtitle(const SubtitleTuple& value) {
    static const SubtitleTuple none = {Item::integer(0), Item::integer(0), Item::integer(0), Item::integer(0)};
    return same_track(value, none);
}

namespace {

const Item* item(const SubtitleTuple& x, size_t i) {
    // Callers test one pointer for both a short tuple and a Missing item. It points into x, so it
    // must not outlive it.
    return i < x.size() && x[i].kind != Item::Missing ? &x[i] : nullptr;
}

bool is_int(const Item* i) { return i != nullptr && i->kind == Item::Int; }

// Python's "%x" and "%02x" of an integer.
std::string hex(long long n, int width = 0) {
    char digits[32];
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest long long,
    // where a signed negation would overflow.
    const unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
    std::snprintf(digits, sizeof digits, "%llx", magnitude);
    std::string out = std::string(n < 0 ? "-" : "") + digits;
    // The width counts the sign, and the zeros go after it: -5 at width 4 gives "-005".
    if (static_cast<int>(out.size()) < width) out.insert(n < 0 ? 1 : 0, width - out.size(), '0');
    return out;
}

// Python's truth of an item.
bool truthy(const Item& i) {
    switch (i.kind) {
        case Item::Int:
            return i.number != 0;
        case Item::Text:
            return !i.text.empty();
        case Item::Missing:
            return false;
        case Item::Other:
            return true;
    }
    return true;
}

}  // namespace

SubtitleText subtitle_text(const SubtitleTuple& x, const std::string& unknown) {
    const Item* track = item(x, 1);
    const SubtitleText fallback{track ? track->shown() : "", "?"};
    const Item* kind = item(x, 0);
    if (!is_int(kind)) return fallback;
    switch (kind->number) {
        case 0:
            if (!is_int(track)) return fallback;
            return {hex(track->number), "DVB"};
        case 1: {
            const Item* page = item(x, 2);
            const Item* magazine = item(x, 3);
            if (!is_int(page) || magazine == nullptr) return fallback;
            if (truthy(*magazine) && !is_int(magazine)) return fallback;
            // An empty or zero magazine counts as 8: magazine 0 with page 136 (hexadecimal 88)
            // gives "888", magazine 1 with page 5 gives "105".
            const long long mag = truthy(*magazine) ? magazine->number : 8;
            return {hex(mag) + hex(page->number, 2), "teletext"};
        }
        case 2: {
            const Item* sub_kind = item(x, 2);
            if (track == nullptr || sub_kind == nullptr) return fallback;
            if (track->kind != Item::Int && track->kind != Item::Text) return fallback;
            const auto n = track->kind == Item::Int ? std::optional<long long>(track->number)
                                                    : kiv::player::parse_int(track->text);
            if (!n) return fallback;
            std::string description;
            // The range is checked before the table is indexed, so a negative or too large
            // sub-kind is shown as the translated "unknown" with its value.
            if (sub_kind->kind == Item::Int && sub_kind->number >= 0 &&
                sub_kind->number < static_cast<long long>(kSubtitleTypes.size()))
                description = kSubtitleTypes[sub_kind->number];
            else
                description = unknown + ": " + sub_kind->shown();
            return {std::to_string(*n + 1), description};
        }
        default:
            return fallback;
    }
}

SubtitleMerge merge_selected(bool listed, bool shown, const std::optional<SubtitleTuple>& player_selected,
                             const std::function<bool(const SubtitleTuple&)>& holds) {
    SubtitleMerge out;
    if (!shown || !player_selected || is_no_subtitle(*player_selected)) return out;
    out.selected = true;
    if (!listed)
        out.only_row = true;
    else
        out.append = !holds(*player_selected);
    return out;
}

SubtitleMerge merge_selected(const std::optional<std::vector<SubtitleTuple>>& list, bool shown,
                             const std::optional<SubtitleTuple>& player_selected) {
    // The lambda may dereference list because the other overload calls holds only when listed is
    // true.
    return merge_selected(list.has_value(), shown, player_selected, [&](const SubtitleTuple& selected) {
        for (const SubtitleTuple& x : *list)
            if (same_track(x, selected)) return true;
        return false;
    });
}

Marks mark_rows(const std::vector<SubtitleTuple>& list, const std::optional<SubtitleTuple>& selected) {
    Marks out;
    out.marked.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const bool mark = selected && same_track(list[i], *selected);
        out.marked.push_back(mark);
        // Duplicates are all marked, and a later match overwrites an earlier one: matches at 1 and
        // 3 select 3.
        if (mark) out.selected_index = static_cast<long long>(i);
    }
    return out;
}

// ---------------------------------------------------------------- colour keys

std::array<bool, 4> colour_keys(const std::vector<bool>& row_has_label) {
    std::array<bool, 4> on{};
    // Rows after the fourth are ignored, and a key without a row keeps the false it was
    // initialised with.
    for (size_t k = 0; k < on.size() && k < row_has_label.size(); ++k) on[k] = row_has_label[k];
    return on;
}

}  // namespace kiv::tracks
