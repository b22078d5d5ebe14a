// The softcam restart scheduler's line in the root crontab: how it reads, and how the crontab is
// rewritten so that it holds at most one such line and every other job stays byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::cron {

// The script the line runs; a box path that does not depend on where the module lies.
inline constexpr std::string_view kScript = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/camcycle.sh";
// What marks a crontab line as the scheduler's.
inline constexpr std::string_view kMarker = "camcycle.sh";
inline constexpr std::string_view kCrontab = "/etc/cron/crontabs/root";

// Schedule tails: day of month, month and day of week, each followed by a blank.
inline constexpr std::string_view kDailyTail = "* * * ";
// "* * D " for a weekday 0 (Sunday) to 6 (Saturday); nullopt for any other number.
std::optional<std::string> weekly_tail(long day);
// The English name of weekday 0 to 6 ("Sunday" ...); nullopt otherwise.
std::optional<std::string_view> weekday_name(long day);

// "MM HH <tail><script> \n", hour and minute with two digits each.
std::string restart_line(int hour, int minute, std::string_view tail);
// "HH:MM:00", as the notices show the time.
std::string clock_text(int hour, int minute);

// The crontab with every line that holds the marker dropped and `line` (when not empty) added
// as the last line. Lines end after "\n" only, so CR, invalid UTF-8 and the rest of a kept line
// stay as they were; a kept text without a final line end gets one before the new line.
std::string rewrite(std::string_view crontab, std::string_view line);

// Rewrites the crontab file at `path` (already mapped to this machine) as `rewrite` does:
// through a temporary file renamed over it, keeping its mode (a new crontab gets 0600). A
// missing file counts as empty. A missing folder of the crontab is made as the cron daemon makes
// it at its start (0700; the levels above it as any folder), so a line set before the daemon
// first ran is kept. On failure the old file stays and FsError is thrown.
void rewrite_file(const std::string& path, std::string_view line);

}  // namespace kiv::cron
