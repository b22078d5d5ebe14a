// The subtitle-offset display's status text: "<label>:<milliseconds>:<direction>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::player {

struct OffsetStatus {
    bool change;        // false at the 60000 limit: the display stays as it is
    int marker_step;    // +1 right ("pos" in the direction), -1 left
    std::string line;   // "<label> <seconds>s"
};

// The fields are taken at the last two colons, so a label that holds ":" still reads. Nothing
// when the text has fewer than three fields or no number in the middle one.
std::optional<OffsetStatus> offset_status(std::string_view text);

}  // namespace kiv::player
