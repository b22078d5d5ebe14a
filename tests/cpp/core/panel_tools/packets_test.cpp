/*
 * Checks how lines of the form "name=package" become list rows and how a package field becomes an
 * install command. parse builds the rows, is_separator and is_blank tell apart those that are only
 * layout, and package_words stands before install_line, refusing fields that are not plain package
 * names.
 */
#include "core/panel_tools/packets.h"

#include <gtest/gtest.h>

using namespace kiv::panel_tools::packets;

TEST(PacketList, Rows) {
    // The split is at the first "=", so "Two=a=b" gives the package "a=b". Its line end is trimmed
    // away, and the last line needs none.
    auto rows = parse("Name = pkg-a \n-----\n\nNo equals\nTwo=a=b\r\nLast=x");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].name, "Name ");  // the blank before "=" stays
    EXPECT_EQ(rows[0].package, "pkg-a");
    EXPECT_EQ(rows[1].name, "-----\n");
    EXPECT_EQ(rows[1].package, "");
    EXPECT_EQ(rows[2].name, "\n");
    EXPECT_EQ(rows[3].name, "No equals\n");  // the whole line, its end included
    EXPECT_EQ(rows[3].package, "");
    EXPECT_EQ(rows[4].package, "a=b");
    EXPECT_EQ(rows[5].name, "Last");
    EXPECT_EQ(rows[5].package, "x");
    EXPECT_TRUE(parse("").empty());
}

TEST(PacketList, RowKinds) {
    EXPECT_TRUE(is_separator("---"));
    EXPECT_FALSE(is_separator(" -"));
    EXPECT_TRUE(is_blank(" \n"));
    EXPECT_TRUE(is_blank(""));
    EXPECT_FALSE(is_blank(" x "));
}

// One bad word refuses the whole field. A leading "-" is refused because opkg would read it as an
// option.
TEST(PacketList, PackageWords) {
    struct Case {
        const char* field;
        bool valid;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"enigma2-plugin-extensions-x", true, {"enigma2-plugin-extensions-x"}},
        {"a  b\tc", true, {"a", "b", "c"}},
        {"libc++1 python3.11_x", true, {"libc++1", "python3.11_x"}},
        {"", true, {}},
        {"foo; rm -rf /", false, {}},
        {"-force-depends x", false, {}},
        {"$(reboot)", false, {}},
        {"a|b", false, {}},
        {"x'y", false, {}},
        {"_x", false, {}},
    };
    for (const auto& c : cases) {
        auto w = package_words(c.field);
        EXPECT_EQ(w.has_value(), c.valid) << c.field;
        if (w) EXPECT_EQ(*w, c.words) << c.field;
    }
    EXPECT_EQ(install_line({"a", "b+c"}), "opkg update && opkg install 'a' 'b+c'");
    EXPECT_EQ(install_line({}), "opkg update && opkg install ");
}
