// A film or a song whose name is not UTF-8 (Latin-1 names on a FAT stick, code page 437 names an
// extraction keeps): both host families take a service's path only as valid text, so the host
// is handed a link of ours with a UTF-8 name that leads to the file. The links of a process live
// in a folder of its own under /tmp/kiv-play (local: making one waits on no share, and the file
// itself is not looked at); whoever made one removes it when the playback ends, and the folders
// that a run cut short left are removed when a module that plays starts.
//
// /tmp is everyone's: /tmp/kiv-play is used only when it is a folder of this user's with mode
// 0700 (made by us when it is not there), as its open descriptor shows, never through a link or
// a name that may have changed since it was looked at. Whatever else stands there (a link, a file,
// a folder of another owner or open to others) is neither written into nor cleaned.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv::play_links {

// The links cannot be had; `what()` says why, in words for the user ("/tmp/kiv-play is a link").
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the user reads when a file cannot be played for that: "%s" takes Unavailable's words.
inline constexpr const char* kCannotPlay =
    "This file cannot be played: its name is not UTF-8, so it plays through a link in /tmp/kiv-play, and %s.";

// Whether the host takes `path` as it is (valid UTF-8).
bool host_takes(std::string_view path);

// The folder that holds this process's links.
std::string folder();

// A link with a UTF-8 name to `path`, a full path (the bytes the kernel reads: up to a NUL),
// kept in the extension of the file where that is plain text, as the back-ends choose by it.
// The same file gives the same name, so what the host keys by the path stays the same from play
// to play. Throws Unavailable when the link cannot be made.
std::string make(std::string_view path);

// Removes `link` when it is one of ours; any other path is left alone.
void remove(std::string_view link);

// Whether `path` names a link of ours.
bool is_ours(std::string_view path);

// Removes the link folders of processes that no longer run; what is not ours is left alone.
void remove_leftovers();

}  // namespace kiv::play_links
