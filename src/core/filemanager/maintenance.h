// The file manager looking after itself: its installed version, the update check and the image
// server's remotes in the rclone configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"

namespace kiv::filemanager {

// Version out of "opkg list-installed <pkg>": the text between the first and second " - ",
// trimmed; "n/a" when there is none.
std::string plugin_version(std::string_view opkg_output);

// True when a line of `listing` contains `package`.
bool lists_package(std::string_view listing, std::string_view package);

// The two remotes of the image's file server.
std::vector<ini::Section> image_server_sections(std::string_view server, std::string_view image_version);

// rclone keeps an encrypted configuration as one armoured block behind this header; plain
// sections appended to it would be lost to rclone or break it.
bool is_encrypted_rclone_config(std::string_view text);

}  // namespace kiv::filemanager
