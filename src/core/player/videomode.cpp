#include "core/player/videomode.h"

#include "core/player/numbers.h"

namespace kiv::player {

namespace {
void replace_all(std::string& s, std::string_view find, std::string_view with) {
    size_t at = 0;
    while ((at = s.find(find, at)) != std::string::npos) {
        s.replace(at, find.size(), with);
        at += with.size();
    }
}
}  // namespace

std::string mode_display(std::string_view name) {
    static const std::pair<const char*, const char*> rules[] = {
        {"i50", "i@50hz"}, {"i60", "i@60hz"}, {"p23", "p@23.976hz"}, {"p24", "p@24hz"},
        {"p25", "p@25hz"}, {"p29", "p@29hz"}, {"p30", "p@30hz"},     {"p50", "p@50hz"}};
    std::string out(name);
    for (const auto& [find, with] : rules) replace_all(out, find, with);
    return out;
}

std::vector<std::string> mode_names(std::string_view first_line) {
    std::string line(first_line);
    replace_all(line, "\n", "");
    replace_all(line, "pal ", "");
    replace_all(line, "ntsc ", "");
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t blank = line.find(' ', start);
        names.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return names;
}

std::string playing_header(long long width, long long height, long long millihertz) {
    return "Playing Video: " + std::to_string(width) + "x" + std::to_string(height) + "@" +
           float_text(static_cast<double>(millihertz) / 1000.0) + "hz";
}

std::vector<ModeRow> mode_rows(const std::string& header, const std::vector<std::string>& names) {
    std::vector<ModeRow> rows{{header, ""}, {"--", ""}};
    for (const std::string& n : names) rows.push_back({mode_display(n), n});
    return rows;
}

std::vector<std::string> mode_keys() {
    std::vector<std::string> keys{"green", "yellow", "blue", ""};
    for (char d = '0'; d <= '9'; ++d) keys.emplace_back(1, d);
    return keys;
}

int mode_start_row(const std::vector<ModeRow>& rows, std::string_view current) {
    int start = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].value == current) start = static_cast<int>(i);
    return start;
}

std::optional<std::string> mode_to_write(const std::vector<ModeRow>& offered, std::string_view value) {
    if (value.empty() || value == "exit" || value == "auto") return std::nullopt;
    for (size_t i = 2; i < offered.size(); ++i)
        if (offered[i].value == value) return std::string(value);
    return std::nullopt;
}

}  // namespace kiv::player
