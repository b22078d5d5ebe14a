// Text rules of the file manager's main screen: shortening a folder path to a label's width,
// reading the plugin version out of opkg's answer, and rewriting image-server remotes in an
// rclone configuration while leaving every other remote as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::fmmain {

// Splits UTF-8 text into code points; a byte that does not start a valid sequence counts as
// one unit, as Python's surrogateescape decoding would see it.
std::vector<std::string_view> code_points(std::string_view s);

// Shortens `path` until it fits a label. `label_width` gives the label's width, `measure` the
// pixel width of a text set in it. Trailing "/" are removed first ("/" stays); then the whole
// path, then "/" + ".../" * (i-1) + components[i:], then ".../" * (n-2) + "..." + a tail of the
// last component. Never throws: a failing measurement yields the path as it stood.
std::string truncate_path(std::string path, const std::function<int()>& label_width,
                          const std::function<int(const std::string&)>& measure);

// Version out of "opkg list-installed <pkg>": the text between the first and second " - ",
// trimmed; "n/a" when there is none.
std::string plugin_version(std::string_view opkg_output);

// True when a line of `listing` contains `package`.
bool lists_package(std::string_view listing, std::string_view package);

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

// "[name]\n" + "key = value\n"... + "\n".
std::string format_section(const IniSection& s);

// Replaces the named sections of an INI text in place (the first occurrence keeps its place,
// repeats are dropped) and appends the ones that are missing. Everything else is kept byte for
// byte. A new (empty) file gets the sections followed by one blank, the layout the plugin has
// always written.
std::string replace_sections(std::string_view original, const std::vector<IniSection>& sections);

// The two remotes of the image's file server.
std::vector<IniSection> image_server_sections(std::string_view server, std::string_view image_version);

// Writes `content` to `path` through a temporary file in the same folder, renamed over the
// original; the original's mode is kept (a new file gets 0600). Throws std::system_error.
void replace_file(const std::string& path, std::string_view content);

// Reads a whole file; a missing file gives "". Throws std::system_error on other failures.
std::string read_file_or_empty(const std::string& path);

}  // namespace kiv::fmmain
