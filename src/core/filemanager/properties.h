// What the properties and the opening as text read off the selected entry.
#pragma once

#include <string_view>
#include <vector>

#include "core/filemanager/popups.h"

namespace kiv::filemanager {

// The text after the last "." of the whole path, folders included, case as written; a path
// without any "." is its own extension. Properties and extraction choose by it.
std::string_view after_last_dot(std::string_view path);

// The path whose properties are shown: one trailing "/" dropped.
std::string_view without_trailing_slash(std::string_view path);

// Opening a larger file as text may block the box for a while: it is asked about first.
constexpr long long kLargeTextFile = 20971520;  // 20 MiB
inline bool asks_before_opening_as_text(long long size) { return size > kLargeTextFile; }

// The media information a film, music or picture file offers besides the plain properties.
std::vector<PopupRow> properties_popup();

}  // namespace kiv::filemanager
