// Box paths under the KIV_ROOT prefix: unset on the receiver ("/"), a temporary folder in tests.
#pragma once

#include <cstdlib>
#include <string>

namespace kivnative {

// Read at every call, at the moment of input/output, so the prefix is never baked into constants.
inline std::string box_path(const char* path) {
    const char* r = std::getenv("KIV_ROOT");
    std::string root = r ? r : "";
    while (!root.empty() && root.back() == '/') root.pop_back();
    if (!path || path[0] != '/') return path ? path : "";
    return root + path;
}

}  // namespace kivnative
