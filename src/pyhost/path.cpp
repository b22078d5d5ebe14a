#include "pyhost/path.h"

namespace kiv::host {

std::string fs_bytes(py::handle name) {
    py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(name.ptr()));
    if (!path) throw py::error_already_set();
    if (PyBytes_Check(path.ptr())) return path.cast<std::string>();
    PyObject* b = PyUnicode_EncodeFSDefault(path.ptr());
    if (!b) throw py::error_already_set();
    py::bytes bytes = py::reinterpret_steal<py::bytes>(b);
    return bytes.cast<std::string>();
}

py::str fs_str(std::string_view bytes) {
    PyObject* s = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

std::string wtf8(const py::handle& text) {
    PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass");
    if (!b) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(b).cast<std::string>();
}

py::str from_wtf8(std::string_view bytes) {
    PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogatepass");
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

std::string utf8_of(const py::handle& text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data) throw py::error_already_set();
    return std::string(data, static_cast<size_t>(size));
}

}  // namespace kiv::host
