// The viewers' hosted message dialog, released with its screen, and what they say of a file.
#include "core/files.h"
#include "core/text.h"
#include "viewers.h"

namespace kiv::fm {

void release_message_dialog(const py::object& self, const char* where) {
    host::release_hosted_dialog(self, "cacheDialog", where);
}

std::string error_text(const py::error_already_set& e) {
    try {
        return py::str(e.value());
    } catch (py::error_already_set&) {
        return e.what();
    }
}

py::str shown_name(const std::string& path) { return host::valid_text(kiv::text::base_name(path)); }

py::str refusal_words(const std::string& path, const std::string& kind) {
    return tr("{} is not a regular file ({}): it was not opened.")
        .attr("format")(shown_name(path), tr(kind.c_str()));
}

std::optional<py::str> refusal_text(const std::exception& e) {
    if (const auto* refused = dynamic_cast<const kiv::files::NotRegular*>(&e))
        return refusal_words(refused->path(), refused->kind());
    return std::nullopt;
}

std::optional<py::str> refusal_text(const py::error_already_set& e) {
    if (!e.matches(PyExc_OSError)) return std::nullopt;
    py::object error = e.value();
    py::object reason = py::getattr(error, "strerror", py::none());
    py::object name = py::getattr(error, "filename", py::none());
    if (!py::isinstance<py::str>(reason) || name.is_none()) return std::nullopt;
    const auto kind = kiv::files::refused_kind(reason.cast<std::string>());
    if (!kind) return std::nullopt;
    return refusal_words(host::fs_bytes(name), *kind);
}

py::str failure_text(const py::error_already_set& e) {
    if (auto words = refusal_text(e)) return *words;
    try {
        return host::valid_text(py::str(e.value()));
    } catch (py::error_already_set&) {
        return host::valid_text(std::string_view(e.what()));
    }
}

py::str failure_text(const std::exception& e) {
    if (auto words = refusal_text(e)) return *words;
    return host::valid_text(std::string_view(e.what()));
}

}  // namespace kiv::fm
