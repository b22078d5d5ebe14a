// File names are bytes on the box (a FAT stick keeps Latin-1 names): Path carries any name from
// Python to C++ and back unchanged, as the interpreter's file-system encoding does (UTF-8 with
// surrogate escapes). Take a Path wherever a method receives a file or folder name.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace kiv::host {
namespace py = pybind11;

struct Path {
    std::string bytes;

    Path() = default;
    Path(std::string b) : bytes(std::move(b)) {}  // NOLINT: a C++ name is already bytes
    Path(const char* b) : bytes(b) {}             // NOLINT
    const std::string& str() const { return bytes; }
    const char* c_str() const { return bytes.c_str(); }
    bool empty() const { return bytes.empty(); }
    operator const std::string&() const { return bytes; }  // NOLINT
};

// os.fsencode: a str (surrogates kept as the bytes they stand for), bytes, or an os.PathLike.
std::string fs_bytes(py::handle name);
// os.fsdecode of bytes.
py::str fs_str(std::string_view bytes);

// Texts that are not file names. A str as UTF-8; lone surrogates (which no page can carry) pass
// as their three bytes, and come back from them.
std::string wtf8(const py::handle& text);
py::str from_wtf8(std::string_view bytes);
// A str as strict UTF-8 (the interpreter's own cached form); a lone surrogate raises
// UnicodeEncodeError.
std::string utf8_of(const py::handle& text);

// Text from the web (or a name that need not be UTF-8) made fit for a widget, a list row, a file
// or the log: the receiver's widgets take their texts as UTF-8 (a label refuses any other, a list
// row that cannot be encoded aborts the UI). set_text and log apply it themselves. Every lone
// surrogate of a str becomes U+FFFD (the same str when it has none); bytes are decoded with each
// invalid sequence as U+FFFD (kiv::text::valid_utf8). Anything else raises TypeError.
py::str valid_text(const py::handle& text);
py::str valid_text(std::string_view bytes);

}  // namespace kiv::host

namespace pybind11::detail {

template <>
struct type_caster<kiv::host::Path> {
    PYBIND11_TYPE_CASTER(kiv::host::Path, const_name("str"));

    bool load(handle src, bool) {
        if (!src || src.is_none()) return false;
        if (!PyUnicode_Check(src.ptr()) && !PyBytes_Check(src.ptr()) &&
            !PyObject_HasAttrString(src.ptr(), "__fspath__"))
            return false;
        value.bytes = kiv::host::fs_bytes(src);
        return true;
    }
    static handle cast(const kiv::host::Path& p, return_value_policy, handle) {
        return kiv::host::fs_str(p.bytes).release();
    }
};

}  // namespace pybind11::detail
