/*
 * Checks host values step by step and leaves through raise on a mismatch, so the caller meets a
 * pending Python error as a C++ exception.
 */
#include "pyhost/values.h"

#include "pyhost/path.h"

namespace kiv::host {

void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    // The constructor takes over the error pending in the interpreter, so PyErr_SetString has to
    // come first.
    throw py::error_already_set();
}

std::string str_bytes(const py::handle& value) {
    if (!PyUnicode_Check(value.ptr())) {
        std::string type = py::str(py::type::handle_of(value).attr("__name__"));
        raise(PyExc_TypeError, "can only concatenate str (not \"" + type + "\") to str");
    }
    return fs_bytes(value);
}

std::vector<py::object> unpack(const py::handle& value, std::size_t count) {
    std::vector<py::object> items;
    for (auto item : py::iter(value)) {
        // Tested before the item is kept, so even an endless iterator stops: with count 2, the
        // third item raises.
        if (items.size() == count)
            raise(PyExc_ValueError, "too many values to unpack (expected " + std::to_string(count) + ")");
        items.push_back(py::reinterpret_borrow<py::object>(item));
    }
    if (items.size() < count)
        raise(PyExc_ValueError, "not enough values to unpack (expected " + std::to_string(count) + ", got " +
                                    std::to_string(items.size()) + ")");
    return items;
}

}  // namespace kiv::host
