#include "core/paths.h"

#include <cstdlib>

namespace kiv::paths {

std::string root() {
    const char* r = std::getenv("KIV_ROOT");
    std::string s = r ? r : "";
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

std::string box(std::string_view box_path) {
    std::string r = root();
    if (box_path.empty() || box_path.front() != '/') return std::string(box_path);
    return r + std::string(box_path);
}

}  // namespace kiv::paths
