// The player's title lines: the display title from a release-name parse, the remote note of the
// "Loading" notice, the short title the lookups search for, the status file's second line, and a
// source as a log line may name it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::player {

// One field of a release-name parse as the player reads it: missing, present with a usable value
// (a text for the title, an integer for season and episode, the year's text form), or present
// with a value of another kind (a list of seasons, a title that is no text).
struct ParseField {
    enum Kind { Missing, Value, Other } kind = Missing;
    std::string text;     // Value: the title, or the year's text
    long long number = 0;  // Value: season or episode
};

struct ReleaseParse {
    ParseField title, season, episode, year;
};

// The display title of a parse: "Show (S01E02)" with season and episode, else "Film (2019)"
// with a year, else the parsed title alone. Nothing when the player keeps the title it was
// opened with (no title in the parse, or a field of the wrong kind).
std::optional<std::string> display_title(const ReleaseParse& parse);

// True for a source read over the network: it begins with "http", "ftp://", "sftp://",
// "rtmp://" or "rtsp://".
bool is_remote_source(std::string_view source);

// The title up to its first "(", without surrounding white space.
std::string short_title(std::string_view title);

// The status file's text as the second line: without surrounding white space, a single blank
// when nothing is left.
std::string status_line(std::string_view content);

// A source for a log line: an address keeps everything but the user name and password that may
// stand before its host ("http://user:secret@host/x" gives "http://***@host/x").
std::string loggable_source(std::string_view source);

}  // namespace kiv::player
