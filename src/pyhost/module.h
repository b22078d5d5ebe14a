// Module start and the names a module binds when the host imports it.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>

#include "pyhost/boundary.h"

namespace kiv::host {
namespace py = pybind11;

// Before anything of the module is made: refuses a second initialisation in this process and
// warns when the running interpreter is not the receiver's 3.13. Returns false with the
// Python error set when the load must stop.
bool module_may_start(const char* name);
// After the body ran: from now on a further initialisation is refused. A load that failed part
// way never gets here, so it can be tried again.
void module_started(const char* name);
// Exception translators, the exit rule (threads.h), the default log name and `this_module`; run
// before the body.
void module_prepare(const char* name, const py::module_& m);

// The module being loaded or loaded (each module's shared object has its own), and one of its
// globals as the module's own code would read it at call time.
py::module_& this_module();
py::object global(const char* name);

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
            ::kiv::host::module_prepare(KIV_STR(KIV_MODULE_NAME), kiv_module_);            \
            body(kiv_module_);                                                                 \
            ::kiv::host::module_started(KIV_STR(KIV_MODULE_NAME));                             \
            return kiv_module_.ptr();                                                          \
        } catch (::pybind11::error_already_set & e) { /* the importer gets the step's error */ \
            e.restore();                                                                       \
            return nullptr;                                                                    \
        } catch (::pybind11::builtin_exception & e) {                                          \
            e.set_error();                                                                     \
            return nullptr;                                                                    \
        } catch (const std::exception&) {                                                      \
            ::kiv::host::set_error_from_current_exception();                                   \
            return nullptr;                                                                    \
        }                                                                                      \
    }

// ---------------------------------------------------------------- imports

// The package that holds module `m` ("Plugins.SystemPlugins.FileManagerKIV" for its `main`).
std::string package_of(const py::module_& m);
// `from <package of m><rel> import ...`: rel is ".settings", "..utilities" ...
py::module_ import_relative(const py::module_& m, const std::string& rel);
// One name as `from <module> import <name>` gets it: a package's submodule is imported, and a
// name the module lacks is ImportError "cannot import name 'x' from 'm'", as the statement has it.
py::object import_name(const py::object& module, const char* name);
py::object import_name(const char* module, const char* name);
inline py::object from(const char* module, const char* name) { return import_name(module, name); }

// Module globals, as the module's own `import` lines would bind them (ImportError as above):
// `from <module> import a, b` ...
void bind_from(py::module_& m, const py::object& module, std::initializer_list<const char*> names);
void bind_from(py::module_& m, const char* module, std::initializer_list<const char*> names);
// ... `from <module> import name as alias`, spelt `bind_as(m, host::from("os", "popen"), "os_popen")` ...
inline void bind_as(py::module_& m, const py::object& value, const char* alias) { m.attr(alias) = value; }
// ... and `from <module> import *` (the export list when there is one, else every public name).
void bind_all(py::module_& m, const py::object& module);

// ---------------------------------------------------------------- texts and values

// Calls a translation function `_` (the package's or the host's built-in one).
py::str tr(const py::object& underscore, const char* text);
// The host's built-in translation function (builtins._); identity when absent.
py::object builtin_translator();
// UTF-8 with replacement characters, never raising.
py::str decode_utf8(const std::string& bytes);
// Python truth of a value, as `if value:` would see it.
bool truthy(const py::handle& o);
// Value behind a dotted path below the host's `config` ("plugins.filemanagerkiv.LeftPath").
py::object config_element(const std::string& dotted);

}  // namespace kiv::host
