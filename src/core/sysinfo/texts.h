// Small texts of the information pages: dates, times, uptime, sizes and version strings, each
// read and written exactly as the pages show them.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::sysinfo {

struct Date {
    int year, month, day;
};

// Exactly eight ASCII digits, year, month and day, that form a real calendar date.
std::optional<Date> parse_ymd(std::string_view text);
// "05.03.2025"
std::string dmy(const Date& d);

// The build date from the content of the timestamp file (nullopt: there is no such file):
// "No info" without the file, "No Info" when its first line does not start with a date.
std::string build_date_text(const std::optional<std::string>& timestamp_file);

// A driver date "YYYYMMDD" as "DD.MM.YYYY"; nullopt when it is no such date.
std::optional<std::string> driver_date_text(std::string_view raw);

// A moment as the platform's fixed 24-character local time text, in English:
// "Wed Mar  5 14:07:09 2025". Reads the TZ setting of the moment.
std::string fixed_time_text(std::time_t t);

// The uptime line "  1h:02m", "1d  1h:01m" from the first line of /proc/uptime; nullopt when the
// line holds no number of seconds.
std::optional<std::string> uptime_text(std::string_view first_line);

// "1.5 KB": the size scaled by 1024 up to PB, with `precision` decimals.
std::string human_size(double size, int precision);

// The GStreamer version as the software page shows it: lower case, without "gstreamer", trimmed.
std::string gstreamer_text(std::string_view version);

// The lines of `content` that contain `word`, each with its line feed, as grep prints them.
std::string grep_lines(std::string_view content, std::string_view word);
// A version field found by grep ("Version: 4.4.1\n"): lower case without "version:", trimmed;
// nullopt when the output holds no "version".
std::optional<std::string> opkg_version(std::string_view grep_output);

// The root subfolder named in a boot start-up file.
struct RootSubdir {
    enum Kind { Name, NoValue, Blank } kind;
    std::string name;  // for Name
};
RootSubdir root_subdir(std::string_view startup_content);

// Text as Python's text mode reads it: "\r\n" and a lone "\r" become "\n".
std::string universal_newlines(std::string_view text);
bool valid_utf8(std::string_view text);

}  // namespace kiv::sysinfo
