#include "core/filemanager/maintenance.h"

#include <gtest/gtest.h>

#include <string>

namespace fm = kiv::filemanager;
using kiv::ini::replace_sections;

TEST(PluginVersion, MiddlePieceOfOpkgAnswer) {
    struct Case {
        const char* out;
        const char* version;
    } cases[] = {
        {"enigma2-plugin-systemplugins-filemanager-kiv - 2.3.1 - \n", "2.3.1"},
        {"enigma2-plugin-systemplugins-filemanager-kiv - 2.3.1\n", "2.3.1"},
        {"pkg -  1.0  - extra - more", "1.0"},
        {"", "n/a"},
        {"Unknown package 'x'.\n", "n/a"},
        {"pkg -    \n", "n/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(fm::plugin_version(c.out), c.version) << c.out;
}

TEST(PluginVersion, ListsPackageByLine) {
    const std::string pkg = "enigma2-plugin-extensions-filemanagerkiv";
    EXPECT_TRUE(fm::lists_package("a - 1 - 2\n" + pkg + " - 1.0 - 1.1\n", pkg));
    EXPECT_TRUE(fm::lists_package(pkg + " - 1.0 - 1.1", pkg));
    EXPECT_FALSE(fm::lists_package("enigma2-plugin-extensions-other - 1 - 2\n", pkg));
    EXPECT_FALSE(fm::lists_package("", pkg));
}

namespace {
const char* kImages =
    "[Tarne2 Images]\n"
    "type = http\n"
    "host = https://srv:443/OU/images/7.0/\n"
    "port = 443\n"
    "rw = no\n"
    "path = /OU/images/6.5/\n"
    "user = \n"
    "pass = \n"
    "url = https://srv:443/OU/images/7.0/\n"
    "vendor = other\n"
    "protocol = Web server directory (HTTPS)\n"
    "\n";
const char* kPlugins =
    "[Tarne2 Plugins]\n"
    "type = http\n"
    "host = https://srv:443/OU/images/Plugins/\n"
    "port = 443\n"
    "rw = no\n"
    "path = /OU/images/Plugins/\n"
    "user = \n"
    "pass = \n"
    "url = https://srv:443/OU/images/Plugins/\n"
    "vendor = other\n"
    "protocol = Web server directory (HTTPS)\n"
    "\n";
}  // namespace

TEST(ImageRemotes, NewFileHasTheTwoRemotesAndOneBlank) {
    auto secs = fm::image_server_sections("srv", "7.0");
    EXPECT_EQ(replace_sections("", secs), std::string(kImages) + kPlugins + " ");
    // Rewriting gives the same file.
    std::string once = replace_sections("", secs);
    EXPECT_EQ(replace_sections(once, secs), once);
}

TEST(ImageRemotes, OtherRemotesStayAndOldImageRemotesAreReplacedInPlace) {
    auto secs = fm::image_server_sections("srv", "7.0");
    const std::string mine = "[mine]\ntype = sftp\nhost = box.example\npass = s3cr%t\n\n";
    const std::string old =
        mine + "[Tarne2 Images]\ntype = http\nurl = https://old/\n\n[gdrive]\ntype = drive\n\n"
               "[Tarne2 Images]\nurl = dup\n\n";
    std::string out = replace_sections(old, secs);
    EXPECT_EQ(out, mine + kImages + "[gdrive]\ntype = drive\n\n" + kPlugins);
    EXPECT_EQ(replace_sections(out, secs), out);
    // A file without a final line feed gets one before the appended remotes.
    EXPECT_EQ(replace_sections("[a]\nx = 1", secs), std::string("[a]\nx = 1\n\n") + kImages + kPlugins);
}


TEST(ImageRemotes, EncryptedConfigurationIsRecognised) {
    EXPECT_TRUE(fm::is_encrypted_rclone_config("# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\nXYZ\n"));
    EXPECT_FALSE(fm::is_encrypted_rclone_config("[gdrive]\ntype = drive\n"));
    EXPECT_FALSE(fm::is_encrypted_rclone_config(""));
    EXPECT_FALSE(fm::is_encrypted_rclone_config("[a]\nx = RCLONE_ENCRYPT_V0:\n"));
}
