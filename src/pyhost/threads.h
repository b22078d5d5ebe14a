// Threads and the main loop. Widgets, timers, maps and the session belong to the host's main
// loop: a worker computes, then hands the rest to the main loop with `post` or `post_to`.
//
// Interpreter exit. A daemon worker that waits without the interpreter lock must never take it
// back once the interpreter finalizes: the interpreter ends the thread there (pthread_exit, a
// forced unwind of its stack; newer interpreters hang it instead), and an unwind through a
// destructor aborts the whole process. Parking is safe under both. So every wait goes through
// `Unlocked`, and every call into the module from another thread carries a `ModuleCall` (the
// class builder, `start_thread` and `module_call` add it). The module's exit hook runs
// before the interpreter joins its threads: it waits for the workers of start_thread_awaited
// while their file systems answer, ends the module's running children and transfers, then waits
// at most kExitWait for daemon workers busy in the module's code with the lock. From then on a
// daemon worker parks (sleeps until the process ends, holding nothing) where a wait ends or
// where it would enter the module. A thread the interpreter joins at exit (not a
// daemon) goes on as usual: its child is ended, and the interpreter finalizes only after it.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>
#include <string>

namespace kiv::host {
namespace py = pybind11;

bool on_main_thread();

// The longest the exit hook waits for daemon workers still busy in the module's code.
constexpr std::chrono::milliseconds kExitWait{2000};

// True once the module's exit hook has begun: the main loop runs no more posted calls (a worker
// that waits for one does the work itself, as a joined thread must end for the exit to go on).
bool main_loop_over();

// Registers the module's exit hook (KIV_MODULE does it while the module loads, on the main
// thread).
void arm_exit_rule();

// In place of py::gil_scoped_release around blocking work that touches no Python object:
//     kiv::shell::Result r;
//     {
//         host::Unlocked unlocked;
//         r = kiv::shell::run(line);
//     }
// A daemon worker whose wait ends after the exit hook parks in the destructor instead of taking
// the lock back.
class Unlocked {
public:
    Unlocked();
    ~Unlocked();
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    PyThreadState* state_;
    bool daemon_;
};

// Marks a call into the module's code (with the lock held) for the time it runs. On a daemon
// worker after the exit hook it parks at once.
class ModuleCall {
public:
    ModuleCall();
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

private:
    bool counted_ = false;
};

// Starts a named Python thread running `fn` (called with the GIL held; release it around
// blocking work with `Unlocked`). An error escaping `fn` is logged.
py::object start_thread(const std::string& name, std::function<void()> fn, bool daemon = true);
// As start_thread, a daemon worker that writes to a file system which may stop answering (a
// network share whose server has gone): the module's exit waits for it as long as that file
// system answers (a look at the folder `probe` comes back within kExitWait), and no longer: a
// write still waiting then is left as a power cut would leave it, and logged.
py::object start_thread_awaited(const std::string& name, std::function<void()> fn, const std::string& probe);

// Hands `fn` to the host's main loop; callable from any thread. An error escaping `fn` is logged.
void post(std::function<void()> fn);
// As post, but `fn` is dropped when `screen` has closed in the meantime, and runs inside the
// screen's session watch (session.h) as its handlers do.
void post_to(const py::object& screen, std::function<void()> fn);
// As post_to, but when `screen` has closed `dropped` runs in place of `fn`, on the main loop: what
// a worker made for the screen (a folder, a child) is undone even when nobody reads its report.
void post_to(const py::object& screen, std::function<void()> fn, std::function<void()> dropped);
// Arms closed-screen tracking for `screen` (post_to does it on first use; call it on the main
// loop, for example in the constructor, so the close hook is in place before any worker runs).
void track_screen(const py::object& screen);
// True once a tracked screen has closed (its attributes are gone then): a late report for it
// must do nothing. A screen never tracked counts as open.
bool closed(const py::object& screen);

}  // namespace kiv::host
