#include "core/player/resume.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/player/numbers.h"
#include "core/player/seekbar.h"

namespace kiv::player {

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

bool is_trailer(std::string_view title, std::string_view title2) {
    return lower(title).find("- trailer") != std::string::npos || lower(title2).find("trailer") != std::string::npos;
}

std::optional<long long> position_in_range(long long position, long long length) {
    if (position > 0 && position < length) return position;
    return std::nullopt;
}

std::optional<std::string> percentage_text(long long position, long long length) {
    if (length <= 0) return std::nullopt;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(position) * 100.0 / static_cast<double>(length));
    return std::string(buf);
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
