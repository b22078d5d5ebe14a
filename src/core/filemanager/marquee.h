// The marquee of the file manager: a name too long for its row scrolls through a label laid over
// the selected row, one code point per step.
#pragma once

#include <string>
#include <string_view>

namespace kiv::filemanager::marquee {

constexpr long kFileLimit = 45;    // names of rows the pane cannot enter
constexpr long kFolderLimit = 50;  // names of rows the pane can enter
constexpr long kRowPitch = 80;     // pixels from one row to the next
constexpr long kInset = 75;        // label's distance from the pane's left edge
constexpr long kFirstStepMs = 800;
constexpr long kStepMs = 80;
constexpr std::string_view kGap = "          ";  // between the end of the name and its start

inline long limit(bool folder) { return folder ? kFolderLimit : kFileLimit; }

// Offset of row `index` inside a pane `pane_height` high (pane_height > 0): the rows wrap at the
// pane's height, as Python's floor modulo does.
long row_offset(long index, long pane_height);

// The selected row's text reduced to its last name: "/media/hdd/Some folder/" -> "Some folder".
std::string last_name(std::string_view row_text);

// text[start:] + text[:start], counted in code points.
std::string rotated(std::string_view text, size_t start);

// Whether a frame text of `frame_length` code points (name plus gap) still needs scrolling.
inline bool frame_scrolls(long frame_length, bool folder) { return frame_length - 10 >= limit(folder); }

}  // namespace kiv::filemanager::marquee
