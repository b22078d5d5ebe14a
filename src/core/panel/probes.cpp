/*
 * Lists folders and interprets the text of two system files, one naming the running softcam, the
 * other listing disk partitions. The parsers take content already read, so only the folder listing
 * touches the file system.
 */
#include "core/panel/probes.h"

#include <dirent.h>

#include "core/files.h"
#include "core/text.h"

namespace kiv::panel {

std::vector<std::string> folder_names(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) kiv::files::fail(folder);
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        // Points into the directory entry, which the next readdir may overwrite; emplace_back
        // makes the lasting copy.
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    closedir(d);
    return names;
}

std::string_view family_name(Family family) {
    switch (family) {
        case Family::oscam: return "oscam";
        case Family::cccam: return "cccam";
        case Family::unknown: break;
    }
    return "unkown";
}

namespace {
bool starts_folded(std::string_view s, std::string_view lower_prefix) {
    // The size test comes first, so a name shorter than the prefix is rejected.
    return s.size() >= lower_prefix.size() && text::ascii_lower(s.substr(0, lower_prefix.size())) == lower_prefix;
}
}  // namespace

Family family_of(std::string_view line) {
    if (starts_folded(line, "oscam")) return Family::oscam;
    if (starts_folded(line, "cccam")) return Family::cccam;
    return Family::unknown;
}

std::vector<std::string> text_lines(std::string_view content) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            // Steps over the "\n" of a "\r\n" pair: "a\r\nb\rc" yields "a\n", "b\n" and "c", with
            // no empty line between.
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
            line += '\n';
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::optional<Softcam> running_softcam(std::string_view content) {
    auto lines = text_lines(content);
    if (lines.empty()) return std::nullopt;
    // Worked out before the line is moved into the result, while its text is still there.
    const Family family = family_of(lines.back());
    return Softcam{std::move(lines.back()), family};
}

namespace {
// White space as the interpreter's text splitting sees it in an ASCII table.
bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f'); }
}  // namespace

bool is_whole_disk(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        // Blanks at the end of a line leave i equal to start; without this test they would add an
        // empty fifth field.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    // "8 0 976762584 sda" passes; a heading ending in "name" has four fields too but fails the
    // length test below.
    if (fields.size() != 4) return false;
    const std::string_view name = fields[3];
    return kiv::text::length(name) == 3 && (name.substr(0, 2) == "hd" || name.substr(0, 2) == "sd");
}

bool has_whole_disk(std::string_view table) {
    bool found = false;
    for (std::string_view line : kiv::text::Lines(table))
        if (is_whole_disk(line)) found = true;
    return found;
}

}  // namespace kiv::panel
