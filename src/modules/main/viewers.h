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

}  // namespace kiv::fm
