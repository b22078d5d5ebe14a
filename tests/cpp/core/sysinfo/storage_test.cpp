#include "core/sysinfo/storage.h"

#include <gtest/gtest.h>

namespace si = kiv::sysinfo;

namespace {
const char* kFilesystems = "nodev\tsysfs\nnodev\ttmpfs\nnodev\tproc\n\text4\n\tvfat\n\texfat\nnodev\tnfs\n\tsquashfs\n";
}

TEST(Partitions, BlockFileSystemsOnlyInTableOrder) {
    const auto types = si::block_filesystems(kFilesystems);
    EXPECT_EQ(types, (si::FileSystems{"ext4", "vfat", "exfat", "squashfs"}));
    const char* table =
        "/dev/root / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sdb1 /media/usb vfat rw 0 0\n"
        "/dev/sda1 /media/hdd ext4 rw 0 0\n"
        "/dev/mmcblk1p1 /media/mmc exfat rw 0 0\n"
        "server:/x /media/net nfs rw 0 0\n"
        "/dev/sdc1 /media/My\\040Disk vfat rw 0 0\n";
    const auto parts = si::block_partitions(table, types);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].device, "/dev/root");
    EXPECT_EQ(parts[1].mount_point, "/media/usb");
    EXPECT_EQ(parts[2].mount_point, "/media/hdd");
    EXPECT_EQ(parts[3].device, "/dev/mmcblk1p1");
    EXPECT_EQ(parts[4].mount_point, "/media/My Disk");
    // without the kernel's list: the partitions of devices under /dev, the same ones here
    const auto by_device = si::block_partitions(table);
    ASSERT_EQ(by_device.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(by_device[i].mount_point, parts[i].mount_point);
}

TEST(Partitions, FlashAndExternalDisks) {
    struct Case {
        std::vector<si::DeviceAndMount> parts;
        const char* root;
        std::vector<size_t> external;
    } cases[] = {
        {{}, "/", {}},
        {{{"/dev/root", "/"}, {"/dev/sdb1", "/media/usb"}, {"/dev/sda1", "/media/hdd"}}, "/dev/root", {1, 2}},
        {{{"/dev/sdb1", "/media/usb"}}, "/", {0}},  // no partition at "/"
        {{{"/dev/root", "/"}, {"/dev/mmcblk1p1", "/media/mmc"}}, "/dev/root", {}},
        {{{"/dev/root", "/"}, {"/dev/hdx", "/media/a"}, {"ushdrive", "/media/b"}}, "/dev/root", {1, 2}},
        // a second partition at "/" is no flash; it counts as a disk by its name
        {{{"/dev/root", "/"}, {"/dev/sda2", "/"}, {"/dev/loop0", "/"}}, "/dev/root", {1}},
        // the first at "/" is never a disk, even with "sd" in its name
        {{{"/dev/sda1", "/"}, {"/dev/sdb1", "/media/usb"}}, "/dev/sda1", {1}},
        // the comparison runs with the flash found so far
        {{{"/dev/root", "/"}, {"/dev/sdz", "/dev/root"}}, "/dev/sdz", {}},
    };
    for (const auto& c : cases) {
        const auto split = si::split_partitions(c.parts);
        EXPECT_EQ(split.root_device, c.root);
        EXPECT_EQ(split.external, c.external);
    }
}

TEST(TunerType, WholeCodeOnly) {
    EXPECT_STREQ(si::box_proc_type_name("00"), "OTT Model");
    EXPECT_STREQ(si::box_proc_type_name("11"), "Twin Tuner");
    EXPECT_STREQ(si::box_proc_type_name("22"), "Hybrid Tuner");
    for (const char* code : {"", "1", "111", " 11", "13", "unknown"}) EXPECT_EQ(si::box_proc_type_name(code), nullptr) << code;
}
