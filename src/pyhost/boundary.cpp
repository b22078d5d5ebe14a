/*
 * Carries errors across the line between C++ and Python. Towards the log, an error becomes "Type:
 * message" through `describe` and goes out as one line behind the module's name. Towards Python, a
 * caught C++ exception becomes a pending Python error, with file-system errors kept apart as
 * OSError. The name function set by `set_log_name` is the one piece of shared state, and it is
 * asked again for each line.
 */
#include "pyhost/boundary.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/files.h"
#include "pyhost/path.h"

namespace kiv::host {
namespace {

// Allocated once and never freed, so a line logged while the process shuts down still finds it. It
// holds an empty function until `set_log_name` runs.
std::function<std::string()>& log_name_fn() {
    static auto* fn = new std::function<std::string()>;
    return *fn;
}

}  // namespace

void log(const std::string& line) {
    // Callers may come from a thread that doesn't hold the interpreter lock; taking it again where
    // it is already held does no harm.
    py::gil_scoped_acquire gil;
    // The text and its newline in one write: a write may let another thread in, whose line would
    // then run into this one. (A line may quote what a server sent.)
    py::object out = py::module_::import("sys").attr("stdout");
    // Python sets sys.stdout to None when the process has no usable output; the line is then
    // dropped.
    if (out.is_none()) return;
    out.attr("write")(valid_text(std::string_view(line + "\n")));
    out.attr("flush")();
}

void set_log_name(std::function<std::string()> name) { log_name_fn() = std::move(name); }

std::string log_name() {
    try {
        // The name function may read Python state and throw. Logging must still work then, so the
        // error ends here and the fixed name below is used, as it is when no function was set.
        if (log_name_fn()) return log_name_fn()();
    } catch (...) {
    }
    return "KIV";
}

void log_error(std::string_view where, const std::string& text) {
    log(log_name() + " - " + std::string(where) + ": " + text);
}

void log_note(std::string_view where, const std::string& text) {
    log(log_name() + " - " + std::string(where) + " - " + text);
}

std::string describe(const py::error_already_set& e) {
    py::gil_scoped_acquire gil;
    try {
        std::string type = py::str(e.type().attr("__name__"));
        std::string value = e.value() ? std::string(py::str(e.value())) : std::string();
        // ValueError("x") gives "ValueError: x"; ValueError() has an empty text and gives just
        // "ValueError", without a dangling colon.
        return value.empty() ? type : type + ": " + value;
    } catch (...) {
        return "error";
    }
}

std::string describe(const std::exception& e) {
    // Overloads are chosen by static type, so a Python error caught as std::exception lands here
    // and has to be recognised at run time.
    if (const auto* python = dynamic_cast<const py::error_already_set*>(&e)) return describe(*python);
    if (dynamic_cast<const std::system_error*>(&e)) return std::string("OSError: ") + e.what();
    return std::string("RuntimeError: ") + e.what();
}

bool fallbacks_logged() {
    const char* on = std::getenv("KIV_LOG_FALLBACKS");
    // A variable that is set but empty counts as off.
    return on && *on;
}

void log_fallback(std::string_view where, std::string_view reason, const std::string& error) {
    log_error(where, "ignored (" + std::string(reason) + "): " + error);
}

namespace {

// Calling OSError with an errno may build a subclass, FileNotFoundError for errno 2, so the type
// is taken from the object itself.
void set_os_error(py::object error) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

// Rethrows `p`; sets OSError for the file-system errors and returns true, else lets it go on.
bool translate_os_error(std::exception_ptr p) {
    py::object os_error = py::reinterpret_borrow<py::object>(PyExc_OSError);
    try {
        // An exception that neither handler below takes leaves this function again, which lets
        // pybind11 try its next translator.
        std::rethrow_exception(p);
    } catch (const kiv::files::FsError& e) {
        set_os_error(os_error(e.error_number(), e.reason(), fs_str(e.path())));
        return true;
    } catch (const std::system_error& e) {
        int err = e.code().value();
        set_os_error(os_error(err, std::strerror(err)));
        return true;
    }
    return false;
}

}  // namespace

void register_exception_translators() {
    py::register_local_exception_translator([](std::exception_ptr p) {
        if (p) translate_os_error(p);
    });
}

void set_error_from_current_exception() {
    std::exception_ptr p = std::current_exception();
    try {
        if (translate_os_error(p)) return;
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_ImportError, "unknown error");
    }
}

}  // namespace kiv::host
