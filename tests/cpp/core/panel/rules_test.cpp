/*
 * Pins down the decisions behind the panel's screens by passing plain values to free functions and
 * comparing the answers, so no screen has to run. The first tests cover skin choice, menu entry,
 * parental guard, arrows, focus and cursor rules. The dispatch tests feed row ids to classify and
 * read back an action with its target, mode, title and script flag. One of them takes its ids from
 * the row builders themselves, which ties the lists shown to the dispatch table. No state passes
 * from one test to the next, so their order does not matter.
 */
#include "core/panel/rules.h"

#include <gtest/gtest.h>

#include "core/panel/rows.h"

namespace p = kiv::panel;

// The switch lies exactly at 1920: that width already gets the 1080 file, while 1919 still gets
// the 720 one. A width of 0 falls to the small file as well, so there is no separate answer for a
// missing size.
TEST(PanelRules, SkinFileByDesktopWidth) {
    const std::string full = "Extensions/tManager/skins/tManager_skin_1080.xml";
    const std::string small = "Extensions/tManager/skins/tManager_skin_720.xml";
    for (long w : {1920L, 2560L, 3840L}) EXPECT_EQ(p::skin_file_for(w), full) << w;
    for (long w : {1919L, 1280L, 1024L, 720L, 0L}) EXPECT_EQ(p::skin_file_for(w), small) << w;
}

// The cases describe a search for ".sh" anywhere in a name, not just at its end, which is why
// "oscam.sh.bak" and "x.shell" count. The dot and the lower case are both needed, so "sh", "osh"
// and "oscam.SH" do not. One hit among several names is enough, and an empty list gives false.
TEST(PanelRules, SoftcamScriptNames) {
    struct Case {
        std::vector<std::string> names;
        bool found;
    } cases[] = {
        {{"oscam.sh"}, true},      {{"oscam.sh.bak"}, true}, {{"x.shell"}, true},
        {{"readme.txt"}, false},   {{}, false},              {{"sh", "oscam.SH", "osh"}, false},
        {{"a", "b", ".sh"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(p::has_cam_script(c.names), c.found);
}

// The menu id has to match as a whole, with its case and without trimming: a trailing blank or a
// capital letter is enough to refuse the entry.
TEST(PanelRules, EntryOnlyInTheMainMenu) {
    EXPECT_TRUE(p::offers_entry("mainmenu"));
    for (const char* other : {"setup", "MainMenu", "", "mainmenu ", "system"}) EXPECT_FALSE(p::offers_entry(other));
}

// All four combinations of the two flags are listed. An active PIN leads to panel_setting only
// outside the main menu; with both flags true the answer stays open.
TEST(PanelRules, ParentalGuardQuestion) {
    struct Case {
        bool pin_active, main_menu;
        p::Guard answer;
    } cases[] = {
        {false, false, p::Guard::open},
        {false, true, p::Guard::open},
        {true, true, p::Guard::open},
        {true, false, p::Guard::panel_setting},
    };
    for (const auto& c : cases) EXPECT_EQ(p::guard(c.pin_active, c.main_menu), c.answer);
}

// The limit sits between 7 and 8 rows, and an empty list shows no arrows either.
TEST(PanelRules, ArrowsFromEightRows) {
    for (long n : {0L, 1L, 5L, 7L}) EXPECT_FALSE(p::arrows_shown(n)) << n;
    for (long n : {8L, 9L, 15L}) EXPECT_TRUE(p::arrows_shown(n)) << n;
}

// One side at a time is selectable and marked. The && demands both flags of the focused side, and
// the negated || demands that the other side has neither.
TEST(PanelRules, FocusLooks) {
    const auto main = p::look(p::Focus::main);
    EXPECT_TRUE(main.main_selectable && main.main_marker);
    EXPECT_FALSE(main.detail_selectable || main.detail_marker);
    const auto detail = p::look(p::Focus::detail);
    EXPECT_TRUE(detail.detail_selectable && detail.detail_marker);
    EXPECT_FALSE(detail.main_selectable || detail.main_marker);
}

// Right and left each name a side instead of toggling: right pressed in the detail list keeps the
// focus there and still sends the cursor to the first row. Ok has two meanings. From the main list
// it only moves into the detail list, and from the detail list it dispatches the row and leaves
// the cursor alone.
TEST(PanelRules, FocusTransitions) {
    using F = p::Focus;
    using K = p::FocusKey;
    using C = p::Cursor;
    struct Case {
        F from;
        K key;
        F to;
        C cursor;
        bool dispatch;
    } cases[] = {
        {F::main, K::right, F::detail, C::detail_to_first, false},
        {F::detail, K::right, F::detail, C::detail_to_first, false},
        {F::detail, K::left, F::main, C::main_to_remembered, false},
        {F::main, K::left, F::main, C::main_to_remembered, false},
        {F::main, K::ok, F::detail, C::detail_to_first, false},
        {F::detail, K::ok, F::detail, C::keep, true},
    };
    for (const auto& c : cases) {
        // The focus goes in as an argument and the next one comes back in the result, so no case
        // depends on the one before it.
        const auto step = p::on_key(c.from, c.key);
        EXPECT_EQ(step.focus, c.to);
        EXPECT_EQ(step.cursor, c.cursor);
        EXPECT_EQ(step.dispatch, c.dispatch);
    }
}

// The first argument is the index where appended rows begin, the second their number. With rows
// appended the cursor lands on the first of them, so (5, 3) gives 5.
TEST(PanelRules, CursorAfterExpansionAndRemoval) {
    EXPECT_EQ(p::cursor_after_expansion(5, 3), 5);   // the first plugin row
    EXPECT_EQ(p::cursor_after_expansion(9, 1), 9);   // the first skin row without the LCD row
    EXPECT_EQ(p::cursor_after_expansion(10, 2), 10);
    EXPECT_EQ(p::cursor_after_expansion(5, 0), 4);   // nothing appended: the expansion row itself
    // After a removal the cursor goes up one row, 5 to 4, and it stops at 0 so that it cannot
    // become -1.
    EXPECT_EQ(p::cursor_after_removal(5), 4);
    EXPECT_EQ(p::cursor_after_removal(10), 9);
    EXPECT_EQ(p::cursor_after_removal(0), 0);
}

// A mode of -1 means that the action takes none; here only the open_mode rows carry a number.
// Several ids may share one target, as ID_skin and ID_lcdskin do. An id that is not known gives
// nothing with an empty target, but an empty target alone proves little, since restore has one
// too.
TEST(PanelDispatch, TableRows) {
    using A = p::Action;
    struct Case {
        const char* id;
        A action;
        const char* target;
        int mode;
    } cases[] = {
        {"ID_swupdate", A::open, "SoftwareUpdate", -1},
        {"ID_fullbackup", A::open, "ImageBackup", -1},
        {"ID_settingsbackup", A::backup_settings, "BackupScreen", -1},
        {"ID_flash", A::open, "FlashOnline", -1},
        {"ID_restorebackup", A::restore, "", -1},
        {"ID_packetmanagment", A::open_mode, "PluginAction", 4},
        {"ID_extenseionmanagment", A::open_mode, "PluginAction", 3},
        {"ID_ipkuninstall", A::open_mode, "PluginAction", 0},
        {"ID_pluginsdownload", A::open_mode, "PluginAction", 1},
        {"ID_pluginsuninstall", A::open_mode, "PluginAction", 0},
        {"ID_pluginlist", A::open, "PluginBrowser", -1},
        {"ID_runcam", A::open, "OrbitCC", -1},
        {"ID_skin", A::open, "SkinSelection", -1},
        {"ID_lcdskin", A::open, "SkinSelection", -1},
        {"ID_advancdgui", A::setup, "UserInterface", -1},
        {"ID_hddsetup", A::setup, "HardDisk", -1},
        {"ID_buttonsetup", A::setup, "RemoteButton", -1},
        {"ID_keyboard", A::setup, "Keyboard", -1},
        {"ID_networkmountssetup", A::open_plugin_dir, "AutoMountManager", -1},
        {"ID_networkmountssetup1", A::open_plugin_dir, "NetworkBrowser", -1},
        {"ID_swap", A::open, "Swap", -1},
        {"ID_blank", A::nothing, "", -1},
        {"", A::nothing, "", -1},
        {"ID_cam", A::nothing, "", -1},          // a category id means nothing in the detail list
        {"id_swupdate", A::nothing, "", -1},     // exact comparison
    };
    for (const auto& c : cases) {
        const auto d = p::classify(c.id);
        EXPECT_EQ(d.action, c.action) << c.id;
        EXPECT_EQ(d.target, c.target) << c.id;
        EXPECT_EQ(d.mode, c.mode) << c.id;
    }
}

// For a console row the target is a short key and not the row id, and the title is kept apart from
// it. Of these three consoles only the general one sets no_scripts.
TEST(PanelDispatch, ConsolesAndTheirScripts) {
    const auto general = p::classify("ID_networkinfogeneral");
    EXPECT_EQ(general.action, p::Action::console);
    EXPECT_EQ(general.target, "general");
    EXPECT_EQ(general.title, "General Network Info");
    EXPECT_TRUE(general.no_scripts);
    const auto tcp = p::classify("ID_networkinfoTCP");
    EXPECT_EQ(tcp.target, "tcpinfo");
    EXPECT_EQ(tcp.title, "TCP Connections");
    EXPECT_FALSE(tcp.no_scripts);
    const auto speed = p::classify("ID_networkinfospeedtest");
    EXPECT_EQ(speed.target, "speed");
    EXPECT_EQ(speed.title, "Speed Info");  // the row says "Speed Test", the console "Speed Info"
    EXPECT_FALSE(speed.no_scripts);
}

// Only the start of the id decides, so a prefix found further in, as in "xPLG_y" or "ID_PLG_", has
// no effect. Plugin and skin names can therefore contain the other prefix without changing the
// action.
TEST(PanelDispatch, RemovableRowsByPrefix) {
    using A = p::Action;
    EXPECT_EQ(p::classify("PLG_Foo").action, A::choose_plugin);
    EXPECT_EQ(p::classify("SKN_Foo").action, A::choose_skin);
    EXPECT_EQ(p::classify("SKN_xPLG_y").action, A::choose_skin);  // a skin named like a plugin row
    EXPECT_EQ(p::classify("PLG_SKN_").action, A::choose_plugin);
    EXPECT_EQ(p::classify("xPLG_y").action, A::nothing);
    EXPECT_EQ(p::classify("ID_PLG_").action, A::nothing);
    EXPECT_EQ(p::classify("ID_pluginsremove").action, A::expand_plugins);
    EXPECT_EQ(p::classify("ID_removeskins").action, A::expand_skins);
}

TEST(PanelDispatch, EveryDetailRowIdIsKnown) {
    // every id a builder lists acts, except the spacers and headings
    const p::Capabilities all{true, false};
    for (auto category : p::category_ids())
        for (const auto& row : p::category_rows(category, all)) {
            // The table test expects nothing for this id, so without the skip the check below
            // would fail on each spacer.
            if (row.id == "ID_blank") continue;
            EXPECT_NE(p::classify(row.id).action, p::Action::nothing) << row.id;
        }
}

// The flag given to backup_folder picks one of the two paths: true takes the first, false the
// second. backup_file_path puts one slash between folder and name without looking at the folder's
// end.
TEST(PanelSoftware, RestoreTargetAndBackupMessage) {
    const std::string cur = "/media/hdd/backup", old = "/media/hdd/backup_old";
    EXPECT_EQ(p::backup_folder(cur, old, true), cur);
    EXPECT_EQ(p::backup_folder(cur, old, false), old);
    EXPECT_EQ(p::backup_file_path(cur, "enigma2settingsbackup.tar.gz"),
              "/media/hdd/backup/enigma2settingsbackup.tar.gz");
    EXPECT_EQ(p::backup_file_path("/media/hdd/", "x"), "/media/hdd//x");  // joined as given
    EXPECT_EQ(p::backup_message(true), "Backup completed.");
    EXPECT_EQ(p::backup_message(false), "Backup failed.");
}
