#include "core/mounts.h"

#include <gtest/gtest.h>

using kiv::mounts::parse;

TEST(MountTable, FieldsWithEscapesDecodedAndShortLinesSkipped) {
    auto table = parse("a /x\\011y t\nonlyone\n b  /z\\134w t o 0 0\n/dev/sdb1 /media/My\\040Disk vfat rw,noatime 0 0");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].mount_point, "/x\ty");
    EXPECT_EQ(table[0].type, "t");
    EXPECT_EQ(table[0].options, "");
    EXPECT_EQ(table[1].mount_point, "/z\\w");
    EXPECT_EQ(table[1].options, "o");
    EXPECT_EQ(table[2].device, "/dev/sdb1");
    EXPECT_EQ(table[2].mount_point, "/media/My Disk");
    EXPECT_EQ(table[2].type, "vfat");
}

TEST(MountTable, BackslashWithoutThreeOctalDigitsStays) {
    EXPECT_EQ(kiv::mounts::decode_escapes("a\\04"), "a\\04");
    EXPECT_EQ(kiv::mounts::decode_escapes("a\\089"), "a\\089");
    EXPECT_EQ(kiv::mounts::decode_escapes("\\040"), " ");
}
