// Canonical path as the interpreter's os.path.realpath gives it: symbolic links are followed as
// far as they exist, components that do not exist stay as written, and a link loop stops the
// resolution where it was found. Nothing is required to exist.
#pragma once

#include <string>
#include <string_view>

namespace kiv::sysinfo {

// Throws kiv::files::FsError when a link exists but cannot be read.
std::string canonical_path(std::string_view path);

// The text after the last "/".
std::string_view last_component(std::string_view path);

}  // namespace kiv::sysinfo
