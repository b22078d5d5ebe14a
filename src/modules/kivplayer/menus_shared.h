// What the player menus' files share: the package's translation as the plain menu rules take it,
// the text of a failure as a message shows it, and the openers' two guards.
#pragma once

#include <string>

#include "core/player/menus.h"
#include "player_screen.h"

namespace kiv::player {

// The package's `_` for the rules of core/player/menus.
menus::Translate translator();

// Python's str() of the error a step raised.
py::str failure_text(const std::exception& e);

// The movie-information overlay's hooks, also called from C++ where a failure must reach the caller.
void spoiler_info_stop(py::object self);

// A module of the player package, imported when it is needed ("filters", "trackmenu").
py::object package_module(const char* name);

}  // namespace kiv::player
