/*
 * Converts between ticks, percent of the film, cursor pixels and clock text for a seek bar. A seek
 * starts from the percent of the current position, is moved by steps, and is turned back into
 * ticks at the end.
 */
#include "core/player/seekbar.h"

#include <cstdio>

#include "core/player/numbers.h"

namespace kiv::player {

double start_percent(long long length, long long position) {
    if (position <= 0) return 0.0;
    return static_cast<double>(position) * 100.0 / static_cast<double>(length);
}

double step_back(double percent, int step) {
    // Steps are tenths of a percent: 19 moves the target by 1.9.
    const double p = percent - static_cast<double>(step) / 10.0;
    return p < 0.0 ? 0.0 : p;
}

double step_forward(double percent, int step) {
    const double p = percent + static_cast<double>(step) / 10.0;
    return p > 100.0 ? 100.0 : p;
}

long long target_ticks(long long length, double percent) {
    return static_cast<long long>(static_cast<double>(length) / 100.0 * percent);
}

double cursor_x(const SeekbarSettings& s, double percent) { return s.left_pos + s.jump * percent; }

std::string time_text(long long ticks) {
    const double t = static_cast<double>(ticks);
    // Each part is cut, not rounded: 6000000 ticks are 66.67 seconds and read "00:01:06".
    const auto hours = static_cast<long long>(t / 3600 / 90000);
    const auto minutes = static_cast<long long>(py_mod(t / 60 / 90000, 60));
    const auto seconds = static_cast<long long>(py_mod(t / 90000, 60));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", hours, minutes, seconds);
    return buf;
}

}  // namespace kiv::player
