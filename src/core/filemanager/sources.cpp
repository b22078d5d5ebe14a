/*
 * Reads a remote's section name from its entry by position.
 */
#include "core/filemanager/sources.h"

#include "core/text.h"

namespace kiv::filemanager {

std::optional<std::string> remote_section(std::string_view entry) {
    const std::vector<std::string> fields = kiv::text::split(entry, '/');
    // The leading "/" yields an empty first field, hence index 2.
    if (fields.size() < 3) return std::nullopt;
    return fields[2];
}

}  // namespace kiv::filemanager
