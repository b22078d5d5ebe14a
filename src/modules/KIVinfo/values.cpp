// Values between the host and the page texts.
#include "kivinfo.h"

namespace kiv::info {

std::string text_of(const py::handle& value) { return host::str_bytes(py::str(value)); }

std::string host_text(const py::handle& value) { return value.is_none() ? std::string() : host::str_bytes(value); }

std::string tr(std::string_view label) { return host::str_bytes(global("_")(host::fs_str(std::string(label)))); }

sysinfo::Translate translator() {
    return [](std::string_view label) { return tr(label); };
}

}  // namespace kiv::info
