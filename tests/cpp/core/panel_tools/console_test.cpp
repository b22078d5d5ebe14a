/*
 * Drives ConsoleRun, the state machine of a console that runs a child process, without a child, a
 * timer or a screen. An event is a method call, and its result is a ConsoleEffects value that
 * names what is to be done: stop a timer, kill the child, append a text or close with a code. The
 * state table brings a new run to a starting state, fires one more event and compares both effects
 * and state. The remaining tests cover the auto-close settings, a run rebuilt from flags, the
 * console's texts, and decode_piece, which turns raw output into valid UTF-8.
 */
#include "core/panel_tools/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kiv::panel_tools;

namespace {

enum class Event { ChildEnds, OkKey, BackKey, AutoCloseTimeout, ForceQuitTimeout };

// The events in `before` only bring a new run to its starting state and their effects are not
// compared; `want` and `next` describe the answer to `event` alone.
struct Row {
    const char* name;
    std::vector<Event> before;  // (child gone afterwards unless `running`)
    Event event;
    bool running;               // the child still runs when the event comes
    ConsoleEffects want;
    ConsoleState next;
};

// Plays the part of the screen by turning an event into one ConsoleRun call. The auto-close
// time-out takes the same path as the ok key, so both must give the same effects. `running`
// reaches only ok and abort, because the other two calls do not take it.
ConsoleEffects fire(ConsoleRun& run, Event e, bool running) {
    switch (e) {
        case Event::ChildEnds: return run.child_ended(AutoClose{});
        case Event::OkKey:
        case Event::AutoCloseTimeout: return run.ok(running);
        case Event::BackKey: return run.abort(running);
        case Event::ForceQuitTimeout: return run.force_quit();
    }
    // Each enumerator returns inside the switch, so this only keeps the function from running off
    // its end. With no default label, a compiler can warn when a new Event is left out.
    return {};
}

// Starts from the default value and lets f set the fields that differ, so an expected value spells
// out only what happens.
ConsoleEffects effects(std::function<void(ConsoleEffects&)> f) {
    ConsoleEffects e;
    f(e);
    return e;
}

const ConsoleEffects kNothing{};
// The 10000 ms come from a default AutoClose, which is what fire passes. stop_force_quit is set
// although no abort came first, so whoever carries out the effects must accept a timer that is not
// running.
const ConsoleEffects kEnded = effects([](auto& e) {
    e.stop_force_quit = e.show_exit = true;
    e.append = ConsoleText::Finished;
    e.start_auto_close_ms = 10000;
});
// show_exit is already set here, so the way out is offered before the child has gone.
const ConsoleEffects kKillSequence = effects([](auto& e) {
    e.kill_child = e.show_exit = e.start_force_quit = true;
    e.append = ConsoleText::Aborting;
});
// A close_with of 0 means that the console stays open. The row names below give the two codes as
// 10 after a normal end and 5 after an abort.
const ConsoleEffects kCloseDone = effects([](auto& e) { e.close_with = kEventDone; });
const ConsoleEffects kCloseCancelled = effects([](auto& e) { e.close_with = kEventCancelled; });

// Compares field by field, so a failure names the field and the trace names the row. A field added
// to ConsoleEffects goes unchecked until it is added here too.
void expect_same(const ConsoleEffects& got, const ConsoleEffects& want, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got.stop_force_quit, want.stop_force_quit);
    EXPECT_EQ(got.kill_child, want.kill_child);
    EXPECT_EQ(got.show_exit, want.show_exit);
    EXPECT_EQ(got.append, want.append);
    EXPECT_EQ(got.start_force_quit, want.start_force_quit);
    EXPECT_EQ(got.start_auto_close_ms, want.start_auto_close_ms);
    EXPECT_EQ(got.close_with, want.close_with);
}

}  // namespace

// One row for each row of the console's state table.
TEST(ConsoleRun, StateTable) {
    using E = Event;
    using S = ConsoleState;
    const std::vector<Row> rows = {
        {"running, child ends", {}, E::ChildEnds, false, kEnded, S::Ended},
        // the screen reports a child that never started as an end (with -1)
        {"running, child does not start", {}, E::ChildEnds, false, kEnded, S::Ended},
        {"running, ok ignored", {}, E::OkKey, true, kNothing, S::Running},
        {"running, back aborts", {}, E::BackKey, true, kKillSequence, S::Aborting},
        {"ended, ok closes with 10", {E::ChildEnds}, E::OkKey, false, kCloseDone, S::Closed},
        {"ended, back closes with 10", {E::ChildEnds}, E::BackKey, false, kCloseDone, S::Closed},
        {"ended, auto-close closes with 10", {E::ChildEnds}, E::AutoCloseTimeout, false, kCloseDone, S::Closed},
        {"aborting, child ends",
         {E::BackKey},
         E::ChildEnds,
         false,
         effects([](auto& e) {
             // No auto-close delay is set here, unlike in kEnded.
             e.stop_force_quit = e.show_exit = true;
             e.append = ConsoleText::Stopped;
         }),
         S::Aborted},
        {"aborting, force-quit time-out",
         {E::BackKey},
         E::ForceQuitTimeout,
         true,
         effects([](auto& e) {
             // The time-out offers the exit and appends a text, but it asks for no second kill and
             // leaves the state at Aborting, since the child still runs.
             e.show_exit = true;
             e.append = ConsoleText::Done;
         }),
         S::Aborting},
        {"aborting, ok closes with 5 while the child still runs", {E::BackKey}, E::OkKey, true, kCloseCancelled,
         S::Closed},
        {"aborting, back again while the child runs", {E::BackKey}, E::BackKey, true, kKillSequence, S::Aborting},
        {"aborting, back after the child has gone", {E::BackKey}, E::BackKey, false, kCloseCancelled, S::Closed},
        {"aborted, ok closes with 5", {E::BackKey, E::ChildEnds}, E::OkKey, false, kCloseCancelled, S::Closed},
        {"aborted, back closes with 5", {E::BackKey, E::ChildEnds}, E::BackKey, false, kCloseCancelled, S::Closed},
    };
    for (const auto& row : rows) {
        ConsoleRun run;
        // Back gets running = true because it is meant to start an abort, and abort acts
        // differently once the child has gone. For ChildEnds the flag has no effect in fire.
        for (Event e : row.before) fire(run, e, e == Event::BackKey);
        expect_same(fire(run, row.event, row.running), row.want, row.name);
        EXPECT_EQ(run.state(), row.next) << row.name;
    }
}

// The two settings are an on/off flag and a delay in seconds: {true, 3} gives 3000 ms. A delay of
// 0 closes within the same call instead of starting a timer, and {false, 10} ignores its 10.
TEST(ConsoleRun, AutoCloseSettings) {
    ConsoleRun at_once;
    EXPECT_EQ(at_once.child_ended({true, 0}).close_with, kEventDone);
    EXPECT_EQ(at_once.state(), ConsoleState::Closed);

    ConsoleRun off;
    auto e = off.child_ended({false, 10});
    EXPECT_EQ(e.start_auto_close_ms, 0);
    EXPECT_EQ(e.close_with, 0);

    ConsoleRun three;
    EXPECT_EQ(three.child_ended({true, 3}).start_auto_close_ms, 3000);

    // after an abort nothing closes the console by itself
    ConsoleRun aborted;
    aborted.abort(true);
    e = aborted.child_ended({true, 0});
    EXPECT_EQ(e.close_with, 0);
    EXPECT_EQ(e.start_auto_close_ms, 0);
}

// Once the run is closed, all four calls return empty effects, so a late timer or a late end of
// the child cannot close the console a second time.
TEST(ConsoleRun, NothingHappensAfterTheClose) {
    ConsoleRun run;
    run.child_ended({});
    run.ok(false);
    expect_same(run.ok(false), kNothing, "ok");
    expect_same(run.abort(false), kNothing, "back");
    expect_same(run.force_quit(), kNothing, "force-quit");
    expect_same(run.child_ended({}), kNothing, "child");
}

TEST(ConsoleRun, FlagsComeFromTheScreen) {
    // the screen keeps user_cancelled and finished; a run rebuilt from them acts alike
    ConsoleRun after_force_quit(true, true);
    expect_same(after_force_quit.ok(true), kCloseCancelled, "ok");
    ConsoleRun again(true, true);
    // Both flags are set, yet running = true makes back repeat the kill sequence instead of
    // closing. The finished flag alone therefore does not tell whether the child has gone.
    expect_same(again.abort(true), kKillSequence, "back while the child runs");
    EXPECT_TRUE(again.user_cancelled());
}

// The parts are joined in the order before, words, after. All four texts end with a line break, so
// later output starts on a new line. Only the joined text is checked, not where it is split.
TEST(ConsoleText, Framing) {
    auto f = framing(ConsoleText::Finished);
    EXPECT_EQ(std::string(f.before) + f.words + f.after, "\nExecution finished.\n");
    f = framing(ConsoleText::Stopped);
    EXPECT_EQ(std::string(f.before) + f.words + f.after, "Process stopped.\n");
    f = framing(ConsoleText::Aborting);
    EXPECT_EQ(std::string(f.before) + f.words + f.after, "\n!!! ABORTING... FORCE KILL SENT !!!\n");
    f = framing(ConsoleText::Done);
    EXPECT_EQ(std::string(f.before) + f.words + f.after, "Done.\n");
}

// The rest holds only the start of a character that may still be completed by the next piece.
// Bytes that can no longer become valid are dropped without a replacement character: in
// "\xe2\x82z" the z arrives where a third byte is due, so the two bytes go and the z stays.
TEST(ConsoleOutput, PiecesDecode) {
    struct Case {
        std::string in, text, rest;
    };
    // A hex escape in a literal swallows every hex digit after it. The characters that follow one
    // here, such as z, x and the full stop, are not hex digits and so end it.
    const std::vector<Case> cases = {
        {"plain\n", "plain\n", ""},
        {"caf\xc3", "caf", "\xc3"},                       // split two-byte character
        {"\xe2\x82", "", "\xe2\x82"},                     // two of three bytes
        {"\xf0\x9f\x98", "", "\xf0\x9f\x98"},             // three of four
        {"a\xffz", "az", ""},                             // a byte that starts nothing
        {"a\xc3z", "az", ""},                             // a broken start
        {"\xe2\x82z\xe2\x82\xac", "z\xe2\x82\xac", ""},   // broken, then whole
        {"\xed\xa0\x80!", "!", ""},                       // a surrogate is invalid
        {"\xc0\xaf.", ".", ""},                           // overlong
        {"\xf4\x90\x80\x80.", ".", ""},                   // above U+10FFFF
        {"\x80x", "x", ""},                               // a lone continuation byte
    };
    for (const auto& c : cases) {
        auto d = decode_piece(c.in);
        EXPECT_EQ(d.text, c.text) << c.in;
        EXPECT_EQ(d.rest, c.rest) << c.in;
    }
    // the rest goes in front of the next piece
    auto first = decode_piece("caf\xc3");
    // The kept \xc3 and the new \xa9 form one character. Decoded without the rest, \xa9 would be
    // dropped as a lone continuation byte.
    auto second = decode_piece(first.rest + "\xa9!");
    EXPECT_EQ(first.text + second.text, "caf\xc3\xa9!");
}
