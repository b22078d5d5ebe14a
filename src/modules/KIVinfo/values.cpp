// Values between the host and the page texts, and the box files the pages read.
#include <sys/stat.h>

#include <vector>

#include "core/files.h"
#include "core/sysinfo/texts.h"
#include "kivinfo.h"

namespace kiv::info {

std::string text(const py::handle& value) {
    if (!PyUnicode_Check(value.ptr())) {
        std::string type = py::str(py::type::handle_of(value).attr("__name__"));
        raise(PyExc_TypeError, "can only concatenate str (not \"" + type + "\") to str");
    }
    return host::fs_bytes(value);
}

std::string text_of(const py::handle& value) { return text(py::str(value)); }

std::string host_text(const py::handle& value) { return value.is_none() ? std::string() : text(value); }

py::str out(const std::string& bytes) { return host::fs_str(bytes); }

std::string tr(std::string_view label) { return text(global("_")(out(std::string(label)))); }

sysinfo::Translate translator() {
    return [](std::string_view label) { return tr(label); };
}

void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}


std::vector<py::object> unpack4(const py::handle& value) {
    std::vector<py::object> items;
    for (auto item : py::iter(value)) {
        if (items.size() == 4) raise(PyExc_ValueError, "too many values to unpack (expected 4)");
        items.push_back(py::reinterpret_borrow<py::object>(item));
    }
    if (items.size() < 4)
        raise(PyExc_ValueError, "not enough values to unpack (expected 4, got " + std::to_string(items.size()) + ")");
    return items;
}

std::string read_box_file(const std::string& box_path) {
    try {
        return kiv::files::read_file(host::box(box_path));
    } catch (const kiv::files::FsError& e) {
        throw kiv::files::FsError(e.error_number(), box_path);
    }
}

std::optional<std::string> read_text(const std::string& box_path) {
    std::string content;
    try {
        content = read_box_file(box_path);
    } catch (const kiv::files::FsError&) {
        return std::nullopt;
    }
    if (!sysinfo::valid_utf8(content)) return std::nullopt;
    return sysinfo::universal_newlines(content);
}

bool box_exists(const std::string& box_path) {
    struct stat st {};
    return ::stat(host::box(box_path).c_str(), &st) == 0;
}

}  // namespace kiv::info
