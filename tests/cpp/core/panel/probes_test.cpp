/*
 * Checks how the panel reads two system texts: the content that names the running softcam, and the
 * partition table that shows whether a whole disk is present. Both are passed in as strings, so
 * the tests need no device. The softcam check builds on splitting into lines that keep their ends,
 * and the disk check applies a rule for one line to a whole table.
 */
#include "core/panel/probes.h"

#include <gtest/gtest.h>

namespace p = kiv::panel;

TEST(PanelSoftcam, LastLineDecides) {
    struct Case {
        const char* content;
        bool any;
        const char* line;
        const char* family;
    } cases[] = {
        {"", false, "", ""},
        {"oscam", true, "oscam", "oscam"},
        {"no", true, "no", "unkown"},
        {"no\n", true, "no\n", "unkown"},                // the line end stays in the line
        {"CCcam 2.3.0", true, "CCcam 2.3.0", "cccam"},   // the name keeps its case
        {"ncam", true, "ncam", "unkown"},
        {"oscam\ncccam", true, "cccam", "cccam"},
        {"OSCam_11.700\n", true, "OSCam_11.700\n", "oscam"},
        {"my_oscam", true, "my_oscam", "unkown"},
        {"oscam\r\n", true, "oscam\n", "oscam"},         // text mode turns "\r\n" into "\n"
        {"cccam\rno", true, "no", "unkown"},             // and a lone "\r" ends a line too
        {"\n", true, "\n", "unkown"},
        {"osca", true, "osca", "unkown"},
    };
    for (const auto& c : cases) {
        // The family follows from the start of the last line, compared without case:
        // "OSCam_11.700" is oscam, but "my_oscam" is not.
        const auto found = p::running_softcam(c.content);
        ASSERT_EQ(found.has_value(), c.any) << c.content;
        // Empty content has no last line and so no result to look into; the assertion above has
        // already compared this with `any`.
        if (!found) continue;
        EXPECT_EQ(found->line, c.line) << c.content;
        EXPECT_EQ(p::family_name(found->family), c.family) << c.content;
    }
}

TEST(PanelSoftcam, TextLinesKeepTheirEnds) {
    EXPECT_EQ(p::text_lines("a\nb"), (std::vector<std::string>{"a\n", "b"}));
    // An empty line is kept as "\n", so joining the lines gives the text back with its line ends
    // made uniform.
    EXPECT_EQ(p::text_lines("a\r\n\r\nb\n"), (std::vector<std::string>{"a\n", "\n", "b\n"}));
    EXPECT_TRUE(p::text_lines("").empty());
}

TEST(PanelDevices, WholeDiskLines) {
    struct Case {
        const char* line;
        bool disk;
    } cases[] = {
        {"   8        0  976762584 sda", true},
        {"   8        1  976760832 sda1", false},
        {"   3        0   1000 hdb", true},
        {"   8       16  1000 sdaa", false},
        {" 179        0    7634944 mmcblk0", false},
        {"  31        3       4096 mtdblock3", false},
        {"major minor  #blocks  name", false},
        {"", false},
        {"\t8\t0\t100\tsdb\t", true},
        {"8 0 sda", false},             // three fields
        {"8 0 100 sda extra", false},   // five
        {"8 0 100 Sda", false},
        {"8 0 100 xda", false},
    };
    // A whole disk has exactly four fields, split at spaces or tabs, and a name of "sd" or "hd"
    // with one lower-case letter after it. A digit marks a partition, so "sda1" fails, and "sdaa"
    // fails for its second letter.
    for (const auto& c : cases) EXPECT_EQ(p::is_whole_disk(c.line), c.disk) << c.line;
}

TEST(PanelDevices, Tables) {
    // The heading also has four fields, so it is the word "name" in the last one that keeps it
    // from counting as a disk.
    const char* header = "major minor  #blocks  name\n\n";
    EXPECT_TRUE(p::has_whole_disk(std::string(header) + "   8        0  976762584 sda\n   8        1  976760832 sda1\n"));
    EXPECT_FALSE(p::has_whole_disk(std::string(header) + " 179        0    7634944 mmcblk0\n 179        1      65536 mmcblk0p1\n"));
    // A partition alone does not stand in for its disk.
    EXPECT_FALSE(p::has_whole_disk(std::string(header) + "   8        1  976760832 sda1\n"));
    EXPECT_FALSE(p::has_whole_disk(""));
    EXPECT_TRUE(p::has_whole_disk("   8 16 100 sdb"));  // the last line without its end
}
