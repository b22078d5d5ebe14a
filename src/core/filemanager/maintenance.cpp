/*
 * Reads what package and configuration texts say and builds the rclone sections for an image
 * server. The functions work only on the text handed to them: running commands and reading or
 * writing files is the caller's part.
 */
#include "core/filemanager/maintenance.h"

#include "core/text.h"

namespace kiv::filemanager {

// From "name - 1.2 - text" this takes "1.2". With a single separator all the text after it counts,
// later lines included.
std::string plugin_version(std::string_view out) {
    const std::string_view sep = " - ";
    size_t a = out.find(sep);
    if (out.empty() || a == std::string_view::npos) return "n/a";
    std::string_view rest = out.substr(a + sep.size());
    size_t b = rest.find(sep);
    std::string_view v = text::trim(b == std::string_view::npos ? rest : rest.substr(0, b));
    return v.empty() ? "n/a" : std::string(v);
}

// A plain substring test: "foo" is also found in a line naming "foo-bar", and an empty name
// matches the first line there is.
bool lists_package(std::string_view listing, std::string_view package) {
    for (std::string_view line : text::Lines(listing))
        if (line.find(package) != std::string_view::npos) return true;
    return false;
}

std::vector<ini::Section> image_server_sections(std::string_view server, std::string_view image_version) {
    const std::string srv(server);
    const std::string images = "https://" + srv + ":443/OU/images/" + std::string(image_version) + "/";
    const std::string plugins = "https://" + srv + ":443/OU/images/Plugins/";
    // Both sections share this shape, and the same address goes into "host" and "url".
    auto remote = [](std::string name, const std::string& url, std::string path) {
        return ini::Section{std::move(name),
                            {{"type", "http"},
                             {"host", url},
                             {"port", "443"},
                             {"rw", "no"},
                             {"path", std::move(path)},
                             {"user", ""},
                             {"pass", ""},
                             {"url", url},
                             {"vendor", "other"},
                             {"protocol", "Web server directory (HTTPS)"}}};
    };
    return {remote("Tarne2 Images", images, "/OU/images/6.5/"),
            remote("Tarne2 Plugins", plugins, "/OU/images/Plugins/")};
}

bool is_encrypted_rclone_config(std::string_view content) {
    for (std::string_view line : text::Lines(content)) {
        std::string_view t = text::trim(line);
        // Blank lines and comments may stand before the header, so they are passed over; the first
        // other line alone decides.
        if (t.empty() || t.front() == '#' || t.front() == ';') continue;
        return text::starts_with(t, "RCLONE_ENCRYPT_V");
    }
    return false;
}

}  // namespace kiv::filemanager
