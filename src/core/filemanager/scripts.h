// Running a script in the host's console and handing a package file to the installer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

// "python" for a name ending in ".py", "sh" for one ending in ".sh", in any case; none otherwise.
std::optional<std::string_view> script_interpreter(std::string_view path);

// The interpreter and the script as one quoted argument.
std::string script_line(std::string_view interpreter, std::string_view path);

// The installer's entry for a package file: the path quoted as one shell word.
std::string package_entry(std::string_view path);

}  // namespace kiv::filemanager
