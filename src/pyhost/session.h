// A screen open that fails half-way. The host's Session.open takes the current screen's keys
// (pushCurrent: it leaves exec) before it makes the new screen, and nothing gives them back when
// the constructor or the skin fails: the screen stays on top with no key reaching it, and every
// later open is refused ("modal open are allowed only from a screen which is modal!"). Catching
// and logging the error is not enough; the screen must get its exec back.
//
//     host::SessionWatch watch(self);       // before the work that may open screens
//     ...                                   // an open fails inside, the error is caught
//     watch.restore("tManager.keyOk");      // the panel has its keys again
//
// Every `handler`, timer and posted call of a screen runs inside such a watch; code that catches
// a failed open itself and then opens something else (a message instead) restores first.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string_view>
#include <utility>

#include "pyhost/boundary.h"

namespace kiv::host {
namespace py = pybind11;

class SessionWatch {
public:
    // `owner` is a session, or an object that keeps one as `session` (a screen); anything else,
    // and any thread but the main loop's, watches nothing. Never raises.
    explicit SessionWatch(const py::handle& owner);
    // When the session was in exec at the start and is now out of exec with the screen it
    // started from pushed once more on top of its stack (an open that failed after the push),
    // gives that screen its exec back, logs it under `where` and returns true. Never raises.
    bool restore(std::string_view where);

private:
    py::object session_;
    std::size_t depth_ = 0;
};

// `guarded` for a call the host makes on behalf of `owner` (a screen or a session): the error is
// logged, and a screen open that failed inside gives the screen its keys back.
template <class F>
bool guarded(std::string_view where, const py::handle& owner, F&& f) {
    SessionWatch watch(owner);
    const bool ok = guarded(where, std::forward<F>(f));
    watch.restore(where);
    return ok;
}

}  // namespace kiv::host
