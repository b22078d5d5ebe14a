// INI texts as rclone and the plugins write them: sections rewritten in place while every other
// byte of the file stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::ini {

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

// "[name]\n" + "key = value\n"... + "\n".
std::string format_section(const Section& s);

// Name of a section header line ("[name]", blanks around allowed), or "" for any other line.
std::string_view header_name(std::string_view line);

// Replaces the named sections of an INI text in place (the first occurrence keeps its place,
// repeats are dropped) and appends the ones that are missing. Everything else is kept byte for
// byte. A new (empty) file gets the sections followed by one blank.
std::string replace_sections(std::string_view original, const std::vector<Section>& sections);

}  // namespace kiv::ini
