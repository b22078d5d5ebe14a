/*
 * Resolves paths in a small imitation of sysfs and compares them with the places the links lead
 * to. The tree of real directories and symbolic links is built under /tmp when the test begins,
 * and its destructor removes it at the end. Inputs and expected paths are joined to the same root,
 * so the random directory name does not matter.
 */
#include "core/sysinfo/canonical.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
namespace si = kiv::sysinfo;

namespace {

struct Tree {
    fs::path root;
    Tree() {
        // mkdtemp writes the final name into the template, so it must be a writable array.
        char tmpl[] = "/tmp/kiv-canonical-XXXXXX";
        root = fs::path(mkdtemp(tmpl));
        // sysfs keeps adapters as links into the device tree and the driver as a relative link
        fs::create_directories(root / "sys/devices/platform/f9800000.ethernet/net/eth0");
        fs::create_directories(root / "sys/bus/platform/drivers/bcmgenet");
        fs::create_directories(root / "sys/class/net");
        fs::create_directory_symlink("../../devices/platform/f9800000.ethernet/net/eth0", root / "sys/class/net/eth0");
        // A relative target counts from the directory that holds the link: three steps up from
        // f9800000.ethernet are platform, devices and sys, and from there it goes down to bus.
        fs::create_directory_symlink("../../../bus/platform/drivers/bcmgenet",
                                     root / "sys/devices/platform/f9800000.ethernet/driver");
        fs::create_directory_symlink("../../../f9800000.ethernet", root / "sys/devices/platform/f9800000.ethernet/net/eth0/device");
        fs::create_directories(root / "sys/class/net/sit0");  // no device link
        fs::create_symlink("gone/away", root / "dangling");
        fs::create_symlink("loop2", root / "loop1");
        fs::create_symlink("loop1", root / "loop2");
    }
    ~Tree() { fs::remove_all(root); }
    std::string at(const char* p) const { return (root / p).string(); }
};

}  // namespace

TEST(CanonicalPath, LinksFollowedMissingPartsKept) {
    Tree t;
    // Three links in turn: eth0 leads into the device tree, device back up to f9800000.ethernet,
    // and driver to bcmgenet.
    EXPECT_EQ(si::canonical_path(t.at("sys/class/net/eth0/device/driver")), t.at("sys/bus/platform/drivers/bcmgenet"));
    EXPECT_EQ(si::canonical_path(t.at("sys/class/net/sit0/device/driver")), t.at("sys/class/net/sit0/device/driver"));
    EXPECT_EQ(si::canonical_path(t.at("sys/class/net/none/device/driver")), t.at("sys/class/net/none/device/driver"));
    EXPECT_EQ(si::canonical_path(t.at("dangling")), t.at("gone/away"));  // a link to nothing leads there
    EXPECT_EQ(si::canonical_path(t.at("loop1/x")), t.at("loop1/x"));     // a loop stops where it was found
    EXPECT_EQ(si::canonical_path(t.at("sys/./class//net/../net/eth0/device/driver/")), t.at("sys/bus/platform/drivers/bcmgenet"));
    EXPECT_EQ(si::last_component(si::canonical_path(t.at("sys/class/net/sit0/device/driver"))), "driver");
    EXPECT_EQ(si::last_component("/a/b"), "b");
    EXPECT_EQ(si::last_component("b"), "b");
    EXPECT_EQ(si::canonical_path("/"), "/");
}
