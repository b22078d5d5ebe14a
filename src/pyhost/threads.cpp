#include "pyhost/threads.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unordered_map>

#include "core/process.h"
#include "pyhost/boundary.h"
#include "pyhost/module.h"
#include "pyhost/session.h"

namespace kiv::http {
// Only the modules that speak to the web link the HTTP client (kiv_http); in the others this
// weak reference stays empty, and there is no transfer to end.
[[gnu::weak]] void stop_all();
}  // namespace kiv::http

namespace kiv::host {

// ---------------------------------------------------------------- the exit rule

namespace {

enum class Kind : unsigned char { unknown, main, joined, daemon };

struct ThreadMark {
    Kind kind = Kind::unknown;
    int depth = 0;  // ModuleCalls open on this thread
};
thread_local ThreadMark mark;

// A worker the exit waits for while the file system of `probe` answers.
struct Awaited {
    std::string name;
    std::string probe;
    bool done = false;
};

// Leaked on purpose: parked threads may still look at it while the process ends.
struct ExitState {
    std::mutex mu;
    std::condition_variable cv;
    bool exiting = false;
    std::atomic<bool> loop_over{false};  // the exit hook has begun: the main loop runs no more posts
    int busy = 0;  // daemon workers in the module's code with the lock (or taking it back)
    std::vector<std::shared_ptr<Awaited>> awaited;  // the workers of start_thread_awaited under way
    std::atomic<unsigned long> main_ident{0};
};

ExitState& exit_state() {
    static auto* s = new ExitState;
    return *s;
}

// With the lock held. A thread that cannot be told counts as a daemon: parking is always safe.
Kind thread_kind() {
    if (mark.kind != Kind::unknown) return mark.kind;
    ExitState& s = exit_state();
    Kind kind = Kind::daemon;
    try {
        py::object threading = py::module_::import("threading");
        if (s.main_ident == 0) s.main_ident = threading.attr("main_thread")().attr("ident").cast<unsigned long>();
        if (PyThread_get_thread_ident() == s.main_ident)
            kind = Kind::main;
        else if (!truthy(threading.attr("current_thread")().attr("daemon")))
            kind = Kind::joined;
    } catch (const py::error_already_set&) {
    }
    mark.kind = kind;
    return kind;
}

bool interpreter_finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

// Sleeps until the process ends; the thread holds no lock and touches nothing any more.
[[noreturn]] void park() {
    for (;;) ::pause();
}

// How long the exit waits for an awaited worker before it looks again whether its file system
// answers.
constexpr std::chrono::milliseconds kLookAgain{1000};

// Waits, without the lock, for the awaited workers while their file systems answer: a look at
// the folder by a thread of its own (a statfs, which a network file system asks its server) that
// does not come back within kExitWait leaves its worker to itself. The look, left waiting in turn,
// ends with the process. Gives the workers it left, with why.
std::vector<std::pair<std::string, std::string>> wait_for_awaited(ExitState& s) {
    std::vector<std::pair<std::string, std::string>> left;
    std::unique_lock<std::mutex> lock(s.mu);
    while (!s.awaited.empty()) {
        const std::shared_ptr<Awaited> next = s.awaited.front();
        auto answered = std::make_shared<bool>(false);
        lock.unlock();
        std::thread([&s, answered, probe = next->probe] {
            struct statfs fs {};
            ::statfs(probe.c_str(), &fs);
            std::lock_guard<std::mutex> guard(s.mu);
            *answered = true;
            s.cv.notify_all();
        }).detach();
        lock.lock();
        s.cv.wait_for(lock, kExitWait, [&] { return next->done || *answered; });
        if (!next->done && !*answered) {
            std::erase(s.awaited, next);
            left.emplace_back("thread " + next->name, "left at exit, as " + next->probe + " does not answer");
            continue;
        }
        s.cv.wait_for(lock, kLookAgain, [&] { return next->done; });
    }
    return left;
}

// The module's exit hook, on the main thread with the lock, before the interpreter joins its
// threads and finalizes.
void on_exit() {
    ExitState& s = exit_state();
    s.loop_over = true;
    {
        PyThreadState* main = PyEval_SaveThread();
        const auto left = wait_for_awaited(s);
        PyEval_RestoreThread(main);
        for (const auto& [where, line] : left) log_error(where, line);
    }
    {
        std::lock_guard<std::mutex> lock(s.mu);
        s.exiting = true;
    }
    kiv::process::stop_all();
    if (kiv::http::stop_all) kiv::http::stop_all();
    std::unique_lock<std::mutex> lock(s.mu);
    if (s.busy == 0) return;
    // The busy workers need the lock to reach their next wait or their end.
    PyThreadState* main = PyEval_SaveThread();
    s.cv.wait_for(lock, kExitWait, [&s] { return s.busy == 0; });
    lock.unlock();
    PyEval_RestoreThread(main);
}

}  // namespace

bool main_loop_over() { return exit_state().loop_over.load(); }

void arm_exit_rule() {
    static bool armed = false;  // once per module: each has its own children and workers
    if (armed) return;
    armed = true;
    py::object threading = py::module_::import("threading");
    exit_state().main_ident = threading.attr("main_thread")().attr("ident").cast<unsigned long>();
    py::object hook = py::cpp_function([] { on_exit(); });
    // Called before non-daemon threads are joined, so their children end too. An interpreter
    // without it (or one already shutting down) has atexit, which runs before it finalizes.
    try {
        threading.attr("_register_atexit")(hook);
    } catch (const py::error_already_set&) {
        py::module_::import("atexit").attr("register")(hook);
    }
}

Unlocked::Unlocked() : daemon_(thread_kind() == Kind::daemon) {
    if (daemon_ && mark.depth > 0) {
        ExitState& s = exit_state();
        std::lock_guard<std::mutex> lock(s.mu);
        if (--s.busy == 0) s.cv.notify_all();
    }
    state_ = PyEval_SaveThread();
}

Unlocked::~Unlocked() {
    if (daemon_) {
        ExitState& s = exit_state();
        std::unique_lock<std::mutex> lock(s.mu);
        // Finalizing without our hook having run: an interpreter that never called it.
        if (s.exiting || interpreter_finalizing()) {
            lock.unlock();
            park();
        }
        if (mark.depth > 0) ++s.busy;
    }
    PyEval_RestoreThread(state_);
}

ModuleCall::ModuleCall() {
    if (thread_kind() != Kind::daemon) return;
    ExitState& s = exit_state();
    std::unique_lock<std::mutex> lock(s.mu);
    if (s.exiting) {
        if (mark.depth > 0 && --s.busy == 0) s.cv.notify_all();
        lock.unlock();
        PyEval_SaveThread();
        park();
    }
    if (mark.depth++ == 0) ++s.busy;
    counted_ = true;
}

ModuleCall::~ModuleCall() {
    if (!counted_) return;
    ExitState& s = exit_state();
    std::lock_guard<std::mutex> lock(s.mu);
    if (--mark.depth == 0 && --s.busy == 0) s.cv.notify_all();
}

bool on_main_thread() { return thread_kind() == Kind::main; }

// ---------------------------------------------------------------- posting to the main loop

namespace {

// Work handed from any thread to the main loop. The lock guards only the C++ queue: nothing
// calls into Python while holding it, and a thread that waits for it has given up the GIL, so
// the main loop and a posting thread can never wait for each other.
//
// The wake-up is the host's message pump (its send may come from any thread). An image without
// the pump gets a 50 ms timer on the main loop instead; it is armed on the main loop and keeps
// running from then on, because a worker may not touch a timer and a stopped timer would leave a
// later post waiting for ever. Leaked on purpose: it holds Python objects that must not be
// released after the interpreter has gone.
struct Poster {
    std::mutex mu;
    std::deque<std::function<void()>> queue;
    py::object pump;
    py::object timer;
    py::object drain_fn;

    bool take(std::function<void()>& fn) {
        std::lock_guard<std::mutex> lock(mu);
        if (queue.empty()) return false;
        fn = std::move(queue.front());
        queue.pop_front();
        return true;
    }

    // Runs the calls queued as it began. One posted meanwhile (a slice that posts its next) waits
    // for its own wake-up (the pump delivers each value sent): the loop's other work goes first.
    void drain() {
        size_t queued = 0;
        {
            std::lock_guard<std::mutex> lock(mu);
            queued = queue.size();
        }
        std::function<void()> fn;
        for (; queued > 0 && take(fn); --queued) {
            guarded("main loop post", fn);
            fn = nullptr;
        }
        if (timer) {
            // without a pump: at the loop's next turn while calls wait, else at the next tick
            bool left = false;
            {
                std::lock_guard<std::mutex> lock(mu);
                left = !queue.empty();
            }
            timer.attr("start")(left ? 0 : 50, left);
        }
    }

    // Main loop only: makes the wake-up, and re-arms the fallback timer when a reset of the
    // loop has stopped it.
    void ensure() {
        if (pump) return;
        if (timer) {
            if (!truthy(timer.attr("isActive")())) timer.attr("start")(50, false);
            return;
        }
        py::object enigma = py::module_::import("enigma");
        if (py::hasattr(enigma, "ePythonMessagePump")) {
            drain_fn = py::cpp_function([this](py::object) { drain(); });
            pump = enigma.attr("ePythonMessagePump")();
            pump.attr("recv_msg").attr("get")().attr("append")(drain_fn);
        } else {
            drain_fn = py::cpp_function([this]() { drain(); });
            timer = enigma.attr("eTimer")();
            timer.attr("callback").attr("append")(drain_fn);
            timer.attr("start")(50, false);
        }
    }

    void push(std::function<void()> fn) {
        if (on_main_thread()) ensure();
        {
            Unlocked unlocked;
            std::lock_guard<std::mutex> lock(mu);
            queue.push_back(std::move(fn));
        }
        if (pump) pump.attr("send")(0);
    }
};

Poster& poster() {
    static Poster* p = new Poster;
    return *p;
}

using AliveFlag = std::shared_ptr<std::atomic<bool>>;

struct Tracked {
    AliveFlag flag;
    py::object weak;  // drops the entry when the screen object goes away
};

// Screens by identity; an entry outlives the screen's cleared attributes after close. Only
// touched with the GIL held.
std::unordered_map<PyObject*, Tracked>& tracked() {
    static auto* m = new std::unordered_map<PyObject*, Tracked>;
    return *m;
}

AliveFlag alive_flag(const py::object& screen) {
    PyObject* key = screen.ptr();
    auto it = tracked().find(key);
    if (it != tracked().end()) return it->second.flag;
    auto flag = std::make_shared<std::atomic<bool>>(true);
    py::object weak = py::module_::import("weakref").attr("ref")(
        screen, py::cpp_function([key](py::object) { tracked().erase(key); }));
    tracked().emplace(key, Tracked{flag, weak});
    screen.attr("onClose").attr("append")(py::cpp_function([flag]() { flag->store(false); }));
    return flag;
}

}  // namespace

py::object start_thread(const std::string& name, std::function<void()> fn, bool daemon) {
    py::object threading = py::module_::import("threading");
    if (on_main_thread()) poster().ensure();
    py::object target = py::cpp_function([fn = std::move(fn), name]() {
        ModuleCall call;
        guarded("thread " + name, fn);
    });
    py::object t = threading.attr("Thread")(py::arg("target") = target, py::arg("name") = name,
                                            py::arg("daemon") = daemon);
    t.attr("start")();
    return t;
}

py::object start_thread_awaited(const std::string& name, std::function<void()> fn, const std::string& probe) {
    auto awaited = std::make_shared<Awaited>();
    awaited->name = name;
    awaited->probe = probe;
    {
        std::lock_guard<std::mutex> lock(exit_state().mu);
        exit_state().awaited.push_back(awaited);
    }
    // done however fn ends (start_thread logs what escapes it)
    struct Done {
        std::shared_ptr<Awaited> awaited;
        ~Done() {
            ExitState& s = exit_state();
            std::lock_guard<std::mutex> lock(s.mu);
            awaited->done = true;
            std::erase(s.awaited, awaited);
            s.cv.notify_all();
        }
    };
    try {
        return start_thread(
            name, [fn = std::move(fn), awaited] {
                Done done{awaited};
                fn();
            });
    } catch (...) {
        Done never_started{awaited};
        throw;
    }
}

void post(std::function<void()> fn) { poster().push(std::move(fn)); }

void track_screen(const py::object& screen) {
    alive_flag(screen);
    if (on_main_thread()) poster().ensure();
}

bool closed(const py::object& screen) {
    auto it = tracked().find(screen.ptr());
    return it != tracked().end() && !it->second.flag->load();
}

void post_to(const py::object& screen, std::function<void()> fn) {
    AliveFlag flag = alive_flag(screen);
    // Inside the screen's session watch, as its handlers: an open that fails in the call gives
    // the screen its keys back.
    poster().push([flag, screen, fn = std::move(fn)]() {
        if (flag->load()) guarded("main loop post", screen, fn);
    });
}

void post_to(const py::object& screen, std::function<void()> fn, std::function<void()> dropped) {
    AliveFlag flag = alive_flag(screen);
    poster().push([flag, screen, fn = std::move(fn), dropped = std::move(dropped)]() {
        if (flag->load())
            guarded("main loop post", screen, fn);
        else
            guarded("main loop post", dropped);
    });
}

}  // namespace kiv::host
