#include "core/player/resume.h"

#include <cmath>

#include "core/player/numbers.h"
#include "core/player/seekbar.h"
#include "core/text.h"

namespace kiv::player {

bool is_trailer(std::string_view title, std::string_view title2) {
    return text::ascii_lower(title).find("- trailer") != std::string::npos ||
           text::ascii_lower(title2).find("trailer") != std::string::npos;
}

std::optional<long long> position_in_range(long long position, long long length) {
    if (position > 0 && position < length) return position;
    return std::nullopt;
}

std::optional<std::string> percentage_text(long long position, long long length) {
    if (length <= 0) return std::nullopt;
    return text::fixed(static_cast<double>(position) * 100.0 / static_cast<double>(length), 2);
}

bool worth_storing(std::optional<long long> position) { return position && *position >= kResumeThreshold; }

bool played_to_end(long long position, long long length) {
    return length > 0 && position > 0 && position >= length - kEndMargin;
}

std::optional<std::string> resume_offer(long long stored) {
    if (stored < kResumeThreshold) return std::nullopt;
    std::string text = time_text(stored);
    if (text.size() != 8) return std::nullopt;
    return text;
}

std::string percent_part(std::optional<double> percent) {
    if (!percent) return "";
    return " (" + float_text(*percent) + "%)";
}

}  // namespace kiv::player
