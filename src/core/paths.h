#pragma once
#include <string>
#include <string_view>

namespace kiv::paths {

// Root folder for the receiver's fixed paths: the value of KIV_ROOT without a trailing "/",
// or "" when unset (on the box). Read at every call so tests may change it.
std::string root();

// Maps an absolute box path ("/etc/enigma2/settings") onto this machine.
std::string box(std::string_view box_path);

}  // namespace kiv::paths
