// Shell lines of the file actions and what is read from their output. Every path goes through
// the one quoting function: a path without "'" gives the plain 'path' form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

// The line of a permission or ownership row ("444", "644", "755", "777",
// "ownership_to_all_users", "ownership_to_root_user"); none for another key.
std::optional<std::string> permission_line(std::string_view key, std::string_view path);

// The disk usage of a folder with everything in it, or of one file.
std::string size_line(std::string_view path);

// The size out of du's output: its first word, with the unit letters K, M, G and T spelt as
// " KB", " MB", " GB" and " TB"; any other text is left as it is.
std::string size_text(std::string_view du_output);

}  // namespace kiv::filemanager
