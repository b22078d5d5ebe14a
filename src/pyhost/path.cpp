/*
 * Converts between Python text and C++ byte strings in three ways: file names by the interpreter's
 * file-system encoding, other text as UTF-8 that either lets lone surrogates through or refuses
 * them, and text for display with its invalid parts replaced. A failed conversion leaves as
 * py::error_already_set carrying Python's own exception. The functions call the C API directly, so
 * the caller must hold the GIL.
 */
#include "pyhost/path.h"

#include <algorithm>

#include "core/text.h"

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
    // The buffer belongs to the str, so it is copied out; the explicit size keeps an embedded NUL
    // from cutting the text short.
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data) throw py::error_already_set();
    return std::string(data, static_cast<size_t>(size));
}

py::str valid_text(std::string_view bytes) {
    const std::string valid = kiv::text::valid_utf8(bytes);
    PyObject* s = PyUnicode_DecodeUTF8(valid.data(), static_cast<Py_ssize_t>(valid.size()), "strict");
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

py::str valid_text(const py::handle& text) {
    if (PyBytes_Check(text.ptr())) {
        char* data = nullptr;
        Py_ssize_t size = 0;
        PyBytes_AsStringAndSize(text.ptr(), &data, &size);
        return valid_text(std::string_view(data, static_cast<size_t>(size)));
    }
    if (!PyUnicode_Check(text.ptr())) throw py::type_error("a text is required, not " + std::string(Py_TYPE(text.ptr())->tp_name));
    if (PyUnicode_AsUTF8AndSize(text.ptr(), nullptr)) return py::reinterpret_borrow<py::str>(text);
    PyErr_Clear();
    // Only a str with a surrogate fails to encode: copy it with each one replaced.
    const Py_ssize_t n = PyUnicode_GET_LENGTH(text.ptr());
    const int kind = PyUnicode_KIND(text.ptr());
    const void* data = PyUnicode_DATA(text.ptr());
    // One code point replaces one, so the length stays n. The maximum given here fixes the storage
    // width and has to cover U+FFFD as well as the widest character copied.
    PyObject* out = PyUnicode_New(n, std::max<Py_UCS4>(0xFFFD, PyUnicode_MAX_CHAR_VALUE(text.ptr())));
    if (!out) throw py::error_already_set();
    const int out_kind = PyUnicode_KIND(out);
    void* out_data = PyUnicode_DATA(out);
    for (Py_ssize_t i = 0; i < n; ++i) {
        Py_UCS4 c = PyUnicode_READ(kind, data, i);
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        PyUnicode_WRITE(out_kind, out_data, i, c);
    }
    return py::reinterpret_steal<py::str>(out);
}

}  // namespace kiv::host
