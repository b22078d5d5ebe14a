// The kernel's mount table (/proc/mounts): one entry per line, fields split at blanks, with the
// kernel's octal escapes ("\040" for a blank) decoded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::mounts {

struct Mount {
    std::string device;       // first field
    std::string mount_point;  // second field
    std::string type;         // third field ("" when the line has fewer)
    std::string options;      // fourth field ("" when the line has fewer)
};

// Lines with fewer than two fields are skipped; the others keep the table's order.
std::vector<Mount> parse(std::string_view table);
// As parse, keeping only the entries whose file system type `keep` accepts; the others are not
// copied (a box with many virtual mounts pays only for the ones it wants).
std::vector<Mount> parse(std::string_view table, const std::function<bool(std::string_view type)>& keep);

// A file system on a local block device: its source is a device node under /dev/ and its type
// is no network file system nor a FUSE one of a program's own (sshfs, rclone ...); a look at a
// share whose server has gone can block for minutes.
bool on_local_block_device(const Mount& m);

// Who answers a look at a file system's files.
enum class Answers {
    AtOnce,    // a disk or the memory of this box
    ByKernel,  // the kernel's own files (proc, sysfs ...): a size that is no measure of the text,
               // and a read that runs a driver's code, which may wait for its device
    ByOthers,  // a server or a program of its own (a network file system, FUSE): a look waits for
               // it, as long as it takes, and for ever once it has stopped
};
Answers answers_of(const Mount& m);

// The mount whose point is the longest of `table` that `path` (absolute, taken as it is: no part
// looked at) lies in, by whole parts; of two at one point, the later line. nullptr where none.
const Mount* mount_at(const std::string& path, const std::vector<Mount>& table);

// The mount that holds `path` (a relative one counted from the working folder): the longest mount point of `table` that the path lies
// in (of two at one point, the later line), its symbolic links followed a part at a time. A part
// is looked at only where the mount that would answer answers at once: where another would, that
// mount is the answer, its path unlooked. nullopt where no mount point holds it.
std::optional<Mount> holder_of(const std::string& path, const std::vector<Mount>& table);

// "\040" -> " ", "\011" -> tab ...; a backslash not followed by three octal digits stays.
std::string decode_escapes(std::string_view field);

}  // namespace kiv::mounts
