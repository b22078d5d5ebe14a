// The seek bar's model: where the target stands in percent of the film, how the keys move it,
// where the cursor goes and what time the target shows. Positions are 90 kHz ticks.
#pragma once

#include <string>

namespace kiv::player {

struct SeekbarSettings {
    int left_pos = 1;       // cursor x at 0 percent
    int top_pos = 941;      // cursor y
    double jump = 19.15;    // cursor pixels per percent
    int small_step = 19;    // left and right, tenths of a percent
    int big_step = 95;      // down and up, tenths of a percent
};

// Percent of the film at `position`; 0 when the position is not past the start. Not clamped:
// a position beyond the length gives more than 100.
double start_percent(long long length, long long position);

// The target after one key: back clamps at 0, forward at 100.
double step_back(double percent, int step);
double step_forward(double percent, int step);

// The tick count the target stands for, and the cursor's x for it.
long long target_ticks(long long length, double percent);
double cursor_x(const SeekbarSettings& s, double percent);

// "HH:MM:SS" of a tick count; the hours take as many digits as they need.
std::string time_text(long long ticks);

}  // namespace kiv::player
