// The technical line of the movie-information overlay: from the probe tool's JSON report of the
// played item, or, when the probe fails, from the host's service information.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kiv::player {

// ---------------------------------------------------------------- from the probe's report

// "16:9", "2.39:1" ... for a decimal ratio: snapped to the common cinema ratios, else the ratio
// with two decimals and ":1".
std::string snap_aspect(double ratio);

// The outcome of reading a report: the line to show, no video stream (nothing is shown), or a
// report that could not be read (the overlay falls back to the service information).
struct NoVideo {};
struct Unreadable {
    std::string reason;
};
using ReportLine = std::variant<std::string, NoVideo, Unreadable>;

// "3840x2160 | 16:9 | 23.976 | hevc | 10-bit | HDR10 | 9.88 Mbps" from ffprobe's JSON
// (-show_streams -show_format).
ReportLine report_line(std::string_view json_text);

// ---------------------------------------------------------------- from the service information

// What the host's service information says. `codec` is the converter table's entry for the video
// type, or the raw number when there is no entry or no table.
struct ServiceFacts {
    std::variant<std::string, long long> codec = 0LL;
    long long width = 0, height = 0;
    long long frame_rate = 0;                  // thousandths of a frame per second
    std::optional<long long> aspect;           // the aspect code when the answer is a number
    long long gamma = 0;
};

// The fallback line ("1920x1080  |  16:9  |  25 fps  |  SDR  |  hevc"); nothing when the
// gamma value has no entry (below -5), which leaves the line as it was.
std::optional<std::string> fallback_line(const ServiceFacts& f);

}  // namespace kiv::player
