/*
 * Decides from the text of a mount table whether a path lies on a mounted file system, and takes a
 * root prefix off a path. is_mounted goes through the mount points that mount_points reads from
 * the second field of each line, with octal escapes decoded. Nothing here touches the file system,
 * so the answer is as fresh as the text given.
 */
#include "core/fm_mounts.h"

#include <array>

namespace kiv::fm_mounts {
namespace {

// A line feed is missing here because mount_points has already split the text at it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool is_octal(char c) { return c >= '0' && c <= '7'; }

std::string decode_escapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
            is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal
            // digits after it is kept as it stands.
            int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(v));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

bool starts_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

}  // namespace

std::vector<std::string> mount_points(std::string_view text) {
    std::vector<std::string> points;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        std::vector<std::string_view> fields;
        size_t i = 0;
        while (i < line.size() && fields.size() < 2) {
            while (i < line.size() && is_blank(line[i])) ++i;
            size_t start = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            if (i > start) fields.push_back(line.substr(start, i - start));
        }
        if (fields.size() >= 2) points.push_back(decode_escapes(fields[1]));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return points;
}

bool under_mount_prefix(std::string_view path) {
    static constexpr std::array<std::string_view, 4> prefixes{"/media/", "/mnt/", "/net/", "/run/"};
    for (auto p : prefixes)
        if (starts_with(path, p)) return true;
    return false;
}

bool is_mounted(std::string_view path, std::string_view mounts_text) {
    if (path.empty() || path == "None") return false;
    if (path == "/") return true;
    // Below these prefixes the root file system does not count as a mount: "/media/usb" with only
    // "/" mounted is just an empty folder waiting for its disk, so the answer is false.
    const bool removable = under_mount_prefix(path);
    for (const std::string& mp : mount_points(mounts_text)) {
        if (mp.empty()) continue;
        if (mp == "/") {
            if (!removable && path.front() == '/') return true;
            continue;
        }
        std::string_view point = mp;
        while (point.size() > 1 && point.back() == '/') point.remove_suffix(1);
        if (path == point) return true;
        // The slash after the point keeps "/media/usb2" from passing as part of "/media/usb".
        if (starts_with(path, point) && path.size() > point.size() && path[point.size()] == '/')
            return true;
    }
    return false;
}

std::string to_box(std::string_view path, std::string_view root) {
    if (root.empty() || !starts_with(path, root)) return std::string(path);
    if (path.size() == root.size()) return "/";
    // `root` must come without a trailing slash. With "/srv/x", "/srv/x/a" becomes "/a", while
    // "/srv/xy" only shares the letters and stays.
    if (path[root.size()] != '/') return std::string(path);
    return std::string(path.substr(root.size()));
}

}  // namespace kiv::fm_mounts
