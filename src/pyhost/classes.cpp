/*
 * Builds Python classes at run time and keeps track of which method names each one has. A builder
 * creates the class on its bases and binds it in the module at once; methods are then added to
 * that live class, each first passing through `claim`, which settles its final name and enforces
 * the once-only rule. Class attributes such as the skin bypass that check.
 */
#include "pyhost/classes.h"

#include <stdexcept>

#include "core/files.h"

namespace kiv::host {

// Leading underscores of the class name are dropped first, as Python does: "_Swap" with "__area"
// gives "_Swap__area".
std::string mangle(std::string_view cls_name, std::string_view private_name) {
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
    // Python derives `__module__` from the calling code, which would not name `m`, so it is set by
    // hand.
    py::setattr(cls_, "__module__", m.attr("__name__"));
    py::setattr(cls_, "__qualname__", py::str(name));
    m.attr(name) = cls_;
}

std::string ClassBuilder::python_name(const char* name) const {
    std::string_view n = name;
    // Names such as "__init__" end in two underscores as well and stay as they are; "__onClose" is
    // mangled.
    const bool dunder = n.size() > 4 && n.substr(0, 2) == "__" && n.substr(n.size() - 2) == "__";
    if (n.size() > 2 && n.substr(0, 2) == "__" && !dunder) return mangle(name_, n);
    return std::string(n);
}

// Names are compared after mangling. A violation throws while the module body runs, which makes
// the import fail.
std::string ClassBuilder::claim(const char* name, bool replaces) {
    std::string attr = python_name(name);
    const bool known = defined_.count(attr) > 0;
    if (known && !replaces)
        throw std::logic_error(name_ + "." + name + " is defined twice; the second definition must replace the first");
    if (!known && replaces)
        throw std::logic_error(name_ + "." + name + " replaces a method that was never defined");
    defined_.insert(attr);
    return attr;
}

ClassBuilder& ClassBuilder::attr(const char* name, py::object value) {
    py::setattr(cls_, name, std::move(value));
    return *this;
}

ClassBuilder& ClassBuilder::skin_file(const Path& file) {
    const std::string text = kiv::files::read_file(file.bytes);
    // Strict decoding comes before either attribute is set, so a file with invalid UTF-8 leaves
    // the class without a half-set skin.
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    if (!s) throw py::error_already_set();
    attr("skinfile", fs_str(file.bytes));
    return attr("skin", py::reinterpret_steal<py::str>(s));
}

ClassBuilder& ClassBuilder::skin(std::string_view xml) {
    return attr("skin", py::str(xml.data(), xml.size()));
}

}  // namespace kiv::host
