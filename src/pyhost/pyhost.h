// The C++ side of talking to the host: module start, host classes built from C++, imports,
// translation, logging, commands, threads and handing work to the main loop.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "core/paths.h"
#include "core/shell.h"

namespace kiv::host {
namespace py = pybind11;

// ---------------------------------------------------------------- module start

// Before anything of the module is made: refuses a second initialisation in this process and
// warns when the running interpreter is not the receiver's 3.13. Returns false with the
// Python error set when the load must stop.
bool module_may_start(const char* name);
// After the body ran: from now on a further initialisation is refused. A load that failed part
// way never gets here, so it can be tried again.
void module_started(const char* name);

#define KIV_STR_(x) #x
#define KIV_STR(x) KIV_STR_(x)
#define KIV_CAT_(a, b) a##b
#define KIV_CAT(a, b) KIV_CAT_(a, b)

// Defines PyInit_<KIV_MODULE_NAME> (set by kiv_add_module) around `body(py::module_&)`.
// The refusal comes before the module object is made, so nothing of the loaded module is
// touched by a second call.
#define KIV_MODULE(body)                                                                       \
    static ::pybind11::module_::module_def kiv_module_def_;                                    \
    extern "C" PYBIND11_EXPORT PyObject* KIV_CAT(PyInit_, KIV_MODULE_NAME)() {                 \
        if (!::kiv::host::module_may_start(KIV_STR(KIV_MODULE_NAME))) return nullptr;          \
        PYBIND11_ENSURE_INTERNALS_READY                                                        \
        auto kiv_module_ = ::pybind11::module_::create_extension_module(                       \
            KIV_STR(KIV_MODULE_NAME), nullptr, &kiv_module_def_);                              \
        try {                                                                                  \
            body(kiv_module_);                                                                 \
            ::kiv::host::module_started(KIV_STR(KIV_MODULE_NAME));                             \
            return kiv_module_.ptr();                                                          \
        }                                                                                      \
        catch (::pybind11::error_already_set & e) { /* the importer gets the step's error */  \
            e.restore();                                                                       \
            return nullptr;                                                                    \
        } catch (::pybind11::builtin_exception & e) {                                          \
            e.set_error();                                                                     \
            return nullptr;                                                                    \
        } catch (const std::exception& e) {                                                    \
            PyErr_SetString(PyExc_ImportError, e.what());                                      \
            return nullptr;                                                                    \
        }                                                                                      \
    }

// ---------------------------------------------------------------- imports

// The package that holds module `m` ("Plugins.SystemPlugins.FileManagerKIV" for its `main`).
std::string package_of(const py::module_& m);
// `from <package of m><rel> import ...`: rel is ".settings", "..utilities" ...
py::module_ import_relative(const py::module_& m, const std::string& rel);
inline py::object from(const char* module, const char* name) {
    return py::module_::import(module).attr(name);
}

// ---------------------------------------------------------------- host classes

// Creates a Python class at import time from host base classes, in the order given.
// Methods are C++ callables bound as methods; Python subclasses keep working.
class ClassBuilder {
public:
    ClassBuilder(py::module_ m, const char* name, std::initializer_list<py::object> bases);
    ClassBuilder(py::module_ m, const char* name, py::tuple bases);

    template <class F, class... Extra>
    ClassBuilder& def(const char* name, F&& f, const Extra&... extra) {
        def_method(cls_, name, std::forward<F>(f), extra...);
        return *this;
    }
    // A method whose Python name is private to the class ("__onClose" -> "_KIVmain__onClose").
    template <class F, class... Extra>
    ClassBuilder& def_private(const char* name, F&& f, const Extra&... extra) {
        def_method(cls_, mangled(name).c_str(), std::forward<F>(f), extra...);
        return *this;
    }
    ClassBuilder& attr(const char* name, py::object value) {
        py::setattr(cls_, name, std::move(value));
        return *this;
    }
    py::object cls() const { return cls_; }
    std::string mangled(const char* private_name) const;

    template <class F, class... Extra>
    static void def_method(py::object cls, const char* name, F&& f, const Extra&... extra) {
        // pybind11 treats a function record named "__init__" as its own constructor
        // protocol, so the record carries another name.
        std::string rec = std::string_view(name) == "__init__" ? "_init" : name;
        py::setattr(cls, name,
                    py::cpp_function(std::forward<F>(f), py::name(rec.c_str()),
                                     py::is_method(cls), extra...));
    }

private:
    py::object cls_;
    std::string name_;
};

// Private attribute name as Python would mangle it inside class `cls_name`.
std::string mangle(std::string_view cls_name, std::string_view private_name);

// ---------------------------------------------------------------- texts, logs, paths

// Calls a translation function `_` (the package's or the host's built-in one).
py::str tr(const py::object& underscore, const char* text);
// The host's built-in translation function (builtins._); identity when absent.
py::object builtin_translator();
// One line to the host's log (standard output).
void log(const std::string& line);
// UTF-8 with replacement characters, never raising.
py::str decode_utf8(const std::string& bytes);
// Box path mapped under KIV_ROOT.
inline std::string box(std::string_view p) { return kiv::paths::box(p); }

// Python truth of a value, as `if value:` would see it.
bool truthy(const py::handle& o);

// Host boundary (key handlers, timers, hooks): an escaping error would restart the receiver's
// whole UI, so it is logged behind `prefix` and the steps already done stay done.
template <class F>
void guarded(const std::string& prefix, F&& f) {
    try {
        f();
    } catch (py::error_already_set& e) {
        log(prefix + e.what());
    } catch (std::exception& e) {
        log(prefix + e.what());
    }
}

// ---------------------------------------------------------------- commands

struct CommandResult {
    int status;
    py::str out;
    py::str err;
};
// Runs a shell line with the GIL released; output decoded as UTF-8 with replacement.
CommandResult run(const std::string& line);
using kiv::shell::quote;

// ---------------------------------------------------------------- configuration

// Value behind a dotted path below the host's `config` ("plugins.filemanagerkiv.LeftPath").
py::object config_element(const std::string& dotted);

// ---------------------------------------------------------------- threads

bool on_main_thread();

// Starts a named Python thread running `fn` (called with the GIL held; release it around
// blocking work with py::gil_scoped_release).
py::object start_thread(const std::string& name, std::function<void()> fn, bool daemon = true);

// Hands `fn` to the host's main loop; callable from any thread. Widgets are only touched there.
void post(std::function<void()> fn);
// As post, but `fn` is dropped when `screen` has closed in the meantime.
void post_to(const py::object& screen, std::function<void()> fn);
// Arms closed-screen tracking for `screen` (post_to does it on first use; call it on the main
// loop, for example in the constructor, so the close hook is in place before any worker runs).
void track_screen(const py::object& screen);

}  // namespace kiv::host
