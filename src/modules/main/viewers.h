// What the file manager's viewer screens share.
#pragma once

#include <functional>
#include <string>

#include "main.h"

namespace kiv::fm {

// Releases a screen's hosted message dialog (`cacheDialog`) when the screen closes: its own key
// map is switched off first (the host leaves a begun map bound after the delete), its timers
// stop (a countdown would tick into the deleted dialog), then the session deletes it.
void release_message_dialog(const py::object& self, const char* where);

// The record of the temporary files of the text viewer's saves (a box path mapped).
std::string save_record();

// The text of an error as Python's str() gives it: what the viewers show in their notices.
std::string error_text(const py::error_already_set& e);

// The text viewer's encoding when the detector names none, and for new characters in an ASCII
// file.
inline constexpr const char* kDefaultTextEncoding = "utf-8";

// Called between the small steps of a read: on a worker it may give the main loop the
// interpreter lock, and may throw to end a read nobody waits for any more.
using Pause = std::function<void()>;

// A list for rows of text (str only, so never part of a cycle) that the cyclic garbage collector
// does not look through: the young objects it goes over include a list just made, and one of half
// a million rows would cost the thread that collects next, the main loop as well, hundreds of ms.
py::list row_list(Py_ssize_t size = 0);

// A text file as the text viewer shows it: its bytes, the codec they were decoded in (None when
// the detector named none and the default one was used) and the rows of its lines, each ending
// in "\n" but a last line without an end, in two lists: one to show, one that keeps which rows
// were read (a save writes those back as the bytes they came from). Raises as reading or
// decoding does.
struct Loaded {
    py::object encoding;
    py::bytes raw;
    py::list rows;
    py::list read_rows;
};
Loaded load_text(const std::string& path, const Pause& pause);

}  // namespace kiv::fm
