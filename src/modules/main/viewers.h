// What the file manager's viewer screens share.
#pragma once

#include <string>

#include "main.h"

namespace kiv::fm {

// Releases a screen's hosted message dialog (`cacheDialog`) when the screen closes: its own key
// map is switched off first (the host leaves a begun map bound after the delete), its timers
// stop (a countdown would tick into the deleted dialog), then the session deletes it.
void release_message_dialog(const py::object& self, const char* where);

// The text of an error as Python's str() gives it: what the viewers show in their notices.
std::string error_text(const py::error_already_set& e);

// The text viewer's encoding when the detector names none, and for a save that the file's own
// encoding cannot hold.
inline constexpr const char* kDefaultTextEncoding = "utf-8";

// A text file's bytes decoded in the encoding the module's bound detector names (`encoding`:
// None when it names none and the default one was used). Raises as decoding does.
struct Decoded {
    py::object encoding;
    py::str text;
};
Decoded decode_text(const std::string& content, const py::bytes& data);

}  // namespace kiv::fm
