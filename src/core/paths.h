#pragma once
#include <string>
#include <string_view>

namespace kiv::paths {

// Root folder for the receiver's fixed paths: the value of KIV_ROOT without a trailing "/",
// or "" when unset (on the box). Read at every call so tests may change it.
std::string root();

// Maps an absolute box path ("/etc/enigma2/settings") onto this machine.
std::string box(std::string_view box_path);

// A server's address from the environment variable `name` (the test seam for servers, as `box`
// is for files), else `fallback`; an empty value counts as unset and trailing "/" are dropped.
// Read at every call so tests may change it.
std::string endpoint(const char* name, std::string_view fallback);

}  // namespace kiv::paths
