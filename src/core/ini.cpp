/*
 * Replaces whole sections of an INI text and copies the other lines through as views that keep
 * their own line ends. replace_sections sets a trailing run of blanks aside, walks the lines once,
 * puts the output of format_section where a wanted header stands, then appends the sections that
 * met no header and puts the blanks back last.
 */
#include "core/ini.h"

#include "core/text.h"

namespace kiv::ini {

std::string format_section(const Section& s) {
    std::string r = "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) r += k + " = " + v + "\n";
    r += "\n";
    return r;
}

std::string_view header_name(std::string_view line) {
    std::string_view t = text::trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
    return {};
}

std::string replace_sections(std::string_view original, const std::vector<Section>& sections) {
    // A last fragment of blanks without a line feed stays at the very end; a new file gets one.
    std::string tail = original.empty() ? " " : "";
    size_t last_nl = original.rfind('\n');
    std::string_view last = last_nl == std::string_view::npos ? original : original.substr(last_nl + 1);
    if (!last.empty() && text::trim(last).empty()) {
        tail = std::string(last);
        original.remove_suffix(last.size());
    }

    std::vector<std::string_view> lines;
    for (size_t start = 0; start < original.size();) {
        size_t e = original.find('\n', start);
        size_t end = e == std::string_view::npos ? original.size() : e + 1;
        lines.push_back(original.substr(start, end - start));
        start = end;
    }
    auto target = [&](std::string_view name) -> const Section* {
        for (const auto& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    };
    // Holds addresses of elements of `sections`, so "written" is a matter of identity and not of
    // equal names.
    std::vector<const Section*> written;
    auto was_written = [&](const Section* s) {
        for (auto* w : written)
            if (w == s) return true;
        return false;
    };

    std::string out;
    bool in_target = false;
    for (std::string_view line : lines) {
        std::string_view t = text::trim(line);
        // The header test is repeated here because header_name gives "" both for "[]" and for a
        // plain line, while "[]" must still end the section before it.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            const Section* replacing = target(header_name(line));
            in_target = replacing != nullptr;
            if (in_target) {
                if (!was_written(replacing)) {
                    if (!out.empty() && out.back() != '\n') out += '\n';
                    out += format_section(*replacing);
                    written.push_back(replacing);
                }
                // The old header is dropped, and while in_target holds so are the entries,
                // comments and empty lines up to the next header.
                continue;
            }
        }
        if (!in_target) out += line;
    }
    for (const auto& s : sections) {
        if (was_written(&s)) continue;
        if (!out.empty()) {
            if (out.back() != '\n') out += '\n';
            // An empty line parts an appended section from the text before it: "[a]\nx = 1" gains
            // two line feeds, a text that already ends in two gains none.
            if (out.size() < 2 || out[out.size() - 2] != '\n') out += '\n';
        }
        out += format_section(s);
    }
    return out + tail;
}

}  // namespace kiv::ini
