// The video-mode selector's rules without the chooser: the rows it offers from the driver's
// mode line, their keys, the row it starts on and what an answer writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::player {

struct ModeRow {
    std::string text;   // what the chooser shows
    std::string value;  // what the driver file gets ("" for the header and the separator)
};

// "1080p24" -> "1080p@24hz" (i50, i60, p23, p24, p25, p29, p30, p50; others unchanged).
std::string mode_display(std::string_view name);

// The mode names of the driver's first line: line feeds, "pal " and "ntsc " removed, then split
// at every single blank (two blanks give an empty name).
std::vector<std::string> mode_names(std::string_view first_line);

// "Playing Video: 1920x1080@50.0hz" from the width, height and thousandths of a hertz.
std::string playing_header(long long width, long long height, long long millihertz);

// Header, separator, one row per mode name.
std::vector<ModeRow> mode_rows(const std::string& header, const std::vector<std::string>& names);

// The chooser's keys, matched to the rows by position.
std::vector<std::string> mode_keys();

// The last row whose value is the current mode, else 0 (the header).
int mode_start_row(const std::vector<ModeRow>& rows, std::string_view current);

// What a chosen value writes to the driver's mode file: only a non-empty value that the list
// offered as a mode; the header, the separator, "exit" and "auto" write nothing.
std::optional<std::string> mode_to_write(const std::vector<ModeRow>& offered, std::string_view value);

}  // namespace kiv::player
