/*
 * Turns raw text from the box into the short strings the information pages show, and refuses
 * malformed input with nullopt or a fixed text. Dates pass through parse_ymd before dmy writes
 * them, and uptime through a strict number check before it is split into days, hours and minutes.
 * Version strings are lower-cased before their label is removed. The functions share no state of
 * their own; only fixed_time_text depends on the process's time zone.
 */
#include "core/sysinfo/texts.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/sysinfo/words.h"
#include "core/text.h"

namespace kiv::sysinfo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table.
int days_in_month(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Checks neither digits nor overflow; parse_ymd passes at most four characters it has already
// tested.
int number(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

std::string printf_text(const char* format, auto... values) {
    // The first call only measures, the second writes. The extra byte in the second is the
    // string's own terminator, and a failed measurement gives an empty text.
    int n = std::snprintf(nullptr, 0, format, values...);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, values...);
    return out;
}

// Python's float() of a plain decimal number (sign, digits, point, exponent); nullopt for
// anything else, infinities and NaN included (their whole seconds do not exist).
std::optional<double> decimal_number(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t int_digits = 0, frac_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    // "5." and ".5" pass, a lone "." does not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // The scan above has already kept out "inf" and "nan", which parse_number would accept. A
    // well-formed "1e999" still comes back as infinity, hence the finite test.
    const auto v = text::parse_number(s);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Python's floor division and modulo, for the rare negative uptime.
long long floor_div(long long a, long long b) {
    // C++ division rounds toward zero, so a remainder with unlike signs needs one less: -60 / 3600
    // gives 0, corrected to -1, and floor_mod then gives 3540.
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
long long floor_mod(long long a, long long b) { return a - floor_div(a, b) * b; }

// `what` must not be empty, or the search would match forever without erasing. It resumes at the
// cut, so a match formed across the join stays: "verversion:sion:" without "version:" leaves
// "version:".
std::string remove_all(std::string s, std::string_view what) {
    size_t pos = 0;
    while ((pos = s.find(what, pos)) != std::string::npos) s.erase(pos, what.size());
    return s;
}

}  // namespace

std::optional<Date> parse_ymd(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    for (char c : text)
        if (!is_digit(c)) return std::nullopt;
    Date d{number(text.substr(0, 4)), number(text.substr(4, 2)), number(text.substr(6, 2))};
    // The month is tested before days_in_month is called, which would otherwise read outside its
    // table. 20240229 passes, 20230229 does not.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string dmy(const Date& d) { return printf_text("%02d.%02d.%04d", d.day, d.month, d.year); }

std::string build_date_text(const std::optional<std::string>& timestamp_file) {
    if (!timestamp_file) return "No info";
    // This is the yes-or-no check defined below, not text::valid_utf8, which returns a repaired
    // copy.
    if (!valid_utf8(*timestamp_file)) return "No Info";
    const std::string text = universal_newlines(*timestamp_file);
    if (text.empty()) return "No Info";
    // The first line keeps its line feed, so a line shorter than eight characters never passes.
    const size_t end = text.find('\n');
    const std::string_view first = std::string_view(text).substr(0, end == std::string::npos ? text.size() : end + 1);
    // Anything after the eighth character is ignored: "202503051407" gives "05.03.2025".
    const auto date = parse_ymd(first.substr(0, 8));
    return date ? dmy(*date) : "No Info";
}

std::optional<std::string> driver_date_text(std::string_view raw) {
    const auto date = parse_ymd(raw);
    if (!date) return std::nullopt;
    return dmy(*date);
}

std::string fixed_time_text(std::time_t t) {
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // localtime_r need not read TZ by itself, so a changed zone could be missed without this call.
    tzset();
    std::tm tm{};
    localtime_r(&t, &tm);
    return printf_text("%s %s %2d %02d:%02d:%02d %d", weekdays[tm.tm_wday], months[tm.tm_mon], tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

std::optional<std::string> uptime_text(std::string_view first_line) {
    const size_t space = first_line.find(' ');
    // Without a space the length is npos and the whole line is the field.
    const std::string_view field = strip(first_line.substr(0, space));
    const auto value = decimal_number(field);
    // Whole seconds beyond this many would be millions of years.
    if (!value || std::fabs(*value) > 1e15) return std::nullopt;
    long long seconds = static_cast<long long>(std::trunc(*value));
    std::string out;
    // Exactly 86400 seconds stays "24h:00m"; 86401 becomes "1d  0h:00m".
    if (seconds > 86400) {
        out = printf_text("%lldd ", floor_div(seconds, 86400));
        seconds = floor_mod(seconds, 86400);
    }
    out += printf_text("%2lldh:%.2lldm", floor_div(seconds, 3600), floor_div(floor_mod(seconds, 3600), 60));
    return out;
}

std::string human_size(double size, int precision) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    // Beyond PB the number just grows. Rounding comes after scaling, so 1023.99 with one decimal
    // reads "1024.0 B".
    while (size >= 1024 && unit < 5) {
        size /= 1024;
        ++unit;
    }
    // NaN fails the loop test and keeps the unit "B"; writing it here avoids a possible "-nan".
    std::string value = std::isnan(size) ? "nan" : text::fixed(size, precision);
    return value + " " + units[unit];
}

std::string gstreamer_text(std::string_view version) {
    return std::string(strip(remove_all(text::ascii_lower(version), "gstreamer")));
}

std::string grep_lines(std::string_view content, std::string_view word) {
    std::string out;
    for (std::string_view line : text::Lines(content)) {
        if (line.find(word) == std::string_view::npos) continue;
        out.append(line);
        // Added even if the content's last line had none, so an empty result means that no line
        // matched.
        out.push_back('\n');
    }
    return out;
}

std::optional<std::string> opkg_version(std::string_view grep_output) {
    const std::string lower = text::ascii_lower(grep_output);
    if (lower.find("version") == std::string::npos) return std::nullopt;
    // The test above needs no colon but the removal does: "Version 4.4" comes out as "version
    // 4.4".
    return std::string(strip(remove_all(lower, "version:")));
}

RootSubdir root_subdir(std::string_view startup_content) {
    constexpr std::string_view marker = "rootsubdir=";
    const size_t at = startup_content.find(marker);
    if (at == std::string_view::npos) {
        // Without the marker no word names the folder; only a text too short to hold one at
        // the marker's place reads as blank.
        return words(text::tail(startup_content, 10)).empty() ? RootSubdir{RootSubdir::Blank, ""}
                                                              : RootSubdir{RootSubdir::NoValue, ""};
    }
    // Only the first marker counts, and white space after it is skipped: "rootsubdir= linuxrootfs1
    // quiet" gives the name "linuxrootfs1".
    const auto after = words(startup_content.substr(at + marker.size()));
    if (after.empty()) return {RootSubdir::Blank, ""};
    if (text::starts_with(after.front(), "linuxrootfs")) return {RootSubdir::Name, std::string(after.front())};
    return {RootSubdir::NoValue, ""};
}

std::string universal_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            // Skips the line feed of a pair, so "\r\n" yields one line break and "\r\r\n" two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF: ED A0 80 decodes to 0xD800
        // and fails. Two-byte forms need no such test, since the lowest lead, C2, already starts
        // at 0x80.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

}  // namespace kiv::sysinfo
