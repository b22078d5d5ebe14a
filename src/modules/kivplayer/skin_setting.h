// The player's skin folder setting, shared by the player module and its track menu.
#pragma once

#include <string>

#include "pyhost/pyhost.h"

namespace kiv::player {

// The skin folder name as each skinned class reads it while it is defined: the player's
// `default_skin` setting, or "corvel" when it cannot be read.
inline std::string read_skin_setting() {
    try {
        return pybind11::str(
            host::global("config").attr("plugins").attr("kivplayer").attr("default_skin").attr("value"));
    } catch (pybind11::error_already_set&) {
        return "corvel";
    }
}

}  // namespace kiv::player
