/*
 * Holds the glue between the C++ modules and the host's Python: the check before a module starts,
 * imports, class building, logging, shell commands, configuration lookup and threads. Work for the
 * main loop goes through one Poster: any thread queues a function, and the main loop drains the
 * queue when a pump message or a 50 ms timer wakes it. Poster::ensure makes that wake-up and runs
 * only on the main thread, so a job queued by a worker before then waits in the queue. Work posted
 * for a screen also carries a shared flag that the screen's onClose clears.
 */
#include "pyhost/pyhost.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace kiv::host {

// ---------------------------------------------------------------- module start

namespace {
std::set<std::string>& started_modules() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

// On false a Python exception is set, and the caller must let it reach the interpreter. The name
// is only looked up here; until module_started records it, a start that failed can be tried again.
bool module_may_start(const char* name) {
    if (started_modules().count(name)) {
        std::string msg = std::string("Module '") + name +
                          "' has already been imported. Re-initialisation is not supported.";
        PyErr_SetString(PyExc_ImportError, msg.c_str());
        return false;
    }
    // The running interpreter, not the headers this was compiled with.
    int major = 0, minor = 0;
    // A version text beginning "3.12.4" gives 3 and 12, which leads to the warning below but still
    // lets the module start.
    std::sscanf(Py_GetVersion(), "%d.%d", &major, &minor);
    if (major != 3 || minor != 13) {
        std::string msg = std::string("Module '") + name + "' is built for Python 3.13, running on Python " +
                          std::to_string(major) + "." + std::to_string(minor);
        // The result is non-zero when the warning filters turn warnings into errors; the exception
        // is then already set and the start must stop.
        if (PyErr_WarnEx(PyExc_RuntimeWarning, msg.c_str(), 1) != 0) return false;
    }
    return true;
}

void module_started(const char* name) { started_modules().insert(name); }

// ---------------------------------------------------------------- imports

std::string package_of(const py::module_& m) {
    // "a.b.c" gives "a.b"; a top-level name without a dot gives the empty string.
    std::string full = py::str(m.attr("__name__"));
    auto dot = full.rfind('.');
    return dot == std::string::npos ? std::string() : full.substr(0, dot);
}

// A leading dot in rel is resolved against the package of m: ".util" asked from module "a.b.c"
// imports "a.b.util".
py::module_ import_relative(const py::module_& m, const std::string& rel) {
    return py::module_::import("importlib").attr("import_module")(rel, package_of(m));
}

// ---------------------------------------------------------------- host classes

std::string mangle(std::string_view cls_name, std::string_view private_name) {
    // Follows Python's private-name rule, in which the class name loses its leading underscores:
    // "_Panel" with "__x" gives "_Panel__x". Without this, C++ would miss the attribute that
    // Python code in the class uses.
    std::string_view stripped = cls_name;
    while (!stripped.empty() && stripped.front() == '_') stripped.remove_prefix(1);
    return "_" + std::string(stripped) + std::string(private_name);
}

ClassBuilder::ClassBuilder(py::module_ m, const char* name, std::initializer_list<py::object> bases)
    : ClassBuilder(m, name, [&] {
          py::tuple t(bases.size());
          size_t i = 0;
          for (const auto& b : bases) t[i++] = b;
          return t;
      }()) {}

ClassBuilder::ClassBuilder(py::module_ m, const char* name, py::tuple bases) : name_(name) {
    // types.new_class honours the bases' metaclasses and __init_subclass__.
    cls_ = py::module_::import("types").attr("new_class")(name, bases);
    // The class is created by code inside the types module, so it would otherwise give "types" as
    // its module. The bases' __init_subclass__ has already run by now and does not see this value.
    py::setattr(cls_, "__module__", m.attr("__name__"));
    py::setattr(cls_, "__qualname__", py::str(name));
    m.attr(name) = cls_;
}

std::string ClassBuilder::mangled(const char* private_name) const {
    return mangle(name_, private_name);
}

// ---------------------------------------------------------------- texts, logs

py::str tr(const py::object& underscore, const char* text) {
    return py::str(underscore(py::str(text)));
}

py::object builtin_translator() {
    py::object builtins = py::module_::import("builtins");
    if (py::hasattr(builtins, "_")) return builtins.attr("_");
    return py::cpp_function([](py::object s) { return s; });
}

// Takes the GIL itself, so a thread that has released it may log too. Bytes that are not UTF-8 are
// printed as U+FFFD instead of raising.
void log(const std::string& line) {
    py::gil_scoped_acquire gil;
    py::print(decode_utf8(line), py::arg("flush") = true);
}

py::str decode_utf8(const std::string& bytes) {
    PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

// ---------------------------------------------------------------- commands

CommandResult run(const std::string& line) {
    kiv::shell::Result r;
    {
        // Other Python threads go on while the command runs. The result is declared outside this
        // block because decoding it makes Python objects, which needs the GIL again.
        py::gil_scoped_release nogil;
        r = kiv::shell::run(line);
    }
    return CommandResult{r.status, decode_utf8(r.out), decode_utf8(r.err)};
}

// ---------------------------------------------------------------- configuration

py::object config_element(const std::string& dotted) {
    py::object node = py::module_::import("Components.config").attr("config");
    size_t start = 0;
    // "a.b" walks config.a and then its b. With <= a trailing dot still makes one more pass and
    // looks up an empty name, as an empty path does, so neither is silently accepted.
    while (start <= dotted.size()) {
        size_t dot = dotted.find('.', start);
        std::string part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        node = node.attr(part.c_str());
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return node;
}

// ---------------------------------------------------------------- threads

bool on_main_thread() {
    py::object threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

bool truthy(const py::handle& o) {
    // The test can run the object's own __bool__ or __len__; a failure there comes back as -1 and
    // is raised, not taken for true.
    int r = PyObject_IsTrue(o.ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

namespace {

void run_logged(const std::function<void()>& fn, const char* where) {
    try {
        fn();
    } catch (py::error_already_set& e) {
        log(std::string(where) + e.what());
    } catch (std::exception& e) {
        log(std::string(where) + e.what());
    }
}

// Work handed from workers to the main loop. Leaked on purpose: it holds Python objects that
// must not be released after the interpreter has gone.
struct Poster {
    // Guards queue and workers only. The Python objects below are set by ensure on the main thread
    // and used under the GIL.
    std::mutex mu;
    std::deque<std::function<void()>> queue;
    py::object pump;   // enigma.ePythonMessagePump, when the image has it
    py::object timer;  // 50 ms fallback otherwise
    py::object drain_fn;
    int workers = 0;   // threads of ours still running (guarded by mu)

    // Empties the whole queue at each wake-up, so the number of messages need not match the number
    // of jobs; a wake-up that finds nothing left just returns.
    void drain() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> lock(mu);
                if (queue.empty()) {
                    // The fallback timer only runs while work may still arrive.
                    if (timer && workers == 0) timer.attr("stop")();
                    break;
                }
                fn = std::move(queue.front());
                queue.pop_front();
            }
            // Runs with mu released, because the job may itself call post, which locks mu again. A
            // job it adds is picked up by this same loop.
            run_logged(fn, "main loop post: ");
        }
    }

    void worker_started() {
        std::lock_guard<std::mutex> lock(mu);
        ++workers;
    }
    void worker_ended() {
        std::lock_guard<std::mutex> lock(mu);
        --workers;
    }

    // Runs on the main loop: makes the pump, or (re)arms the fallback timer.
    void ensure() {
        // Later calls only restart a fallback timer that drain has stopped; with a pump there is
        // nothing to restart.
        if (pump || timer) {
            if (timer && !timer.attr("isActive")().cast<bool>()) timer.attr("start")(50, false);
            return;
        }
        py::object enigma = py::module_::import("enigma");
        if (py::hasattr(enigma, "ePythonMessagePump")) {
            // The pump passes the message to its callback, the timer passes nothing, hence the two
            // signatures. The message's value is ignored.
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

    // The job is queued before the message is sent, so the drain that the message causes finds it.
    // Without a pump, a worker's job waits for the next timer tick. This calls into Python, so the
    // GIL must be held.
    void push(std::function<void()> fn) {
        if (on_main_thread()) ensure();
        {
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

// Screens by identity; an entry outlives the screen's cleared attributes after close.
std::unordered_map<PyObject*, Tracked>& tracked() {
    static auto* m = new std::unordered_map<PyObject*, Tracked>;
    return *m;
}

// Gives the same flag for the same screen each time, so onClose gets a single hook. After closing,
// the entry stays with its flag false, and work posted late is still dropped.
AliveFlag alive_flag(const py::object& screen) {
    PyObject* key = screen.ptr();
    auto it = tracked().find(key);
    if (it != tracked().end()) return it->second.flag;
    // The table is keyed by address, which Python may reuse: the weak reference's callback erases
    // the entry when the screen dies, or a new screen at that address would inherit a cleared
    // flag. The weak reference is stored in the entry because its callback runs only while it
    // exists.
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
    // Counted before the thread starts, so that a drain in between cannot stop the fallback timer
    // while this worker may still post.
    poster().worker_started();
    // Python calls the target with the GIL held, so fn starts with it and must release it around
    // long C++ work. Errors from fn are logged, and the worker is then counted as ended.
    py::object target = py::cpp_function([fn = std::move(fn), name]() {
        run_logged(fn, ("thread " + name + ": ").c_str());
        poster().worker_ended();
    });
    py::object t = threading.attr("Thread")(py::arg("target") = target, py::arg("name") = name,
                                            py::arg("daemon") = daemon);
    t.attr("start")();
    return t;
}

void post(std::function<void()> fn) { poster().push(std::move(fn)); }

// Registers the flag and the wake-up ahead of time, so that a worker can later call post_to
// without having to set up either.
void track_screen(const py::object& screen) {
    alive_flag(screen);
    if (on_main_thread()) poster().ensure();
}

void post_to(const py::object& screen, std::function<void()> fn) {
    AliveFlag flag = alive_flag(screen);
    // The flag is tested on the main loop just before fn runs, not when it is posted: a screen
    // closed while the job waited in the queue gets no call.
    poster().push([flag, fn = std::move(fn)]() {
        if (flag->load()) fn();
    });
}

}  // namespace kiv::host
