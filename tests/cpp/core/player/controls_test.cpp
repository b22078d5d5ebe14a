/*
 * Checks the player's answers to keys and seek requests, with all inputs handed in as arguments,
 * so no playback is needed. ok_action, exit_action and side_action turn flags into an action, and
 * keeps_bar_up then tells whether the bar stays for that action. seek_decision returns the call to
 * make, the state to take over and whether to show the bar. setting_int reads a stored setting of
 * mixed type as a whole number.
 */
#include "core/player/controls.h"

#include <gtest/gtest.h>

namespace player = kiv::player;
using player::OkAction;
using player::PlayState;

// The order of the checks matters: an offset display takes the key first, then a hidden bar is
// shown, and only with the bar visible does the button count. Button 1 acts when paused but not
// while playing, whereas 2 and 3 also act when idle. The later buttons do nothing when idle or
// with the clip flag set, and 0 and 8 lie outside the row of buttons.
TEST(OkAction, ByButtonStateAndOverlay) {
    struct Case {
        bool offset, bar;
        int button;
        PlayState state;
        bool clip;
        OkAction expected;
    };
    const Case cases[] = {
        {true, true, 3, PlayState::Playing, false, OkAction::StopOffsetDisplay},
        {false, false, 3, PlayState::Playing, false, OkAction::ShowBar},
        {false, true, 1, PlayState::Playing, false, OkAction::Nothing},
        {false, true, 1, PlayState::Paused, false, OkAction::PlayPause},
        {false, true, 2, PlayState::Playing, false, OkAction::PlayPause},
        {false, true, 2, PlayState::Idle, false, OkAction::PlayPause},
        {false, true, 3, PlayState::Idle, true, OkAction::Stop},
        {false, true, 4, PlayState::Playing, false, OkAction::Information},
        {false, true, 5, PlayState::Paused, false, OkAction::Bookmarks},
        {false, true, 6, PlayState::Playing, false, OkAction::SubtitlesMenu},
        {false, true, 7, PlayState::Playing, false, OkAction::SettingsMenu},
        {false, true, 4, PlayState::Idle, false, OkAction::Nothing},
        {false, true, 7, PlayState::Playing, true, OkAction::Nothing},
        {false, true, 5, PlayState::Idle, false, OkAction::Nothing},
        {false, true, 0, PlayState::Playing, false, OkAction::Nothing},
        {false, true, 8, PlayState::Playing, false, OkAction::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(player::ok_action({c.offset, c.bar, c.button, c.state, c.clip}), c.expected)
            << "button " << c.button << " offset " << c.offset << " bar " << c.bar;
    EXPECT_TRUE(player::keeps_bar_up(OkAction::Bookmarks));
    EXPECT_TRUE(player::keeps_bar_up(OkAction::SettingsMenu));
    EXPECT_FALSE(player::keeps_bar_up(OkAction::Information));
}

// With both flags set, exit hides the bar first and leaves the offset display for the next press,
// the reverse of the order that ok follows.
TEST(OtherKeys, ExitSidesAndTheButtonWrap) {
    EXPECT_EQ(player::exit_action(true, true), player::ExitAction::HideBar);
    EXPECT_EQ(player::exit_action(false, true), player::ExitAction::StopOffsetDisplay);
    EXPECT_EQ(player::exit_action(false, false), player::ExitAction::AskToExit);
    EXPECT_EQ(player::side_action(true, false), player::SideAction::SubtitleDelay);
    EXPECT_EQ(player::side_action(false, true), player::SideAction::MoveMark);
    EXPECT_EQ(player::side_action(false, false), player::SideAction::SeekBar);
    // The buttons run from 1 to 7 and wrap at both ends; true steps forward, false back.
    EXPECT_EQ(player::next_button(1, false), 7);
    EXPECT_EQ(player::next_button(7, true), 1);
    EXPECT_EQ(player::next_button(3, true), 4);
    EXPECT_EQ(player::next_button(3, false), 2);
}

// An empty state means that the known one is left alone. The two refusals differ in this: with the
// first flag false no state is given, while a stream that cannot pause reports Playing though no
// call is made. The bar is shown only for a real pause, when it is hidden and nothing covers the
// player.
TEST(SeekDecision, PausesOnlyWhatCanPause) {
    using D = player::SeekDecision;
    using player::SeekAsk;
    const D none = player::seek_decision(false, true, SeekAsk::Pause, false, true);
    EXPECT_EQ(none.call, D::None);
    EXPECT_FALSE(none.state);
    const D cannot = player::seek_decision(true, false, SeekAsk::Pause, false, true);
    EXPECT_EQ(cannot.call, D::None);
    EXPECT_EQ(cannot.state, PlayState::Playing);
    const D pause_hidden = player::seek_decision(true, true, SeekAsk::Pause, false, true);
    EXPECT_EQ(pause_hidden.call, D::Pause);
    EXPECT_EQ(pause_hidden.state, PlayState::Paused);
    EXPECT_TRUE(pause_hidden.show_bar);
    EXPECT_FALSE(player::seek_decision(true, true, SeekAsk::Pause, true, true).show_bar);
    // paused from a screen above the player (the quick menu's resync): nothing shown under it
    const D covered = player::seek_decision(true, true, SeekAsk::Pause, false, false);
    EXPECT_EQ(covered.call, D::Pause);
    EXPECT_FALSE(covered.show_bar);
    const D play = player::seek_decision(true, true, SeekAsk::Play, false, true);
    EXPECT_EQ(play.call, D::Unpause);
    EXPECT_EQ(play.state, PlayState::Playing);
    EXPECT_FALSE(play.show_bar);
    const D other = player::seek_decision(true, true, SeekAsk::Other, false, true);
    EXPECT_EQ(other.call, D::None);
    EXPECT_FALSE(other.state);
}

// Numbers are cut towards zero, so -2.9 gives -2 and not -3. Text must hold a whole number, with
// blanks around it allowed: "1.5" is refused although the number 2.9 is taken.
TEST(SettingInt, AsPythonIntTakesIt) {
    using V = player::SettingValue;
    EXPECT_EQ(player::setting_int(V{8LL}), 8);
    EXPECT_EQ(player::setting_int(V{true}), 1);
    EXPECT_EQ(player::setting_int(V{2.9}), 2);
    EXPECT_EQ(player::setting_int(V{-2.9}), -2);
    EXPECT_EQ(player::setting_int(V{std::string(" 12 ")}), 12);
    EXPECT_EQ(player::setting_int(V{std::string("-3")}), -3);
    // The last value is infinity. Converting it to an integer is undefined in C++, so it has to be
    // refused before the conversion.
    for (const V& bad : {V{std::string("1.5")}, V{std::string("center")}, V{std::string("")}, V{1.0 / 0.0}})
        EXPECT_FALSE(player::setting_int(bad));
}
