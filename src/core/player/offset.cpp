/*
 * Splits the offset display's status text at its last two colons and turns it into the line to
 * show and the marker's direction.
 */
#include "core/player/offset.h"

#include <cmath>
#include <string>

#include "core/player/numbers.h"
#include "core/text.h"

namespace kiv::player {

namespace {
// Python's float() of a text, blanks around it allowed.
std::optional<double> parse_real(std::string_view text) { return kiv::text::parse_number(kiv::text::trim(text)); }
}  // namespace

std::optional<OffsetStatus> offset_status(std::string_view text) {
    const auto last = text.rfind(':');
    // A colon at the very start leaves no room for a second one, and last - 1 would wrap round.
    if (last == std::string_view::npos || last == 0) return std::nullopt;
    const auto middle = text.rfind(':', last - 1);
    if (middle == std::string_view::npos) return std::nullopt;
    const std::string label(kiv::text::trim(text.substr(0, middle)));
    const auto number = parse_real(text.substr(middle + 1, last - middle - 1));
    const std::string direction(kiv::text::trim(text.substr(last + 1)));
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Fractions of a millisecond are dropped. "Subs:250:positive" gives "Subs 0.25s" and a step to
    // the right; a direction without "pos" goes left.
    const auto value = static_cast<long long>(*number);
    OffsetStatus s{};
    if (value == 60000) return OffsetStatus{false, 0, ""};
    s.change = true;
    s.marker_step = direction.find("pos") != std::string::npos ? 1 : -1;
    s.line = label + " " + float_text(static_cast<double>(value) / 1000.0) + "s";
    return s;
}

}  // namespace kiv::player
