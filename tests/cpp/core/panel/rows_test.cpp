/*
 * Checks the fixed tables behind the panel's lists: the main rows, the rows of each category, and
 * the colour escapes in their texts. The id of a main row opens the category of that name. Two
 * capability flags then decide which conditional rows category_rows includes, while category_table
 * is read without flags. Many checks use positions, so adding or moving a row means changing the
 * numbers here too.
 */
#include "core/panel/rows.h"

#include <gtest/gtest.h>

#include <string>

namespace p = kiv::panel;

TEST(PanelRows, MainList) {
    const auto& rows = p::main_rows();
    // This has to stop the test on a mismatch, because the loop below uses the same index for the
    // eight expected ids.
    ASSERT_EQ(rows.size(), 8u);
    const char* ids[] = {"ID_cam", "ID_software", "ID_devicemanager", "ID_plugins",
                         "ID_osdgui", "ID_keyboard", "ID_network", "ID_scripts"};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, ids[i]);
        EXPECT_TRUE(p::is_category(rows[i].id));
    }
    EXPECT_EQ(rows[0].icon, "chip.png");
    EXPECT_EQ(rows[4].description, "Change video output, skin stuf....");
    // An icon need not follow the row's id: the scripts row uses the picture named after
    // ID_osdgui.
    EXPECT_EQ(rows[7].icon, "ID_osdgui.png");
    EXPECT_EQ(p::category_ids().size(), 8u);
    EXPECT_FALSE(p::is_category("ID_blank"));
    EXPECT_FALSE(p::is_category("id_cam"));
}

TEST(PanelRows, CountsUnderBothCapabilityValues) {
    struct Case {
        const char* id;
        size_t plain, lcd, swap_default;
    } cases[] = {
        {"ID_cam", 7, 7, 7},          {"ID_software", 9, 9, 9}, {"ID_devicemanager", 7, 7, 5},
        {"ID_plugins", 5, 5, 5},      {"ID_osdgui", 9, 10, 9},  {"ID_keyboard", 6, 6, 6},
        {"ID_network", 9, 9, 9},      {"ID_scripts", 1, 1, 1},
    };
    // The first flag adds one row to ID_osdgui (9 to 10) and the second takes two from
    // ID_devicemanager (7 to 5). The other categories keep their size under both.
    for (const auto& c : cases) {
        EXPECT_EQ(p::category_rows(c.id, {}).size(), c.plain) << c.id;
        EXPECT_EQ(p::category_rows(c.id, {true, false}).size(), c.lcd) << c.id;
        EXPECT_EQ(p::category_rows(c.id, {false, true}).size(), c.swap_default) << c.id;
    }
    EXPECT_TRUE(p::category_rows("ID_nothing", {}).empty());
}

TEST(PanelRows, ConditionalRowsStandInPlace) {
    const auto with_lcd = p::category_rows("ID_osdgui", {true, false});
    // The extra row goes in at index 5 and pushes the later ones down by one: ID_corvel from 5 to
    // 6, ID_removeskins from 8 to 9.
    EXPECT_EQ(with_lcd[5].id, "ID_lcdskin");
    EXPECT_EQ(with_lcd[6].id, "ID_corvel");
    EXPECT_EQ(with_lcd[9].id, "ID_removeskins");
    const auto without = p::category_rows("ID_osdgui", {});
    EXPECT_EQ(without[5].id, "ID_corvel");
    EXPECT_EQ(without[8].id, "ID_removeskins");
    const auto swap = p::category_rows("ID_devicemanager", {});
    EXPECT_EQ(swap[5].id, "ID_blank");
    EXPECT_EQ(swap[6].id, "ID_swap");
    EXPECT_EQ(swap[6].icon, "ID_hddInitialization.png");
    const auto no_swap = p::category_rows("ID_devicemanager", {false, true});
    // The swap row and the spacer before it go together, so the list does not end in an empty row.
    EXPECT_EQ(no_swap.back().id, "ID_hddInitialization");
}

TEST(PanelRows, HeadingsSpacersAndTheSoftcamLine) {
    // These rules are checked over every row of all categories, so a new spacer with a different
    // icon or description fails here.
    for (auto category : p::category_ids())
        for (const auto& row : p::category_table(category)) {
            if (row.title == " ") {
                EXPECT_EQ(row.id, "ID_blank");
                EXPECT_EQ(row.icon, "blank.png");
                EXPECT_EQ(row.description, "Nothing here. Press up or down.");
            }
            if (row.title_kind == p::TitleKind::heading && row.id == "ID_blank") EXPECT_EQ(row.icon, "ID_settings.png");
        }
    const auto cam = p::category_table("ID_cam");
    EXPECT_EQ(cam[6].title_kind, p::TitleKind::softcam);
    EXPECT_EQ(cam[6].id, "ID_softcamextrainfo");
    // The description ends in a space on purpose of the table's text; trimming it would fail here.
    EXPECT_EQ(cam[6].description.back(), ' ');
    EXPECT_EQ(cam[0].title, "Run CAM Manger");
    const auto plugins = p::category_table("ID_plugins");
    EXPECT_EQ(plugins[4].title_kind, p::TitleKind::heading);
    EXPECT_EQ(plugins[4].title, "Remove Plugins");
    const auto devices = p::category_table("ID_devicemanager");
    EXPECT_EQ(devices[0].description_kind, p::DescriptionKind::mount_text);
    EXPECT_EQ(devices[1].description, devices[3].description);
    const auto network = p::category_table("ID_network");
    EXPECT_EQ(network[7].title, network[7].description);
    // the detail row "Keyboard Setup" shares its id with its category
    EXPECT_EQ(p::category_table("ID_keyboard")[5].id, "ID_keyboard");
}

TEST(PanelRows, ColourEscapes) {
    for (auto escape : {p::kYellow, p::kBlue, p::kWhite}) {
        // Ten characters: one backslash, written "\\" in the source, then "c" and eight hex
        // digits.
        EXPECT_EQ(escape.size(), 10u);
        EXPECT_EQ(escape.substr(0, 2), "\\c");
    }
    EXPECT_EQ(p::kYellow, "\\c00ffbf00");
    EXPECT_EQ(p::kBlue, "\\c000e6583");
}
