// The C++ side of talking to the host, by concern. How a screen is written with it:
// src/pyhost/README.md.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "pyhost/boundary.h"  // log lines, the guarded host boundary, exception translation
#include "pyhost/classes.h"   // ClassBuilder: host classes with def / handler tables, skins
#include "pyhost/commands.h"  // shell lines and quoting
#include "pyhost/console.h"   // the host's Console, any output shown safely
#include "pyhost/module.h"    // KIV_MODULE, imports, module globals, translation, config
#include "pyhost/path.h"      // Path: file names as bytes
#include "pyhost/pictures.h"  // picture files handed to the host's loaders and decoder
#include "pyhost/screen.h"    // entries, key maps, timers, widget calls
#include "pyhost/session.h"   // a screen open that failed half-way: the keys given back
#include "pyhost/threads.h"   // threads and posting to the main loop

#include "core/paths.h"

namespace kiv::host {
// Box path mapped under KIV_ROOT.
inline std::string box(std::string_view p) { return kiv::paths::box(p); }
}  // namespace kiv::host
