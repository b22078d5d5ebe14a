/*
 * Pins the rows of the context menu and of the smaller popups, by key and by text. A menu is had
 * in two steps: menu_case turns the state of the panes and the selection into a case, and
 * context_menu turns that case into rows, so each step is checked by itself. The helpers keys and
 * texts flatten rows into strings, which makes order, separators and wording comparable at once.
 */
#include "core/filemanager/popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fm = kiv::filemanager;

namespace {

// A separator is a row with an empty key; it becomes "-" here so that it keeps its position in the
// comparison.
std::vector<std::string> keys(const std::vector<fm::PopupRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.emplace_back(r.key.empty() ? "-" : std::string(r.key));
    return out;
}

// Joins all three parts of a row, so the dots or an arrow around a label are checked too. A
// separator comes out as an empty string, unlike in keys.
std::vector<std::string> texts(const std::vector<fm::PopupRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(std::string(r.before) + std::string(r.label) + std::string(r.after));
    return out;
}

}  // namespace

// The five values of a place read, from the cases, as: on a remote's root, this pane in a folder,
// the other pane in a folder, the selected row, on the add-source entry. Row 0 of a folder pane
// has cases of its own, without copy, delete or rename. {false, true, false, 0, true} is
// FirstRowOtherOnDevices although its last value is true, since the folder cases win over
// AddSource there.
TEST(ContextMenu, RowsByWhereTheSelectionStands) {
    using V = std::vector<std::string>;
    struct Case {
        fm::MenuPlace place;
        fm::MenuCase which;
        V rows;
    } cases[] = {
        // a remote's root wins over everything else
        {{true, false, true, 3, false}, fm::MenuCase::RemoteRoot,
         {"edit_source", "remove_source", "refresh", "calculate_folder_size", "settings", "about"}},
        {{false, true, false, 2, false}, fm::MenuCase::InFolderOtherOnDevices,
         {"delete", "rename", "make_new", "open_as_text", "-", "set_permission", "calculate_folder_size", "refresh",
          "properties", "-", "settings", "about"}},
        {{false, true, false, 0, false}, fm::MenuCase::FirstRowOtherOnDevices,
         {"make_new", "calculate_folder_size", "refresh", "properties", "-", "settings", "about"}},
        // the add-source entry in a folder pane with the other pane on the devices: the folder cases first
        {{false, true, false, 0, true}, fm::MenuCase::FirstRowOtherOnDevices,
         {"make_new", "calculate_folder_size", "refresh", "properties", "-", "settings", "about"}},
        {{false, false, true, 4, true}, fm::MenuCase::AddSource, {"refresh", "settings", "about"}},
        {{false, false, false, 4, true}, fm::MenuCase::AddSource, {"refresh", "settings", "about"}},
        {{false, false, true, 1, false}, fm::MenuCase::DeviceList,
         {"refresh", "calculate_folder_size", "settings", "about"}},
        {{false, true, true, 0, false}, fm::MenuCase::FirstRow,
         {"make_new", "calculate_folder_size", "refresh", "-", "settings", "about"}},
        {{false, true, true, 5, false}, fm::MenuCase::Entry,
         {"copy", "move", "delete", "rename", "make_new", "open_as_text", "-", "set_permission",
          "calculate_folder_size", "refresh", "properties", "-", "settings", "about"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fm::menu_case(c.place), c.which);
        EXPECT_EQ(keys(fm::context_menu(c.which)), c.rows);
    }
    // separators count: 6, 12, 7, 3, 4, 6, 14 rows
    std::vector<size_t> counts;
    for (auto which : {fm::MenuCase::RemoteRoot, fm::MenuCase::InFolderOtherOnDevices, fm::MenuCase::FirstRowOtherOnDevices,
                       fm::MenuCase::AddSource, fm::MenuCase::DeviceList, fm::MenuCase::FirstRow, fm::MenuCase::Entry})
        counts.push_back(fm::context_menu(which).size());
    // Entry's 14 rows less copy and move are the 12 of InFolderOtherOnDevices.
    EXPECT_EQ(counts, (std::vector<size_t>{6, 12, 7, 3, 4, 6, 14}));
}

// Rows are addressed by index, and separators take one each: with them at 6 and 11, "Settings" is
// row 12.
TEST(ContextMenu, LabelsAndSeparators) {
    const auto rows = fm::context_menu(fm::MenuCase::Entry);
    EXPECT_EQ(texts(rows), (std::vector<std::string>{"Copy", "Move", "Delete", "Rename", "Make new...", "Open as Text", "",
                                                      "Set Permissions...", "Calculate Size", "Refresh", "Properties", "",
                                                      "Settings", "About"}));
    EXPECT_EQ(rows[4].label, "Make new");   // translated alone, the dots follow
    EXPECT_EQ(texts(fm::context_menu(fm::MenuCase::RemoteRoot))[0], "Edit source");
    EXPECT_EQ(texts(fm::context_menu(fm::MenuCase::RemoteRoot))[1], "Remove source");
}

// Split at its slashes, "/net/gdrive/" gives "", "net", "gdrive" and "", and the third field must
// equal a section's name whole, so "gdrive2" fails. The second field is free, as "/top/gdrive"
// shows, and without sections nothing matches.
TEST(ContextMenu, RemoteRootByTheThirdFieldOfTheEntry) {
    const std::vector<std::string_view> sections = {"Tarne2 Images", "gdrive"};
    EXPECT_TRUE(fm::names_remote_root(true, "/net/gdrive/", sections));
    EXPECT_TRUE(fm::names_remote_root(true, "/top/gdrive", sections));
    EXPECT_FALSE(fm::names_remote_root(false, "/net/gdrive/", sections));  // only from the device list
    EXPECT_FALSE(fm::names_remote_root(true, "/net/gdrive2/", sections));
    EXPECT_FALSE(fm::names_remote_root(true, "gdrive", sections));           // too few fields
    EXPECT_FALSE(fm::names_remote_root(true, "/net/gdrive/", {}));
}

// The source arrow points to the side named and the target arrow away from it: "left" puts the
// first before its label and the second after, "right" swaps them, and "up", which is neither,
// leaves both labels bare.
TEST(Popups, ArchiveRowsPointAtTheirPanes) {
    EXPECT_EQ(keys(fm::archive_popup("left")),
              (std::vector<std::string>{"kompresija_preview_files", "kompresija_extract_to_source_folder",
                                        "kompresija_extract_to_target_folder", "kompresija_extract_to_tmp_folder",
                                        "kompresija_extract_to_root_folder"}));
    EXPECT_EQ(texts(fm::archive_popup("left")),
              (std::vector<std::string>{"Preview content", "<---    Extract to source folder",
                                        "Extract to target folder    --->", "Extract to tmp folder",
                                        "Extract to root folder"}));
    const auto right = texts(fm::archive_popup("right"));
    EXPECT_EQ(right[1], "Extract to source folder    --->");
    EXPECT_EQ(right[2], "<---    Extract to target folder");
    const auto other = texts(fm::archive_popup("up"));
    EXPECT_EQ(other[1], "Extract to source folder");
    EXPECT_EQ(other[2], "Extract to target folder");
}

TEST(Popups, SecondLists) {
    EXPECT_EQ(keys(fm::script_popup()), (std::vector<std::string>{"run_script", "open_as_text"}));
    EXPECT_EQ(texts(fm::script_popup()), (std::vector<std::string>{"Run script", "Open as Text"}));
    EXPECT_EQ(keys(fm::make_new_popup()), (std::vector<std::string>{"make_new_folder", "make_new_file"}));
    EXPECT_EQ(texts(fm::make_new_popup()), (std::vector<std::string>{"New folder", "New file"}));
    // The first four keys are the mode's own digits; of the six labels, the first and the last are
    // checked.
    EXPECT_EQ(keys(fm::permission_popup()), (std::vector<std::string>{"444", "644", "755", "777",
                                                                      "ownership_to_all_users",
                                                                      "ownership_to_root_user"}));
    EXPECT_EQ(texts(fm::permission_popup())[0], "Set 444 Permission (-R)");
    EXPECT_EQ(texts(fm::permission_popup())[5], "Set Ownership to root user (-R)");
}
