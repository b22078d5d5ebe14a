/*
 * Checks the logic of a swap file manager on text alone: mount and swap tables go in as strings,
 * and places, sizes and shell lines come out, so nothing is mounted or formatted. offered_places
 * gives the folders that may hold the file, active_areas and find_swap_file find the one in use,
 * and take_over turns both into starting values. A save is judged by decide_save and
 * space_suffices, put into words by enable_line or disable_line, and its result is named by
 * outcome. Sizes are in kB, so 131072 is 128 MB.
 */
#include "core/panel_tools/swap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kiv::panel_tools::swap;

namespace {

// Keeps the paths in the order they were offered, so one comparison covers content, order and
// duplicates.
std::vector<std::string> values(const std::vector<Place>& places) {
    std::vector<std::string> out;
    for (const auto& p : places) out.push_back(p.value);
    return out;
}

// The heading of the kernel's swap table, which active_areas must not take for an area.
const char* kHeader = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";

}  // namespace

// The mount point has to equal a known folder as a whole, and the value offered gets a trailing
// slash. The order follows the mount table, not a fixed ranking of the folders.
TEST(SwapPlaces, OnlyExactMountPointsEachOnceInTableOrder) {
    struct Case {
        const char* mounts;
        std::vector<std::string> want;
    };
    // Escapes in the table are octal. \062 is the digit 2, so that line names /media/usb2 and is
    // offered; \040 is a blank, so the other one names "/media/usb 2" and matches nothing.
    const std::vector<Case> cases = {
        // a stick on usb1 does not offer the empty /media/usb folder of the flash
        {"/dev/sdb1 /media/usb1 vfat rw 0 0\n", {"/media/usb1/"}},
        {"/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n", {"/media/hdd/", "/media/usb/"}},
        {"/dev/sdb1 /media/usb vfat rw 0 0\n/dev/sda1 /media/hdd ext4 rw 0 0\n", {"/media/usb/", "/media/hdd/"}},
        // twice mounted, once offered
        {"/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sda1 /media/hdd ext4 rw 0 0\n", {"/media/hdd/"}},
        // substrings elsewhere in the line offer nothing
        {"/dev/sdc1 /media/hdd2 ext4 rw 0 0\n/dev/hdd /mnt/x ext4 rw 0 0\ncf /media/cfx vfat rw 0 0\n", {}},
        {"/dev/mmcblk1p1 /media/mmc1 ext4 rw 0 0\n/dev/sdd1 /media/cf vfat rw 0 0\n", {"/media/mmc1/", "/media/cf/"}},
        // a mount point written with an escape is decoded first
        {"/dev/sdb1 /media/usb\\0402 vfat rw 0 0\n/dev/sdc1 /media/usb\\062 vfat rw 0 0\n", {"/media/usb2/"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(values(offered_places(c.mounts)), c.want) << c.mounts;
    const auto places = offered_places("/dev/sda1 /media/hdd ext4 rw 0 0\n");
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].label, "HDD");
}

// The mount point is a known folder in each case, so source and file system type decide. A source
// under /dev is not enough: fuse.ntfs on /dev/sdb1 is refused, while fuseblk on the same device is
// offered.
TEST(SwapPlaces, OnlyLocalBlockDevices) {
    // a share whose server has gone would freeze the free-space check; gigabytes would go over it
    struct Case {
        const char* mounts;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"//nas/share /media/hdd cifs rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n", {"/media/usb/"}},
        {"nas:/export /media/hdd nfs4 rw 0 0\n", {}},
        {"nas:/export /media/hdd nfs rw 0 0\n", {}},
        {"gdrive: /media/hdd fuse.rclone rw 0 0\n", {}},
        {"user@host:/ /media/usb fuse.sshfs rw 0 0\n", {}},
        {"/dev/sdb1 /media/usb fuse.ntfs rw 0 0\n", {}},
        {"/dev/sdb1 /media/usb fuseblk rw 0 0\n", {"/media/usb/"}},  // ntfs-3g on a local stick
        {"tmpfs /media/hdd tmpfs rw 0 0\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(values(offered_places(c.mounts)), c.want) << c.mounts;
}

// The path in the marker is tried first, even if it lies outside the offered places; after that
// the first file directly inside an offered place is taken. Both ways need the type "file", so a
// partition is not picked up even when the marker names it. The marker is written with a line
// break at its end, which must not spoil the comparison.
TEST(SwapAreas, TheManagersFileAmongAllLines) {
    const auto places = offered_places("/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n");
    // The columns are parted by runs of blanks and tabs, here both in one line, so the parser
    // cannot count on a single separator.
    const std::string zram = "/dev/zram0                              partition\t\t262140\t\t0\t\t100\n";
    struct Case {
        const char* name;
        std::string swaps;
        std::string marker;
        std::optional<std::string> want;  // the path found
    };
    const std::vector<Case> cases = {
        {"a compressed-RAM device listed first", std::string(kHeader) + zram + "/media/hdd/swapfile file 131068 0 -2\n",
         "", "/media/hdd/swapfile"},
        {"only the device", std::string(kHeader) + zram, "", std::nullopt},
        {"a partition is not ours", std::string(kHeader) + "/dev/sda2 partition 1048572 0 -2\n", "", std::nullopt},
        {"a file in the RAM-backed /dev", std::string(kHeader) + "/dev/swapfile file 8188 0 -2\n", "", std::nullopt},
        {"a file deeper in a place", std::string(kHeader) + "/media/hdd/x/swapfile file 8188 0 -2\n", "", std::nullopt},
        {"the marker's file before the first one in a place",
         std::string(kHeader) + "/media/hdd/swapfile file 8188 0 -2\n/media/usb/swapfile file 16380 0 -3\n",
         "/media/usb/swapfile\n", "/media/usb/swapfile"},
        {"the marker's file outside the places",
         std::string(kHeader) + "/media/mmc9/swapfile file 8188 0 -2\n", "/media/mmc9/swapfile\n", "/media/mmc9/swapfile"},
        {"a marker naming a partition", std::string(kHeader) + "/dev/sda2 partition 8188 0 -2\n", "/dev/sda2\n",
         std::nullopt},
        {"an escaped blank", std::string(kHeader) + "/media/usb/old\\040swapfile file 8188 0 -2\n", "",
         "/media/usb/old swapfile"},
        {"a line that cannot be read is passed over",
         std::string(kHeader) + "/media/hdd/swapfile file big 0 -2\n/media/usb/swapfile file 8188 0 -3\n", "",
         "/media/usb/swapfile"},
        {"no table", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = find_swap_file(active_areas(c.swaps), c.marker, places);
        // Only the path is compared, and an empty optional stands for no file found.
        EXPECT_EQ(got ? std::optional<std::string>(got->path) : std::nullopt, c.want) << c.name;
    }
    const auto a = find_swap_file(active_areas(std::string(kHeader) + zram + "/media/hdd/swapfile file 131068 0 -2\n"),
                                  "", places);
    ASSERT_TRUE(a);
    // The folder keeps its trailing slash, so it can be compared directly with the value of an
    // offered place.
    EXPECT_EQ(a->folder, "/media/hdd/");
    EXPECT_EQ(a->size_kb, 131068);
    // Two lines give one area: the heading is dropped, while the device counts although
    // find_swap_file passes over it. listed, below, sees such devices too.
    EXPECT_EQ(active_areas(std::string(kHeader) + zram).size(), 1u);
    EXPECT_TRUE(listed(active_areas(std::string(kHeader) + zram), "/dev/zram0"));
    EXPECT_FALSE(listed(active_areas(std::string(kHeader) + zram), "/media/hdd/swapfile"));
}

// The kernel reports an area without its header page, here 4 kB, so 131068 has to lead back to
// 131072. The nearest size wins and a tie goes to the smaller: 12288 lies halfway between 8192 and
// 16384 and gives 8192, one more gives 16384. Values beyond either end take the first or the last
// size, so 0 gives 8192.
TEST(SwapSizes, Nearest) {
    struct Case {
        long long actual, want;
    };
    const std::vector<Case> cases = {
        {131068, 131072},    {12288, 8192},       {12289, 16384},        {0, 8192},
        {1048572, 1048576},  {2097152, 2097152},  {17825792, 2097152},   // exactly halfway: the smaller
        {17825793, 33554432}, {40000000, 33554432},
    };
    for (const auto& c : cases) EXPECT_EQ(nearest_size(c.actual), c.want) << c.actual;
    // The choices end with 2048 MB, while nearest_size also knows 32 GB. A size it returns is
    // therefore not always one of the choices.
    ASSERT_EQ(size_choices().size(), 9u);
    EXPECT_EQ(size_choices().front().kb, 8192);
    EXPECT_STREQ(size_choices().back().label, "2048 MB");
}

// An active area decides the size, rounded to the nominal one, and also the place if its folder is
// among those offered; otherwise the previous place stays. With no active area the previous values
// stay, except that a place no longer offered gives way to the first one and a size of 0 becomes
// 8192.
TEST(SwapLoad, TakeOver) {
    const auto places = offered_places("/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n");
    struct Case {
        const char* name;
        std::optional<Area> area;
        std::string loc;
        long long size;
        Loaded want;
    };
    const std::vector<Case> cases = {
        {"active file in a place", Area{"/media/usb/swapfile", "file", 131068, "/media/usb/"}, "", 0,
         {true, "/media/usb/", 131072}},
        {"the marker's file outside the places keeps the previous place",
         Area{"/media/mmc9/swapfile", "file", 1048572, "/media/mmc9/"}, "/media/usb/", 8192,
         {true, "/media/usb/", 1048576}},
        {"a 32 GB file keeps its size", Area{"/media/hdd/swapfile", "file", 33554428, "/media/hdd/"}, "", 0,
         {true, "/media/hdd/", 33554432}},
        {"nothing active: first place, 8 MB", std::nullopt, "", 0, {false, "/media/hdd/", 8192}},
        {"nothing active: previous values stay", std::nullopt, "/media/usb/", 65536, {false, "/media/usb/", 65536}},
        {"a place no longer offered", std::nullopt, "/media/cf/", 65536, {false, "/media/hdd/", 65536}},
    };
    for (const auto& c : cases) {
        // The third and fourth arguments are the values held before the load; an empty place and a
        // size of 0 mean that nothing was held yet.
        const Loaded got = take_over(places, c.area, c.loc, c.size);
        EXPECT_EQ(got.swap_active, c.want.swap_active) << c.name;
        EXPECT_EQ(got.loc, c.want.loc) << c.name;
        EXPECT_EQ(got.size, c.want.size) << c.name;
    }
}

// The flags are filled by position, so a changed order in SaveRequest would still compile and test
// something else. Busy comes before all other answers. With the fourth flag set, the result is
// NoChanges only if the third is set too; otherwise the save goes on to the space check. Switching
// off skips that check and is applied directly.
TEST(SwapSave, Decision) {
    struct Case {
        SaveRequest r;
        SaveStep want;
    };
    const std::vector<Case> cases = {
        {{true, true, false, false, true}, SaveStep::Busy},
        {{false, false, false, true, true}, SaveStep::AlreadyDisabled},
        {{false, true, true, true, true}, SaveStep::NoChanges},
        {{false, true, true, false, true}, SaveStep::CheckSpace},
        {{false, true, false, true, true}, SaveStep::CheckSpace},
        {{false, true, false, true, false}, SaveStep::NoPlace},
        {{false, false, true, true, false}, SaveStep::Apply},  // disabling needs no place
    };
    for (const auto& c : cases) EXPECT_EQ(decide_save(c.r), c.want);
}

// The file must leave 10240 kB, which is 10 MB, free on top of its own size. Exactly that much is
// enough, one kB less is not.
TEST(SwapSave, FreeSpace) {
    EXPECT_TRUE(space_suffices(1048576, 1048576 + 10240));
    EXPECT_FALSE(space_suffices(1048576, 1048576 + 10239));
    EXPECT_FALSE(space_suffices(8192, 0));
    // Sizes are cut down to whole MB: 1058815 is one kB short of 1034 * 1024 and shows as 1033, so
    // the free space is not overstated.
    EXPECT_EQ(space_message("Not enough free space on device!\n\nAvailable: %d MB\nRequested: %d MB", 1058815, 1048576),
              "Not enough free space on device!\n\nAvailable: 1033 MB\nRequested: 1024 MB");
    // The values fill the first two %d in order and %% becomes a single sign. A third %d stays as
    // text, since there is no value left for it.
    EXPECT_EQ(space_message("%d%% of %d, %d", 2047.9, 8192), "1% of 8, %d");
}

// The first path is the one written into the marker; the second, under /r, is the one the commands
// work on. Unless the file is active, a failing swapoff is normal, so a ";" lets the line go on.
// For a file in use the "||" branch leaves with 1 before anything is changed.
TEST(SwapLines, Enable) {
    // The old marker goes first, and from dd on each step hangs on the one before by &&. If dd,
    // mkswap or swapon fails, neither the new marker nor the success message is written. chmod
    // comes before the file is used because swapped memory must not be readable by other users.
    // The count is the size in MB: 131072 / 1024 = 128.
    const std::string tail =
        "rm -f -- '/r/etc/enigma2/.swap' ; echo 'Step 1/3: Creating 128 MB file...' ; "
        "echo '(This may take some time depending on device speed and SWAP file size)' && "
        "dd if=/dev/zero of='/r/media/hdd/swapfile' bs=1M count=128 && "
        "chmod 600 -- '/r/media/hdd/swapfile' && "
        "echo '' && echo 'Step 2/3: Formatting file as SWAP...' && mkswap -- '/r/media/hdd/swapfile' && "
        "echo '' && echo 'Step 3/3: Activating swap...' && swapon -- '/r/media/hdd/swapfile' && "
        "[ $? -eq 0 ] && printf '%s\\n' '/media/hdd/swapfile' > '/r/etc/enigma2/.swap' && "
        "echo '' && sync && echo '--- FINISHED SUCCESSFULLY ---'";
    // no other area is switched off
    EXPECT_EQ(enable_line("/media/hdd/swapfile", "/r/media/hdd/swapfile", "/r/etc/enigma2/.swap", 131072, false,
                          std::nullopt),
              "swapoff -- '/r/media/hdd/swapfile' > /dev/null 2>&1 ; " + tail);
    // moved: the old file at the other place is switched off first
    EXPECT_EQ(enable_line("/media/hdd/swapfile", "/r/media/hdd/swapfile", "/r/etc/enigma2/.swap", 131072, false,
                          std::string("/r/media/usb/swapfile")),
              "swapoff -- '/r/media/hdd/swapfile' > /dev/null 2>&1 ; "
              "swapoff -- '/r/media/usb/swapfile' > /dev/null 2>&1 ; " + tail);
    // resized in place: nothing is written over a file the kernel still uses
    EXPECT_EQ(enable_line("/media/hdd/swapfile", "/r/media/hdd/swapfile", "/r/etc/enigma2/.swap", 131072, true,
                          std::nullopt),
              "swapoff -- '/r/media/hdd/swapfile' > /dev/null 2>&1 || "
              "{ echo 'The swap file is in use and cannot be switched off.' ; exit 1 ; } ; " + tail);
    // names with a quote stay one word
    const std::string line =
        enable_line("/media/usb/swapfile", "/t/it's here/media/usb/swapfile", "/m", 8192, false, std::nullopt);
    // Inside single quotes the shell has no escape, so a quote in the name closes the word, adds
    // an escaped quote and opens it again. The size of 8192 kB gives count=8.
    EXPECT_NE(line.find("of='/t/it'\\''s here/media/usb/swapfile' bs=1M count=8"), std::string::npos);
}

// The && ties the deletion to a successful swapoff, and the ";" before the second rm starts a new
// chain. A file deleted while the kernel still swaps to it would keep its space taken with no path
// left to reach it.
TEST(SwapLines, Disable) {
    // the file goes only once it is switched off; the marker goes in any case
    EXPECT_EQ(disable_line("/r/media/hdd/swapfile", "/r/etc/enigma2/.swap"),
              "echo 'Stopping swap...' ; swapoff -- '/r/media/hdd/swapfile' > /dev/null 2>&1 && echo '' && "
              "echo 'Deleting file...' && rm -f -- '/r/media/hdd/swapfile' ; rm -f -- '/r/etc/enigma2/.swap' && "
              "echo '' && sync && echo '--- SWAP REMOVED ---'");
}

// The result is judged by the size found afterwards, where an empty optional means no swap file.
// An abort is reported first, even if a matching area exists. The size only has to match after
// rounding: 131068 passes for 131072, while 8188 does not.
TEST(SwapOutcome, OnlyTrueSuccess) {
    EXPECT_EQ(outcome(true, true, 131068, 131072), Outcome::Aborted);
    EXPECT_EQ(outcome(false, true, 131068, 131072), Outcome::Activated);
    EXPECT_EQ(outcome(false, true, std::nullopt, 131072), Outcome::NotActivated);  // dd failed on a full disk
    EXPECT_EQ(outcome(false, true, 8188, 131072), Outcome::NotResized);  // the old size: swapoff failed
    EXPECT_EQ(outcome(false, false, std::nullopt, 0), Outcome::Deactivated);
    EXPECT_EQ(outcome(false, false, 8188, 0), Outcome::NotDeactivated);
}
