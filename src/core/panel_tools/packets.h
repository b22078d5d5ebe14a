// The package-list installer's rules: rows of the list file and the install line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::panel_tools::packets {

struct Row {
    std::string name;     // before the first "=", unchanged (a line without "=": the whole line
                          // with its line end)
    std::string package;  // after the first "=", white space around it removed
};
// One row per line of the file, empty lines included; "\r\n" and "\r" end lines as "\n" does.
std::vector<Row> parse(std::string_view file);

// Separator rows begin with "-"; rows whose name is blank ask nothing.
bool is_separator(std::string_view name);
bool is_blank(std::string_view name);

// The package field split at blanks, or nothing when a word is not a package name
// ([A-Za-z0-9][A-Za-z0-9.+_-]*). An empty field gives no words.
std::optional<std::vector<std::string>> package_words(std::string_view field);

// "opkg update && opkg install " and the words, each quoted.
std::string install_line(const std::vector<std::string>& words);

}  // namespace kiv::panel_tools::packets
