// Network sources in the device list: which rclone section an entry stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

// The section of a remote's device-list entry: the third field of its path split at every "/"
// ("/net/Name/" -> "Name"); none for a path with fewer fields.
std::optional<std::string> remote_section(std::string_view entry);

}  // namespace kiv::filemanager
