/*
 * Checks the removal of skins and plugins from a panel: the row ids and texts shown, which names
 * are refused, which folders are offered, and the deletion itself. The text tests use literals,
 * while the folder tests work on real files below a temporary folder. Deletion first checks the
 * target by name and kind, then removes its tree without following links or entering listed mount
 * points, and reports failures and kept mounts instead of throwing.
 */
#include "core/panel/removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace p = kiv::panel;
namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary `base` with an empty `place` inside. Files that must survive a
// removal are put in `base` beside `place`, so a removal that strays outside shows up there.
class PanelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/kiv-panel-XXXXXX";
        base = mkdtemp(tmpl);
        // The slash at the end matters: names are appended directly, as in place + "Foo".
        place = base + "/place/";
        fs::create_directories(place);
    }
    void TearDown() override {
        std::error_code ec;
        // Deleting needs owner rights on `base`, so they are added back first. Both calls report
        // through `ec`, because an exception here would hide the result of the test.
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base, ec);
    }
    void file(const std::string& path, const std::string& text = "x") {
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the next step looks at it.
        std::ofstream(path) << text;
    }
    std::string base, place;
};

}  // namespace

TEST(PanelRemoval, IdsAndTexts) {
    EXPECT_EQ(p::row_id(p::Kind::skin, "MySkin"), "SKN_MySkin");
    EXPECT_EQ(p::row_id(p::Kind::plugin, "Foo"), "PLG_Foo");
    EXPECT_EQ(p::removable_kind("SKN_a"), p::Kind::skin);
    EXPECT_EQ(p::removable_kind("PLG_a"), p::Kind::plugin);
    // The prefix counts only at the very start of the id.
    EXPECT_FALSE(p::removable_kind("xPLG_a"));
    EXPECT_FALSE(p::removable_kind("ID_swap"));
    EXPECT_EQ(p::uninstall_description("Foo"), "Press OK to uninstall Foo.");
    EXPECT_EQ(p::question_text(p::Kind::plugin, "Foo"), "Are you sure you want permanently remove Foo plugin?");
    EXPECT_EQ(p::question_text(p::Kind::skin, "Bar"), "Are you sure you want permanently remove Bar skin?");
    EXPECT_EQ(p::question_title(p::Kind::plugin), "Remove Plugin?");
    EXPECT_EQ(p::question_title(p::Kind::skin), "Remove skin?");
    EXPECT_EQ(p::removed_text(p::Kind::skin), "Skin has been removed!");
    EXPECT_EQ(p::removed_text(p::Kind::plugin), "Plugin has been removed!");
}

TEST(PanelRemoval, ProtectedNames) {
    struct Case {
        p::Kind kind;
        const char* name;
        bool refused;
    } cases[] = {
        {p::Kind::skin, "Corvel", true},          {p::Kind::skin, "corvel", false},
        {p::Kind::skin, "tManager", false},       {p::Kind::plugin, "tManager", true},
        {p::Kind::plugin, "CorvelConfig", true},  {p::Kind::plugin, "tmanager", false},
        {p::Kind::plugin, "Corvel", false},
    };
    // Each kind has its own list and the case must match: "Corvel" is refused as a skin but not as
    // a plugin, and "tManager" the other way round.
    for (const auto& c : cases) EXPECT_EQ(p::is_protected(c.kind, c.name), c.refused) << c.name;
    EXPECT_EQ(p::refusal_text(p::Kind::plugin, "tManager"), "Sorry but you can not remove tManager. Choose another one.");
    EXPECT_EQ(p::refusal_text(p::Kind::skin, "Corvel"),
              "Sorry but you can not remove Corvel, because Corvel is default skin. Choose another one.");
}

TEST(PanelRemoval, TheSkinInUse) {
    EXPECT_EQ(p::skin_in_use("MySkin/skin.xml"), "MySkin");
    EXPECT_EQ(p::skin_in_use("My Skin/sub/skin.xml"), "My Skin");
    // The skin is the part before the first slash; without a slash no folder is named, so the
    // result is empty.
    EXPECT_EQ(p::skin_in_use("skin.xml"), "");
    EXPECT_EQ(p::skin_in_use(""), "");
    EXPECT_TRUE(p::is_protected(p::Kind::skin, "MySkin", "MySkin"));
    EXPECT_TRUE(p::is_protected(p::Kind::skin, "Corvel", "MySkin"));
    EXPECT_FALSE(p::is_protected(p::Kind::skin, "Other", "MySkin"));
    // An empty result of skin_in_use must not match an empty name, or "no skin in use" would count
    // as a skin to protect.
    EXPECT_FALSE(p::is_protected(p::Kind::skin, "", ""));
    // The skin in use protects skins only; a plugin of the same name can still be removed.
    EXPECT_FALSE(p::is_protected(p::Kind::plugin, "MySkin", "MySkin"));
    EXPECT_EQ(p::refusal_text(p::Kind::skin, "MySkin"),
              "Sorry but you can not remove MySkin, because MySkin is default skin. Choose another one.");
}

TEST_F(PanelFolder, OfferedFoldersByTheirMarkerFile) {
    file(place + "Corvel/skin.xml");
    file(place + "MySkin/skin.xml");
    fs::create_directories(place + "fonts");
    file(place + "notes.txt");
    file(place + "skin.xml");  // the folder itself holds one: "." must not become a row
    auto skins = p::removable_names(place, p::Kind::skin);
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(skins.begin(), skins.end());
    EXPECT_EQ(skins, (std::vector<std::string>{"Corvel", "MySkin"}));

    file(place + "A/plugin.so");
    file(place + "B/plugin.pyc");
    file(place + "C/__init__.py");
    file(place + "D/plugin.py");
    file(place + "plugin.py");
    auto plugins = p::removable_names(place, p::Kind::plugin);
    std::sort(plugins.begin(), plugins.end());
    // A plugin.so, plugin.pyc or plugin.py marks a plugin; "C" holds only __init__.py and is left
    // out. The loose plugin.py gives no row, as only subfolders count.
    EXPECT_EQ(plugins, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_THROW(p::removable_names(place + "missing", p::Kind::skin), std::system_error);
}

TEST_F(PanelFolder, TargetChecks) {
    fs::create_directories(place + "Real");
    file(place + "plain");
    // The link leads to a real folder, so a check that follows links would take it for a good
    // target.
    fs::create_directory_symlink(base, place + "Link");
    using T = p::TargetProblem;
    struct Case {
        const char* name;
        T problem;
    } cases[] = {
        {"Real", T::none},   {"plain", T::not_a_folder}, {"Link", T::symbolic_link}, {"gone", T::missing},
        {"", T::bad_name},   {".", T::bad_name},         {"..", T::bad_name},        {"Real/..", T::bad_name},
        {"../place", T::bad_name},
    };
    // A name must be a single path component. "Real/.." shows why: it starts with an existing
    // folder yet leads back to the place itself.
    for (const auto& c : cases) EXPECT_EQ(p::check_target(place, c.name), c.problem) << c.name;
}

TEST_F(PanelFolder, RemovesTheTreeLinksAsLinks) {
    const std::string outside = base + "/outside/";
    file(outside + "keep.txt");
    file(place + "Foo/plugin.py");
    file(place + "Foo/deep/er/file");
    // One link to a folder and one to a file, at different depths: deleting the tree must unlink
    // both and leave what they point to.
    fs::create_directory_symlink(outside, place + "Foo/to_outside");
    fs::create_symlink(outside + "keep.txt", place + "Foo/deep/file_link");
    file(place + "Other/plugin.py");
    const auto report = p::remove_folder(place, "Foo");
    EXPECT_TRUE(report.complete());
    EXPECT_FALSE(fs::exists(place + "Foo"));
    EXPECT_TRUE(fs::exists(outside + "keep.txt"));
    EXPECT_TRUE(fs::exists(place + "Other/plugin.py"));
}

TEST_F(PanelFolder, RefusesALinkInTheFolder) {
    file(base + "/real/plugin.py");
    fs::create_directory_symlink(base + "/real", place + "Foo");
    const auto report = p::remove_folder(place, "Foo");
    // A link as the target itself is refused and kept, unlike links inside a removed tree, which
    // are deleted.
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find("symbolic link"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(place + "Foo"));
    EXPECT_TRUE(fs::exists(base + "/real/plugin.py"));
}

TEST_F(PanelFolder, RefusesWhatIsNoFolderOfThePlace) {
    file(place + "plain");
    fs::create_directories(base + "/sibling");
    // An empty name or "." would mean the place itself and ".." its parent, so accepting one of
    // them would delete far more than one folder. Each refusal is reported as exactly one failure.
    for (const char* name : {"plain", "..", ".", "", "../sibling", "gone"}) {
        const auto report = p::remove_folder(place, name);
        EXPECT_EQ(report.failures.size(), 1u) << name;
    }
    EXPECT_TRUE(fs::exists(place + "plain"));
    EXPECT_TRUE(fs::exists(base + "/sibling"));
}

TEST_F(PanelFolder, ListedMountPointsStayInPlace) {
    file(place + "Foo/plugin.py");
    file(place + "Foo/media/disk/precious");
    file(place + "Foo/cache/x");
    // Mount points are given as full paths without a slash at the end. Nothing is really mounted
    // here: the set alone keeps the folder.
    const std::set<std::string> mounts{place + "Foo/media/disk"};
    const auto report = p::remove_folder(place, "Foo", mounts);
    EXPECT_EQ(report.kept_mounts, (std::vector<std::string>{place + "Foo/media/disk"}));
    // A kept mount point is listed separately and is not a failure. The folders above it stay as
    // well, since they still hold it, while the rest of Foo is deleted.
    EXPECT_TRUE(report.failures.empty());
    EXPECT_TRUE(fs::exists(place + "Foo/media/disk/precious"));
    EXPECT_FALSE(fs::exists(place + "Foo/cache"));
    EXPECT_FALSE(fs::exists(place + "Foo/plugin.py"));
}
