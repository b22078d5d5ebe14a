// The panel's two probes: which softcam runs ("/etc/clist.list": one line, the softcam's name, or
// "no") and whether a whole hard disk or USB disk is plugged in ("/proc/partitions").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::panel {

inline constexpr std::string_view kClist = "/etc/clist.list";
inline constexpr std::string_view kPartitions = "/proc/partitions";

// The names in a folder, in the order the file system gives them ("." and ".." left out).
// Throws FsError when the folder cannot be listed.
std::vector<std::string> folder_names(const std::string& folder);

enum class Family { oscam, cccam, unknown };
// "oscam", "cccam" or "unkown" (spelled as the panel has always kept it).
std::string_view family_name(Family family);
// By the start of the name, letter case ignored: OSCam_11.700 is an oscam, my_oscam is not.
Family family_of(std::string_view line);

// The lines of a file read as text: "\r\n" and a lone "\r" become "\n", and every line keeps its
// line end (the last one may have none).
std::vector<std::string> text_lines(std::string_view content);

// What the softcam file says: the last line as read (its line end kept) and its family; nothing
// for an empty file.
struct Softcam {
    std::string line;
    Family family;
};
std::optional<Softcam> running_softcam(std::string_view content);

// A line of the partition table that names a whole disk: four fields, the last one three
// characters long, beginning with "hd" or "sd" (sda, hdb; not sda1, sdaa, mmcblk0).
bool is_whole_disk(std::string_view line);
bool has_whole_disk(std::string_view table);

inline constexpr std::string_view kDisksText =
    "There is some devices pluged in your box. Press OK to open Mount Manager.";
inline constexpr std::string_view kNoDiskText =
    "There is no USB/HDD connected to your box. But you can open Mount Manager and manualy manage your "
    "devices if you press OK button.";

}  // namespace kiv::panel
