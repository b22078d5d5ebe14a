// The subtitle quick menu without its widgets: its rows by subtitle kind, the delay steps of the
// digit keys and the frame-rate text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiv::tracks {

enum class SubtitleKind { Dvb, Teletext, Text };

// The host's subtitle settings (dotted keys below `config`) the menu lists for a kind, top first.
const std::vector<const char*>& quick_menu_keys(SubtitleKind kind);

// The settings the menu resynchronises after: the text-subtitle delay and frame rate.
extern const char* const kDelayKey;
extern const char* const kFpsKey;

// The delay after a digit key: half a second, five or thirty seconds earlier (1, 4, 7) or later
// (3, 6, 9) in ticks of the 90 kHz clock, 0 for the digit 0; then kept within the smallest and
// the largest choice. Other digits leave the delay as it was (still clamped).
long long delay_after_digit(int digit, long long delay, long long smallest, long long largest);

// The frame rate (frames a second times 1000) as "%6.3f" frames a second, or "" when there is
// none (0 or less).
std::string fps_text(double rate);
// What the label shows of it: the text without a trailing ".000".
std::string fps_label_text(const std::string& fps);

}  // namespace kiv::tracks
