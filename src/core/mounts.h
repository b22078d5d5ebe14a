// The kernel's mount table (/proc/mounts): one entry per line, fields split at blanks, with the
// kernel's octal escapes ("\040" for a blank) decoded.
#pragma once

#include <functional>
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

// "\040" -> " ", "\011" -> tab ...; a backslash not followed by three octal digits stays.
std::string decode_escapes(std::string_view field);

}  // namespace kiv::mounts
