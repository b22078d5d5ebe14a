/*
 * Decides from the text of a mount table whether a path lies on a mounted file system, and strips
 * a root folder from paths. Both compare whole path components, never a bare string prefix.
 */
#include "core/filemanager/mounts.h"

#include <array>

#include "core/mounts.h"
#include "core/text.h"

namespace kiv::filemanager {

using text::starts_with;

bool under_mount_prefix(std::string_view path) {
    static constexpr std::array<std::string_view, 4> prefixes{"/media/", "/mnt/", "/net/", "/run/"};
    for (auto p : prefixes)
        if (starts_with(path, p)) return true;
    return false;
}

bool is_mounted(std::string_view path, std::string_view mounts_text) {
    if (path.empty() || path == "None") return false;
    if (path == "/") return true;
    const bool removable = under_mount_prefix(path);
    for (const auto& m : mounts::parse(mounts_text)) {
        const std::string& mp = m.mount_point;
        if (mp.empty()) continue;
        if (mp == "/") {
            // The root file system vouches only for absolute paths outside the mount prefixes; the
            // others must find a mount point of their own.
            if (!removable && path.front() == '/') return true;
            continue;
        }
        std::string_view point = mp;
        while (point.size() > 1 && point.back() == '/') point.remove_suffix(1);
        if (path == point) return true;
        // The "/" check keeps "/media/hdd2" from counting as part of "/media/hdd".
        if (starts_with(path, point) && path.size() > point.size() && path[point.size()] == '/') return true;
    }
    return false;
}

std::string to_box(std::string_view path, std::string_view root) {
    if (root.empty() || !starts_with(path, root)) return std::string(path);
    if (path.size() == root.size()) return "/";
    // With the root "/tmp/box", "/tmp/box/etc" becomes "/etc", while "/tmp/box2" only shares its
    // beginning and stays whole.
    if (path[root.size()] != '/') return std::string(path);
    return std::string(path.substr(root.size()));
}

}  // namespace kiv::filemanager
