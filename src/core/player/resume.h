// Resume points: which titles keep one, when a position is stored and offered again, and the
// texts of the resume question. Positions are 90 kHz ticks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::player {

constexpr long long kTicksPerSecond = 90000;
// Below this (66.67 seconds) nothing is stored and nothing is offered.
constexpr long long kResumeThreshold = 6000000;

// A trailer keeps no resume point and no bookmarks: the lower-cased title holds "- trailer", or
// the lower-cased second line holds "trailer".
bool is_trailer(std::string_view title, std::string_view title2);

// A play position counts only strictly between 0 and the length.
std::optional<long long> position_in_range(long long position, long long length);

// The played share, position × 100 / length with two decimals ("45.60"); nothing without a length.
std::optional<std::string> percentage_text(long long position, long long length);

// Whether stopping at `position` stores it.
bool worth_storing(std::optional<long long> position);

// A film whose service reports its end at a position in its last ten seconds has been played to
// its end (the host's own rule for resume points): it keeps no resume point. A receiver reports
// the last position a little below the length, never the length itself.
constexpr long long kEndMargin = 10 * kTicksPerSecond;
bool played_to_end(long long position, long long length);

// The time text (time_text of seekbar.h, "HH:MM:SS") offered by the resume question for a stored position, or nothing when no
// question is asked (below the threshold, or a hundred hours and more).
std::optional<std::string> resume_offer(long long stored);

// " (45.6%)" for a stored percentage; "" when there is none.
std::string percent_part(std::optional<double> percent);

// The key of a title's record in the points store, which takes only valid text. `title` is the
// title as UTF-8 with a lone surrogate as its three bytes (host::wtf8). A title of valid UTF-8 is
// its own key: the records stored so far rely on it. In any other, a name's byte the file-system
// decoding kept as a surrogate escape (or a stray byte) is written "\xe9", any other lone
// surrogate "\ud800" and a backslash "\\", so two such titles never share a key.
std::string points_key(std::string_view title);

}  // namespace kiv::player
