#include "pyhost/threads.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "pyhost/boundary.h"
#include "pyhost/module.h"

namespace kiv::host {

bool on_main_thread() {
    py::object threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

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

    void drain() {
        std::function<void()> fn;
        while (take(fn)) {
            guarded("main loop post", fn);
            fn = nullptr;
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
            py::gil_scoped_release nogil;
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
    py::object target = py::cpp_function([fn = std::move(fn), name]() { guarded("thread " + name, fn); });
    py::object t = threading.attr("Thread")(py::arg("target") = target, py::arg("name") = name,
                                            py::arg("daemon") = daemon);
    t.attr("start")();
    return t;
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
    poster().push([flag, fn = std::move(fn)]() {
        if (flag->load()) fn();
    });
}

}  // namespace kiv::host
