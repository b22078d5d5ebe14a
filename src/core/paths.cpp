#include "core/paths.h"

#include <cstdlib>

#include "common/boxpath.h"

namespace kiv::paths {

// One box-path rule for the modules and the native programs alike.
std::string root() { return kivnative::root(); }

std::string box(std::string_view box_path) { return kivnative::box_path(box_path); }

std::string endpoint(const char* name, std::string_view fallback) {
    const char* setting = std::getenv(name);
    std::string address = setting && *setting ? std::string(setting) : std::string(fallback);
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

}  // namespace kiv::paths
