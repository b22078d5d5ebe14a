/*
 * Checks how audio and subtitle tracks become rows of a list: their language and number texts,
 * which row is marked as current, and when the shown subtitle is added to the list. A subtitle is
 * a tuple of integer or text items with the kind first, and a language may follow as the fifth.
 * Its first four items identify it, and merging and marking both rest on that comparison. The
 * helpers table() and ints() supply a small language lookup and such tuples.
 */
#include "core/tracks/streams.h"

#include <gtest/gtest.h>

#include <map>

namespace tracks = kiv::tracks;
using tracks::Item;
using tracks::SubtitleTuple;

namespace {

// The map is static, so the returned lambda can use it without a capture after table() has
// returned. An unknown code gives nullopt, which leaves the fallback text to the caller.
tracks::LanguageLookup table() {
    static const std::map<std::string, std::string> names = {{"eng", "English"}, {"hrv", "Croatian"}, {"de", "German"}};
    return [](const std::string& code) -> std::optional<std::string> {
        auto it = names.find(code);
        if (it == names.end()) return std::nullopt;
        return it->second;
    };
}

// The language goes in as a text item after the integers, so with four values it becomes item 4,
// outside the part that identifies a track.
SubtitleTuple ints(std::initializer_list<long long> values, const char* language = nullptr) {
    SubtitleTuple t;
    for (long long v : values) t.push_back(Item::integer(v));
    if (language) t.push_back(Item::string(language));
    return t;
}

}  // namespace

TEST(Language, AudioCodesSplitAtEverySlash) {
    const struct {
        const char* codes;
        const char* shown;
    } cases[] = {
        {"eng", "English"},
        {"eng/hrv", "English / Croatian"},
        {"eng / hrv", "eng  /  hrv"},  // the blanks stay: neither part is a known code
        {"xx", "xx"},
        {"", ""},
        {"eng/", "English / "},
        {"de/xx/eng", "German / xx / English"},
    };
    // Parts are looked up one by one and joined with " / ". The empty part after a final slash is
    // kept, so "eng/" gives "English / ". In "eng / hrv" the parts are "eng " and " hrv", whose
    // own blanks add to those of the joint.
    for (const auto& c : cases) EXPECT_EQ(tracks::audio_language(c.codes, table()), c.shown) << c.codes;
}

TEST(Language, SubtitleCodeUndeterminedKnownOrItself) {
    EXPECT_EQ(tracks::subtitle_language("und", table()), "");
    EXPECT_EQ(tracks::subtitle_language("hrv", table()), "Croatian");
    EXPECT_EQ(tracks::subtitle_language("zz", table()), "zz");
}

TEST(AudioRows, NumberedFromOneWithTheMarkerOnThePlayingTrack) {
    const std::vector<tracks::TrackInfo> three = {{"eng", "AC3"}, {"hrv", ""}, {"eng/de", "AAC"}};
    const auto out = tracks::audio_rows(three, 1, table());
    ASSERT_EQ(out.rows.size(), 3u);
    // The current track counts from zero and the shown numbers from one, so track 1 is the row
    // numbered "2".
    EXPECT_EQ(out.selected_index, 1);
    EXPECT_EQ(out.rows[0].number, "1");
    EXPECT_EQ(out.rows[2].number, "3");
    EXPECT_EQ(out.rows[1].selected, "X");
    EXPECT_EQ(out.rows[0].selected, "");
    EXPECT_EQ(out.rows[1].description, "");
    EXPECT_EQ(out.rows[2].language, "English / German");  // the codes keep their order
}

TEST(AudioRows, ACurrentTrackOutsideTheTracksMarksNothing) {
    const std::vector<tracks::TrackInfo> two = {{"eng", "AC3"}, {"hrv", "AAC"}};
    for (long long current : {-1LL, 2LL, 99LL}) {
        const auto out = tracks::audio_rows(two, current, table());
        // Index 0 is also the answer when no row is marked, so it does not prove that the first
        // row is the current one. Here 2 is just past the end of two tracks.
        EXPECT_EQ(out.selected_index, 0) << current;
        for (const auto& row : out.rows) EXPECT_EQ(row.selected, "") << current;
    }
    EXPECT_TRUE(tracks::audio_rows({}, 0, table()).rows.empty());
}

TEST(SubtitleText, TheRowsByKind) {
    const struct {
        SubtitleTuple x;
        const char* number;
        const char* description;
    } cases[] = {
        {ints({0, 502, 1, 1}), "1f6", "DVB"},
        {ints({1, 100, 80, 1}), "150", "teletext"},
        {ints({1, 100, 1, 0}), "801", "teletext"},  // magazine 0 is magazine 8
        {ints({2, 0, 4, 0}), "1", "SRT file"},
        {ints({2, 3, 9, 0}), "4", "unknown: 9"},
        {ints({2, 3, 6, 0}), "4", "PGS file"},
        {ints({2, 1, -1, 0}), "2", "unknown: -1"},
        {ints({5, 7, 0, 0}), "7", "?"},
        {ints({0, 0, 0, 0}, "und"), "0", "DVB"},
        {ints({0, -26, 0, 0}), "-1a", "DVB"},
        {ints({1, 0, 5, 3}), "305", "teletext"},
    };
    // Kind 0 shows item 1 in hex: 502 is 1f6 and -26 is -1a. Kind 1 shows the magazine from item 3
    // and then item 2 as two hex digits, so 80 with magazine 1 is "150". Kind 2 shows item 1 plus
    // one and names the file type by item 2. Another kind shows item 1 as it is, with "?".
    for (const auto& c : cases) {
        const auto t = tracks::subtitle_text(c.x, "unknown");
        EXPECT_EQ(t.number, c.number) << c.description;
        EXPECT_EQ(t.description, c.description) << c.number;
    }
}

TEST(SubtitleText, ShortOrNotNumericShowsAQuestionMarkWithItemOne) {
    const struct {
        SubtitleTuple x;
        const char* number;
    } cases[] = {
        {{}, ""},
        {ints({0}), ""},
        {ints({1, 100, 80}), "100"},                                  // teletext without a magazine
        {{Item::integer(0), Item::string("x")}, "x"},                 // DVB track as text
        {{Item::integer(2), Item::string("x"), Item::integer(4)}, "x"},
        {{Item::string("0"), Item::integer(7)}, "7"},                  // a kind given as text
        {{Item::integer(1), Item::integer(3), Item::integer(1), Item::string("m")}, "3"},
        {{Item::integer(2), Item::integer(3)}, "3"},                   // no sub-kind
    };
    // When an item that the kind needs is absent or is text, the number falls back to item 1
    // unchanged, or to an empty text if there is no item 1. So {2, 3} shows "3" and not the "4"
    // that a complete kind-2 tuple would give.
    for (const auto& c : cases) {
        const auto t = tracks::subtitle_text(c.x, "unknown");
        EXPECT_EQ(t.description, "?") << c.number;
        EXPECT_EQ(t.number, c.number);
    }
    // a kind-2 track number given as a decimal text counts like the number
    const auto text_index = tracks::subtitle_text({Item::integer(2), Item::string("3"), Item::integer(4)}, "unknown");
    EXPECT_EQ(text_index.number, "4");
    EXPECT_EQ(text_index.description, "SRT file");
}

TEST(SubtitleCompare, FirstFourItemsName) {
    EXPECT_TRUE(tracks::same_track(ints({2, 1, 4, 0}, "eng"), ints({2, 1, 4, 0}, "hrv")));
    EXPECT_TRUE(tracks::same_track(ints({2, 1, 4, 0}, "eng"), ints({2, 1, 4, 0})));
    EXPECT_FALSE(tracks::same_track(ints({2, 1, 4, 0}), ints({2, 2, 4, 0})));
    // A missing item is not taken as zero: three items never equal four, even where the first
    // three agree.
    EXPECT_FALSE(tracks::same_track(ints({2, 1, 4}), ints({2, 1, 4, 0})));
    EXPECT_FALSE(tracks::same_track({Item::string("2"), Item::integer(1)}, ints({2, 1})));
    EXPECT_TRUE(tracks::is_no_subtitle(ints({0, 0, 0, 0})));
    EXPECT_TRUE(tracks::is_no_subtitle(ints({0, 0, 0, 0}, "und")));
    // Likewise three zeros do not mean "no subtitle"; all four items must be there and be zero.
    EXPECT_FALSE(tracks::is_no_subtitle(ints({0, 0, 0})));
    EXPECT_FALSE(tracks::is_no_subtitle(ints({0, 0, 0, 1})));
}

TEST(SubtitleMerge, TheShownSubtitleJoinsTheListWhenMissing) {
    const std::vector<SubtitleTuple> list = {ints({2, 0, 4, 0}, "eng"), ints({2, 1, 3, 0}, "hrv")};
    const auto listed = ints({2, 1, 3, 0}, "deu");
    const auto missing = ints({0, 502, 0, 0}, "eng");
    const struct {
        // No list and an empty list are different cases: with nullopt the shown subtitle becomes
        // the only row, while with an empty vector it is appended.
        std::optional<std::vector<SubtitleTuple>> list;
        bool shown;
        std::optional<SubtitleTuple> selected;
        bool marks, append, only;
    } cases[] = {
        {list, true, listed, true, false, false},      // differs only in item 4: nothing added
        {list, true, missing, true, true, false},
        {list, false, missing, false, false, false},   // the window is hidden
        {list, true, std::nullopt, false, false, false},
        {list, true, ints({0, 0, 0, 0}), false, false, false},
        {list, true, ints({0, 0, 0, 0}, "und"), false, false, false},
        {std::nullopt, true, missing, true, false, true},
        {std::nullopt, false, missing, false, false, false},
        {std::vector<SubtitleTuple>{}, true, missing, true, true, false},
    };
    // A selection counts only while the window is shown and the tuple is not the all-zero one. It
    // is then marked, and appended only if no listed tuple has the same first four items: {0, 502,
    // 0, 0} is added, {2, 1, 3, 0} with another language is not.
    for (const auto& c : cases) {
        const auto m = tracks::merge_selected(c.list, c.shown, c.selected);
        EXPECT_EQ(m.selected, c.marks);
        EXPECT_EQ(m.append, c.append);
        EXPECT_EQ(m.only_row, c.only);
    }
}

TEST(SubtitleMarks, EveryMatchingRowTheLastOneSelected) {
    const std::vector<SubtitleTuple> list = {ints({2, 0, 4, 0}, "eng"), ints({2, 1, 3, 0}, "hrv"),
                                             ints({2, 1, 3, 0}, "deu"), ints({2, 2, 4, 0}, "eng")};
    const auto m = tracks::mark_rows(list, ints({2, 1, 3, 0}));
    EXPECT_EQ(m.marked, (std::vector<bool>{false, true, true, false}));
    // Rows 1 and 2 differ only in language, so both are marked and the later index wins.
    EXPECT_EQ(m.selected_index, 2);
    const auto none = tracks::mark_rows(list, std::nullopt);
    EXPECT_EQ(none.marked, (std::vector<bool>(4, false)));
    EXPECT_EQ(none.selected_index, 0);
    EXPECT_TRUE(tracks::mark_rows({}, ints({2, 1, 3, 0})).marked.empty());
}

TEST(ColourKeys, RowsOneToFourWithALabel) {
    using K = std::array<bool, 4>;
    EXPECT_EQ(tracks::colour_keys({}), (K{false, false, false, false}));
    // The result has four places whatever the input: a fifth row gets no key, and places without a
    // row stay false.
    EXPECT_EQ(tracks::colour_keys({true, true, true, true, true}), (K{true, true, true, true}));
    EXPECT_EQ(tracks::colour_keys({false, true}), (K{false, true, false, false}));  // the placeholder first
    EXPECT_EQ(tracks::colour_keys({true}), (K{true, false, false, false}));
}
