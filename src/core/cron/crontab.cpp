/*
 * Builds the scheduler's crontab line and swaps it into the file. restart_line joins the padded
 * numbers, a schedule tail and kScript; rewrite filters the old text by kMarker and appends the
 * new line; rewrite_file does the same on disk. Since kScript contains kMarker, a line built here
 * is found and dropped by the next rewrite.
 */
#include "core/cron/crontab.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "core/files.h"

namespace kiv::cron {

namespace {
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

std::string two_digits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}
}  // namespace

std::optional<std::string> weekly_tail(long day) {
    if (day < 0 || day > 6) return std::nullopt;
    return "* * " + std::to_string(day) + " ";
}

std::optional<std::string_view> weekday_name(long day) {
    if (day < 0 || day > 6) return std::nullopt;
    return kDays[static_cast<size_t>(day)];
}

std::string restart_line(int hour, int minute, std::string_view tail) {
    std::string line = two_digits(minute) + " " + two_digits(hour) + " ";
    line.append(tail);
    line.append(kScript);
    line += " \n";
    return line;
}

std::string clock_text(int hour, int minute) { return two_digits(hour) + ":" + two_digits(minute) + ":00"; }

std::string rewrite(std::string_view crontab, std::string_view line) {
    std::string out;
    out.reserve(crontab.size() + line.size() + 1);
    size_t start = 0;
    while (start < crontab.size()) {
        size_t end = crontab.find('\n', start);
        // `end` lies one past the line end, so each piece keeps its own "\n": "a\nb" is read as
        // "a\n" and then "b".
        end = end == std::string_view::npos ? crontab.size() : end + 1;
        std::string_view one = crontab.substr(start, end - start);
        if (one.find(kMarker) == std::string_view::npos) out.append(one);
        start = end;
    }
    if (!line.empty()) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        out.append(line);
    }
    return out;
}

void rewrite_file(const std::string& path, std::string_view line) {
    const std::string folder = files::folder_of(path);
    struct stat st {};
    // Only a folder that does not exist is made. lstat does not follow links, so a link without a
    // target counts as present.
    if (!folder.empty() && ::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
        files::make_folders(files::folder_of(folder));
        // EEXIST is no failure: the folder may have appeared since the lstat.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw files::FsError(errno, folder);
    }
    files::replace_file(path, rewrite(files::read_file_or_empty(path), line), 0600);
}

}  // namespace kiv::cron
