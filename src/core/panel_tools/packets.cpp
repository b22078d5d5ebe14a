/*
 * Reads a package list into rows and turns a row's package field into an opkg command line. parse
 * yields the rows, package_words splits and checks one field, and install_line expects words that
 * passed that check. Nothing is run here.
 */
#include "core/panel_tools/packets.h"

#include "core/shell.h"
#include "core/text.h"

namespace kiv::panel_tools::packets {
namespace {

bool name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool name_char(char c) { return name_start(c) || c == '.' || c == '+' || c == '_' || c == '-'; }
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<Row> parse(std::string_view file) {
    std::string text;
    text.reserve(file.size());
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r') {
            text += '\n';
            // Skipping the "\n" of a "\r\n" pair keeps it from counting as an extra empty line.
            if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
        } else {
            text += file[i];
        }
    }
    std::vector<Row> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string_view line(text.data() + start, end - start);
        // Only the first "=" splits: "Tools = a=b" gives the name "Tools " and the package "a=b".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            rows.push_back({std::string(line), ""});
        else
            rows.push_back({std::string(line.substr(0, eq)), std::string(text::trim(line.substr(eq + 1)))});
        start = end;
    }
    return rows;
}

bool is_separator(std::string_view name) { return !name.empty() && name[0] == '-'; }
bool is_blank(std::string_view name) { return text::trim(name).empty(); }

std::optional<std::vector<std::string>> package_words(std::string_view field) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < field.size()) {
        while (i < field.size() && white(field[i])) ++i;
        const size_t start = i;
        while (i < field.size() && !white(field[i])) ++i;
        // Reached with trailing white space, where no word follows.
        if (i == start) continue;
        std::string_view w = field.substr(start, i - start);
        // A leading "-" is refused here because opkg would take such a word as an option, which
        // quoting does not prevent. One bad word rejects the whole field.
        if (!name_start(w[0])) return std::nullopt;
        for (char c : w)
            if (!name_char(c)) return std::nullopt;
        words.emplace_back(w);
    }
    return words;
}

// An empty list leaves "install " without a package, so callers should check for words first.
std::string install_line(const std::vector<std::string>& words) {
    std::string line = "opkg update && opkg install ";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) line += ' ';
        line += kiv::shell::quote(words[i]);
    }
    return line;
}

}  // namespace kiv::panel_tools::packets
