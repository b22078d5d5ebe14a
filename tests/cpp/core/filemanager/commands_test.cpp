/*
 * Pins the exact shell text built for permission changes and for `du` size queries, and the
 * display text made from what `du` prints. The lines are compared as strings and nothing is run
 * here, so any change in quoting or spacing fails a test.
 */
#include "core/filemanager/commands.h"

#include <gtest/gtest.h>

namespace fm = kiv::filemanager;

TEST(Commands, PermissionLinesQuoteThePath) {
    const char* p = "/media/hdd/My Files";
    EXPECT_EQ(fm::permission_line("444", p), "chmod -R 444 '/media/hdd/My Files'");
    EXPECT_EQ(fm::permission_line("777", p), "chmod -R 777 '/media/hdd/My Files'");
    EXPECT_EQ(fm::permission_line("ownership_to_all_users", p),
              "chown -R nobody:nogroup '/media/hdd/My Files' ; chmod -R 777 '/media/hdd/My Files'");
    EXPECT_EQ(fm::permission_line("ownership_to_root_user", p),
              "chown -R root:root '/media/hdd/My Files' ; chmod -R 777 '/media/hdd/My Files'");
    EXPECT_EQ(fm::permission_line("set_permission", p), std::nullopt);
    // a quote inside the name cannot end the quoting
    EXPECT_EQ(fm::permission_line("644", "/m/it's; rm -rf $(x)"), "chmod -R 644 '/m/it'\\''s; rm -rf $(x)'");
}

TEST(Commands, SizeLineAndSizeText) {
    EXPECT_EQ(fm::size_line("/media/hdd/a b/"), "du -sh '/media/hdd/a b/'");
    EXPECT_EQ(fm::size_line("/m/x'y"), "du -sh '/m/x'\\''y'");
    // K, M, G and T are spelled out, so "4.0K" becomes "4.0 KB", while "3.1P" and a bare "512"
    // come back unchanged. Leading blanks are skipped, and empty output gives empty text.
    struct Case {
        const char* out;
        const char* text;
    } cases[] = {
        {"4.0K\t/media/hdd/x\n", "4.0 KB"}, {"12M\t/x\n", "12 MB"}, {"1.5G\t/x\n", "1.5 GB"},
        {"2T\t/x\n", "2 TB"},               {"3.1P\t/x\n", "3.1P"},  {"512\t/x\n", "512"},
        {"  7K   /x", "7 KB"},              {"", ""},                {"\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::size_text(c.out), c.text) << c.out;
}
