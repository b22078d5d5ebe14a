/*
 * Derives text from a selected entry's path, as views into the caller's string, and offers fixed
 * popup rows.
 */
#include "core/filemanager/properties.h"

namespace kiv::filemanager {

std::string_view after_last_dot(std::string_view path) {
    const size_t dot = path.rfind('.');
    // A path ending in "." gives an empty view; "/a.d/file" gives "d/file".
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

std::string_view without_trailing_slash(std::string_view path) {
    // "a//" keeps one slash, and "/" alone becomes empty.
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::vector<PopupRow> properties_popup() {
    return {{"Regular File/Folder Info", "get_regular_file_info"}, {"Metadata Info", "get_metadata_file_info"}};
}

}  // namespace kiv::filemanager
