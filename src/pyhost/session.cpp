#include "pyhost/session.h"

#include <string>

#include "pyhost/module.h"
#include "pyhost/threads.h"

namespace kiv::host {
namespace {

bool looks_like_session(const py::handle& o) {
    return py::hasattr(o, "dialog_stack") && py::hasattr(o, "in_exec") && py::hasattr(o, "popCurrent");
}

py::object session_of(const py::handle& owner) {
    if (!owner || owner.is_none()) return py::none();
    if (looks_like_session(owner)) return py::reinterpret_borrow<py::object>(owner);
    py::object s = py::getattr(owner, "session", py::none());
    return !s.is_none() && looks_like_session(s) ? s : py::none();
}

// A restore gives a screen its exec back, which runs its exec hooks; one of them may open the
// failing screen again. The inner failure is left alone instead of going round for ever.
bool restoring = false;

}  // namespace

SessionWatch::SessionWatch(const py::handle& owner) {
    // The session is the main loop's: a handler run as a worker's target would see an open in
    // progress on the main loop as one that failed.
    if (!on_main_thread()) return;
    try {
        py::object s = session_of(owner);
        if (s.is_none() || !truthy(s.attr("in_exec"))) return;
        depth_ = py::len(s.attr("dialog_stack"));
        session_ = s;
    } catch (py::error_already_set&) {
        session_ = py::object();
    }
}

bool SessionWatch::restore(std::string_view where) {
    if (!session_ || restoring) return false;
    try {
        if (truthy(session_.attr("in_exec"))) return false;
        py::object stack = session_.attr("dialog_stack");
        if (py::len(stack) != depth_ + 1) return false;
        py::object current = session_.attr("current_dialog");
        py::object pushed = py::object(stack[py::int_(-1)])[py::int_(0)];
        if (current.is_none() || !pushed.is(current)) return false;
        const std::string name = py::str(py::type::of(current).attr("__name__"));
        restoring = true;
        const bool done = guarded(where, [&] { session_.attr("popCurrent")(); });
        restoring = false;
        if (done) log_error(where, "a screen did not open; " + name + " has its keys back");
        return done;
    } catch (py::error_already_set&) {
        restoring = false;
        return false;
    }
}

}  // namespace kiv::host
