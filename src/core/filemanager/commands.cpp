#include "core/filemanager/commands.h"

#include "core/shell.h"

namespace kiv::filemanager {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::optional<std::string> permission_line(std::string_view key, std::string_view path) {
    const std::string p = kiv::shell::quote(path);
    for (std::string_view mode : {"444", "644", "755", "777"})
        if (key == mode) return "chmod -R " + std::string(mode) + " " + p;
    // The owner changes first; the rights become 777 whatever chown returned.
    if (key == "ownership_to_all_users") return "chown -R nobody:nogroup " + p + " ; chmod -R 777 " + p;
    if (key == "ownership_to_root_user") return "chown -R root:root " + p + " ; chmod -R 777 " + p;
    return std::nullopt;
}

std::string size_line(std::string_view path) { return "du -sh " + kiv::shell::quote(path); }

std::string size_text(std::string_view output) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const size_t start = output.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    const size_t end = output.find_first_of(blanks, start);
    std::string size(output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    replace_all(size, "K", " KB");
    replace_all(size, "M", " MB");
    replace_all(size, "G", " GB");
    replace_all(size, "T", " TB");
    return size;
}

}  // namespace kiv::filemanager
