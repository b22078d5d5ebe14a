// Threads and the main loop. Widgets, timers, maps and the session belong to the host's main
// loop: a worker computes, then hands the rest to the main loop with `post` or `post_to`.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <string>

namespace kiv::host {
namespace py = pybind11;

bool on_main_thread();

// Starts a named Python thread running `fn` (called with the GIL held; release it around
// blocking work with py::gil_scoped_release). An error escaping `fn` is logged.
py::object start_thread(const std::string& name, std::function<void()> fn, bool daemon = true);

// Hands `fn` to the host's main loop; callable from any thread. An error escaping `fn` is logged.
void post(std::function<void()> fn);
// As post, but `fn` is dropped when `screen` has closed in the meantime.
void post_to(const py::object& screen, std::function<void()> fn);
// Arms closed-screen tracking for `screen` (post_to does it on first use; call it on the main
// loop, for example in the constructor, so the close hook is in place before any worker runs).
void track_screen(const py::object& screen);
// True once a tracked screen has closed (its attributes are gone then): a late report for it
// must do nothing. A screen never tracked counts as open.
bool closed(const py::object& screen);

}  // namespace kiv::host
