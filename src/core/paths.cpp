#include "core/paths.h"

#include "common/boxpath.h"

namespace kiv::paths {

// One box-path rule for the modules and the native programs alike.
std::string root() { return kivnative::root(); }

std::string box(std::string_view box_path) { return kivnative::box_path(box_path); }

}  // namespace kiv::paths
