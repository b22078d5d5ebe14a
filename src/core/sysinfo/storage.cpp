/*
 * Filters the kernel's mount table down to partitions on block devices, by file system type or
 * else by device path, and separates the flash from the external disks. The split hands back
 * indices, so they hold only for the same list in the same order. A small table names the tuner
 * codes.
 */
#include "core/sysinfo/storage.h"

#include "core/sysinfo/words.h"
#include "core/text.h"

namespace kiv::sysinfo {

FileSystems block_filesystems(std::string_view proc_filesystems) {
    FileSystems types;
    for (std::string_view line : text::Lines(proc_filesystems)) {
        if (text::starts_with(line, "nodev")) continue;
        const std::string_view type = strip(line);
        if (!type.empty()) types.emplace(type);
    }
    return types;
}

std::vector<mounts::Mount> block_partitions(std::string_view mount_table, const FileSystems& types) {
    return mounts::parse(mount_table, [&](std::string_view type) { return types.find(type) != types.end(); });
}

std::vector<mounts::Mount> block_partitions(std::string_view mount_table) {
    auto parts = mounts::parse(mount_table);
    std::erase_if(parts, [](const mounts::Mount& m) { return !text::starts_with(m.device, "/dev/"); });
    return parts;
}

PartitionSplit split_partitions(const std::vector<DeviceAndMount>& partitions) {
    PartitionSplit split{"/", {}};
    for (size_t i = 0; i < partitions.size(); ++i) {
        const auto& p = partitions[i];
        // With "/dev/root" at "/", the name sought becomes "/dev/root", so a second mount at "/"
        // no longer matches and is judged as a disk. The match skips the device test, keeping a
        // flash on "sda1" out of the external list.
        if (p.mount_point == split.root_device) {
            split.root_device = std::string(p.device);
            continue;
        }
        if (p.device.find("sd") != std::string_view::npos || p.device.find("hd") != std::string_view::npos)
            split.external.push_back(i);
    }
    return split;
}

const char* box_proc_type_name(std::string_view code) {
    static const std::pair<std::string_view, const char*> names[] = {
        {"00", "OTT Model"},   {"10", "Single Tuner"}, {"11", "Twin Tuner"},
        {"12", "Combo Tuner"}, {"21", "Twin Hybrid"},  {"22", "Hybrid Tuner"},
    };
    for (const auto& [key, name] : names)
        if (key == code) return name;
    return nullptr;
}

}  // namespace kiv::sysinfo
