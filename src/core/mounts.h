// The kernel's mount table (/proc/mounts): one entry per line, fields split at blanks, with the
// kernel's octal escapes ("\040" for a blank) decoded.
#pragma once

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

// "\040" -> " ", "\011" -> tab ...; a backslash not followed by three octal digits stays.
std::string decode_escapes(std::string_view field);

}  // namespace kiv::mounts
