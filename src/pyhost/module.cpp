/*
 * Handles a module's start and gives C++ the equivalents of Python's import statements. A load
 * passes `module_may_start`, then `module_prepare`, then the module body, and `module_started`
 * records the name only at the end. The module pointer set by `module_prepare` is what
 * `this_module` and `global` read from then on. The remaining helpers turn names, texts and config
 * paths into Python objects.
 */
#include "pyhost/module.h"

#include <cstdio>
#include <set>

#include "pyhost/threads.h"

namespace kiv::host {

// ---------------------------------------------------------------- module start

namespace {
std::set<std::string>& started_modules() {
    static auto* s = new std::set<std::string>;
    return *s;
}
}  // namespace

// The repeat check comes first and is final, while a version mismatch normally gives just a
// warning and lets the load go on.
bool module_may_start(const char* name) {
    if (started_modules().count(name)) {
        std::string msg = std::string("Module '") + name +
                          "' has already been imported. Re-initialisation is not supported.";
        PyErr_SetString(PyExc_ImportError, msg.c_str());
        return false;
    }
    // The running interpreter, not the headers this was compiled with.
    int major = 0, minor = 0;
    std::sscanf(Py_GetVersion(), "%d.%d", &major, &minor);
    if (major != 3 || minor != 13) {
        std::string msg = std::string("Module '") + name + "' is built for Python 3.13, running on Python " +
                          std::to_string(major) + "." + std::to_string(minor);
        // Nonzero means that the warning filters turn this warning into an exception; the error is
        // already set, so the load stops.
        if (PyErr_WarnEx(PyExc_RuntimeWarning, msg.c_str(), 1) != 0) return false;
    }
    return true;
}

namespace {
py::module_* loaded_module = nullptr;  // leaked on purpose: outlives every screen of the process
}  // namespace

// Valid only after `module_prepare`: the pointer is null until then.
py::module_& this_module() { return *loaded_module; }
py::object global(const char* name) { return loaded_module->attr(name); }

void module_prepare(const char* name, const py::module_& m) {
    loaded_module = new py::module_(m);  // a failed first load leaves its object behind
    register_exception_translators();
    arm_exit_rule();
    // The lambda keeps its own copy of the name, so it doesn't depend on how long the caller's
    // pointer lives.
    std::string module_name = name;
    set_log_name([module_name] { return module_name; });
}

void module_started(const char* name) { started_modules().insert(name); }

// ---------------------------------------------------------------- imports

std::string package_of(const py::module_& m) {
    // "a.b.main" gives "a.b"; a top-level module has no dot and gives an empty string.
    std::string full = py::str(m.attr("__name__"));
    auto dot = full.rfind('.');
    return dot == std::string::npos ? std::string() : full.substr(0, dot);
}

py::module_ import_relative(const py::module_& m, const std::string& rel) {
    // The package is the anchor that importlib resolves the leading dots against: ".settings" from
    // "a.b.main" is "a.b.settings".
    return py::module_::import("importlib").attr("import_module")(rel, package_of(m));
}

// An existing attribute wins; a submodule import is tried only for a package, which is what having
// `__path__` means. If "pkg.x" itself is missing, the ImportError at the end is raised, but if
// "pkg.x" exists and fails to import something else, that error passes through unchanged so the
// real cause stays visible.
py::object import_name(const py::object& module, const char* name) {
    if (py::hasattr(module, name)) return module.attr(name);
    const std::string from = py::str(py::getattr(module, "__name__", py::str("?")));
    if (py::hasattr(module, "__path__")) {
        const std::string full = from + "." + name;
        try {
            return py::module_::import("importlib").attr("import_module")(full);
        } catch (py::error_already_set& e) {
            // only the submodule itself missing; a failure inside it is its own error
            if (!e.matches(PyExc_ModuleNotFoundError) ||
                std::string(py::str(py::getattr(e.value(), "name", py::str("")))) != full)
                throw;
        }
    }
    // Sets the pending Python error, which the exception thrown next picks up and carries.
    PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", name, from.c_str());
    throw py::error_already_set();
}

py::object import_name(const char* module, const char* name) { return import_name(py::module_::import(module), name); }

// Names are bound one by one, so a missing name throws with the earlier ones already bound.
void bind_from(py::module_& m, const py::object& module, std::initializer_list<const char*> names) {
    for (const char* n : names) m.attr(n) = import_name(module, n);
}

void bind_from(py::module_& m, const char* module, std::initializer_list<const char*> names) {
    bind_from(m, py::module_::import(module), names);
}

void bind_all(py::module_& m, const py::object& module) {
    py::object names;
    // An export list is taken as it stands, names with a leading underscore included; the
    // underscore filter applies only without one.
    if (py::hasattr(module, "__all__")) {
        names = module.attr("__all__");
    } else {
        py::list pub;
        for (auto key : py::dict(module.attr("__dict__"))) {
            std::string k = py::str(key.first);
            if (!k.empty() && k.front() != '_') pub.append(key.first);
        }
        names = pub;
    }
    for (auto n : names) m.attr(py::str(n)) = module.attr(py::str(n));
}

// ---------------------------------------------------------------- texts and values

py::str tr(const py::object& underscore, const char* text) { return py::str(underscore(py::str(text))); }

py::object builtin_translator() {
    py::object builtins = py::module_::import("builtins");
    if (py::hasattr(builtins, "_")) return builtins.attr("_");
    // Returns its argument unchanged, so callers can translate without checking whether a
    // translator exists.
    return py::cpp_function([](py::object s) { return s; });
}

py::str decode_utf8(const std::string& bytes) {
    PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

bool truthy(const py::handle& o) {
    // Evaluating truth may run the object's own `__bool__` or `__len__`; a negative result means
    // that this raised, and the error is passed on.
    int r = PyObject_IsTrue(o.ptr());
    if (r < 0) throw py::error_already_set();
    return r == 1;
}

// Returns the config object itself, not its value. For "plugins.a" the first round takes "plugins"
// and moves `start` to 8; the second finds no further dot, takes "a" and returns. A part that
// doesn't exist raises Python's attribute error.
py::object config_element(const std::string& dotted) {
    py::object node = py::module_::import("Components.config").attr("config");
    size_t start = 0;
    for (;;) {
        size_t dot = dotted.find('.', start);
        node = node.attr(dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str());
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

}  // namespace kiv::host
