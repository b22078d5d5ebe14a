// The storage and tuner pages' rules: which mounted partitions count, which one is the flash,
// and the name of the tuner configuration.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/mounts.h"

namespace kiv::sysinfo {

// The file system types of /proc/filesystems that live on a block device (not marked "nodev").
using FileSystems = std::set<std::string, std::less<>>;
FileSystems block_filesystems(std::string_view proc_filesystems);

// The mounted partitions of a mount table whose file system lives on a block device, in the
// table's order, octal escapes decoded.
std::vector<mounts::Mount> block_partitions(std::string_view mount_table, const FileSystems& types);
// The same without the kernel's list of file systems (no /proc/filesystems to read): the
// partitions whose device is a file under /dev.
std::vector<mounts::Mount> block_partitions(std::string_view mount_table);

// The flash is the first partition mounted at "/" (its device; "/" when there is none). The
// comparison runs with the flash found so far, so a later partition mounted at that device's
// name takes its place. Of the others, those whose device name holds "sd" or "hd" anywhere are
// the external disks, in order.
struct PartitionSplit {
    std::string root_device;
    std::vector<size_t> external;  // indices into the partitions given
};
struct DeviceAndMount {
    std::string_view device, mount_point;
};
PartitionSplit split_partitions(const std::vector<DeviceAndMount>& partitions);

// The name of a tuner configuration code ("11" -> "Twin Tuner"), before translation; nullptr
// for a code outside the table.
const char* box_proc_type_name(std::string_view code);

}  // namespace kiv::sysinfo
