/*
 * Checks the key handling of a track menu as plain functions: a focus, a page, a row or a count
 * goes in and an enum value naming the action comes out, so no screen is needed. The later tests
 * turn to the subtitle quick menu: its keys per subtitle kind, the delay arithmetic behind the
 * digits and the texts for frame rates. The tests share no state. The PIN test alone records
 * calls, because there the order and number of setting reads is part of what is checked.
 */
#include "core/tracks/keys.h"
#include "core/tracks/quickmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tracks = kiv::tracks;
using tracks::Focus;
using tracks::Page;
using tracks::RightAction;
using tracks::Row;

TEST(Focus, UpAndDown) {
    using U = tracks::UpAction;
    using D = tracks::DownAction;
    EXPECT_EQ(tracks::key_up(Focus::Streams, 0, 3), U::ToSettings);
    EXPECT_EQ(tracks::key_up(Focus::Streams, 0, 0), U::Nothing);  // no settings row to go to
    EXPECT_EQ(tracks::key_up(Focus::Streams, 2, 3), U::PreviousStream);
    EXPECT_EQ(tracks::key_up(Focus::Config, 0, 3), U::SettingsUp);  // never hands the focus on
    EXPECT_EQ(tracks::key_down(Focus::Streams, 0, 3), D::NextStream);
    EXPECT_EQ(tracks::key_down(Focus::Config, 1, 3), D::SettingsDown);
    // With three settings rows index 2 is the last, so Down leaves for the streams, while index 1
    // still moves within the settings.
    EXPECT_EQ(tracks::key_down(Focus::Config, 2, 3), D::ToStreams);
    // With no settings rows there is nothing to move through, so the focus goes straight to the
    // streams.
    EXPECT_EQ(tracks::key_down(Focus::Config, 0, 0), D::ToStreams);
}

TEST(Keys, RightByFocusPageAndRow) {
    const struct {
        bool colour;
        Focus focus;
        Page page;
        Row row;
        bool quick;
        RightAction act;
        bool switch_page;
    } cases[] = {
        {false, Focus::Config, Page::Audio, Row::Action, false, RightAction::RunAction, false},
        {false, Focus::Config, Page::Audio, Row::Element, true, RightAction::HostRight, false},
        {false, Focus::Config, Page::Subtitles, Row::Element, true, RightAction::OpenQuickMenu, false},
        {false, Focus::Config, Page::Subtitles, Row::Element, false, RightAction::HostRight, false},
        {false, Focus::Config, Page::Subtitles, Row::Action, true, RightAction::OpenQuickMenu, false},
        {false, Focus::Config, Page::Other, Row::Element, true, RightAction::HostRight, false},
        {false, Focus::Config, Page::Audio, Row::Placeholder, false, RightAction::Nothing, false},
        {false, Focus::Config, Page::Subtitles, Row::None, true, RightAction::Nothing, false},
        {false, Focus::Streams, Page::Audio, Row::Action, false, RightAction::Nothing, true},
        {false, Focus::Streams, Page::Subtitles, Row::Element, true, RightAction::Nothing, true},
        // a colour key acts on its row in either focus and never switches the page
        {true, Focus::Streams, Page::Audio, Row::Action, false, RightAction::RunAction, false},
        {true, Focus::Streams, Page::Subtitles, Row::Element, true, RightAction::OpenQuickMenu, false},
        {true, Focus::Config, Page::Audio, Row::Element, false, RightAction::HostRight, false},
    };
    // Without a colour key, Right in the streams focus only switches the page, while in the
    // settings focus the row decides. The quick flag matters on the subtitles page: an Element row
    // opens the quick menu with it and falls back to HostRight without it. On the audio and other
    // pages an Element row gives HostRight even with the flag set.
    for (const auto& c : cases) {
        const auto plan = tracks::key_right(c.colour, c.focus, c.page, c.row, c.quick);
        EXPECT_EQ(plan.act, c.act);
        EXPECT_EQ(plan.switch_page, c.switch_page);
    }
}

TEST(Keys, QuickMenuOffered) {
    EXPECT_TRUE(tracks::quick_menu_offered(true, false));
    EXPECT_FALSE(tracks::quick_menu_offered(true, true));
    EXPECT_FALSE(tracks::quick_menu_offered(false, false));
}

TEST(Keys, OkAndNumbers) {
    EXPECT_EQ(tracks::key_ok(Focus::Streams, 2), tracks::OkAction::ChooseStream);
    EXPECT_EQ(tracks::key_ok(Focus::Streams, 0), tracks::OkAction::Nothing);
    EXPECT_EQ(tracks::key_ok(Focus::Config, 0), tracks::OkAction::AsRight);
    // Numbers count from one and rows from zero, so 3 of 3 gives row 2. A number past the row
    // count, or 0, gives no row instead of the nearest one.
    EXPECT_EQ(tracks::number_row(3, 2), std::nullopt);
    EXPECT_EQ(tracks::number_row(3, 3), 2);
    EXPECT_EQ(tracks::number_row(1, 1), 0);
    EXPECT_EQ(tracks::number_row(0, 5), std::nullopt);
}

TEST(Pin, GateAndAnswers) {
    std::vector<std::string> read;
    // The returned reader logs its name when it is called, not when it is made. It copies name and
    // value, since those parameters are gone once setting() returns.
    auto setting = [&](const char* name, bool value) {
        return [&read, name, value] {
            read.push_back(name);
            return value;
        };
    };
    using M = tracks::MenuStep;
    EXPECT_EQ(tracks::menu_step(true, setting("active", true), setting("menus", true)), M::AskPin);
    EXPECT_EQ(tracks::menu_step(true, setting("active", false), setting("menus", true)), M::OpenSetup);
    EXPECT_EQ(tracks::menu_step(true, setting("active", true), setting("menus", false)), M::OpenSetup);
    EXPECT_EQ(tracks::menu_step(false, setting("active", true), setting("menus", true)), M::OpenSetup);
    // The first call reads both settings, the second stops at "active" being false, the third
    // reads both again and the fourth, with its first argument false, reads neither: 2 + 1 + 2 + 0
    // = 5 entries.
    EXPECT_EQ(read, (std::vector<std::string>{"active", "menus", "active", "active", "menus"}));
    using P = tracks::PinOutcome;
    EXPECT_EQ(tracks::pin_outcome(false, true), P::OpenSetup);
    EXPECT_EQ(tracks::pin_outcome(true, false), P::Abandoned);
    EXPECT_EQ(tracks::pin_outcome(false, false), P::Wrong);
}

// ---------------------------------------------------------------- the quick menu

TEST(QuickMenu, RowsByKind) {
    using K = tracks::SubtitleKind;
    EXPECT_EQ(tracks::quick_menu_keys(K::Dvb).size(), 6u);
    EXPECT_EQ(tracks::quick_menu_keys(K::Teletext).size(), 10u);
    EXPECT_EQ(tracks::quick_menu_keys(K::Text).size(), 12u);
    EXPECT_STREQ(tracks::quick_menu_keys(K::Dvb).front(), "config.subtitles.dvb_subtitles_yellow");
    EXPECT_STREQ(tracks::quick_menu_keys(K::Teletext)[3], "config.subtitles.ttx_subtitle_original_position");
    EXPECT_STREQ(tracks::quick_menu_keys(K::Text).front(), tracks::kDelayKey);
    EXPECT_STREQ(tracks::quick_menu_keys(K::Text).back(), tracks::kFpsKey);
}

TEST(QuickMenu, DelayStepsWithClamps) {
    const long long lo = -900000, hi = 900000;
    const struct {
        int digit;
        long long delay, smallest, largest, after;
    } cases[] = {
        {3, 0, lo, hi, 45000},          {1, 0, lo, hi, -45000},      {6, 0, lo, hi, 450000},
        {4, 0, lo, hi, -450000},        {9, hi - 1000000, lo, hi, hi},  // thirty seconds later, clamped
        {7, lo, lo, hi, lo},            {0, 300000, lo, hi, 0},      {0, 300000, 90000, hi, 90000},
        {0, -300000, lo, -45000, -45000}, {2, 135000, lo, hi, 135000}, {5, 2000000, lo, hi, hi},
    };
    // Digits 1 and 4 lower the delay, 3 and 6 raise it, and 0 aims for zero. The result is then
    // held within smallest and largest, so 0 gives 90000 when that is the smallest. Digits 2 and 5
    // add nothing but are still clamped: 2000000 becomes 900000.
    for (const auto& c : cases)
        EXPECT_EQ(tracks::delay_after_digit(c.digit, c.delay, c.smallest, c.largest), c.after) << c.digit;
}

TEST(QuickMenu, FrameRateTexts) {
    const struct {
        double rate;
        const char* text;
        const char* label;
    } cases[] = {
        {25000, "25.000", "25"}, {50000, "50.000", "50"}, {5000, " 5.000", " 5"},
        {23976, "23.976", "23.976"}, {0, "", ""}, {-1, "", ""}, {119880, "119.880", "119.880"},
    };
    // Rates are in thousandths, so 23976 reads "23.976", and 5000 is padded with a blank to six
    // characters. Zero and negative rates give an empty text. The label drops a fraction of ".000"
    // but keeps the padding, so " 5.000" becomes " 5".
    for (const auto& c : cases) {
        EXPECT_EQ(tracks::fps_text(c.rate), c.text) << c.rate;
        EXPECT_EQ(tracks::fps_label_text(tracks::fps_text(c.rate)), c.label) << c.rate;
    }
}
