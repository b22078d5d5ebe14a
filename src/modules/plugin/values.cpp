// Small helpers of the panel: module globals, texts, widgets and error objects.
#include <system_error>

#include "core/files.h"
#include "plugin.h"

namespace kiv::panel_module {

// Looks the name up in the module at each call, so a global replaced after load is the one
// returned; a missing one raises NameError, as Python itself would.
py::object name(const char* global) {
    py::module_& m = host::this_module();
    if (!py::hasattr(m, global)) {
        PyErr_Format(PyExc_NameError, "name '%s' is not defined", global);
        throw py::error_already_set();
    }
    return m.attr(global);
}

// A string_view need not end in a null byte, so the text is copied before the const char* overload
// reads it.
py::object name(std::string_view global) { return name(std::string(global).c_str()); }

py::str tr(std::string_view text_bytes) { return py::str(name("_")(text(text_bytes))); }

std::string bytes_of(const py::handle& value) { return host::fs_bytes(py::str(value)); }

py::str text(std::string_view bytes) { return host::fs_str(bytes); }

py::object widget(const py::object& self, const char* entry) { return host::entry(self, entry); }

void describe(const py::object& self, const py::object& text_value) {
    host::set_text(widget(self, "description"), text_value);
}

py::object import_tool(const char* module, const char* cls) {
    return host::import_name(host::import_relative(host::this_module(), std::string(".") + module), cls);
}

// Returns the error object and does not raise it. An FsError becomes an OSError with number,
// message and path, and Python picks the subclass by number: 2 gives FileNotFoundError. Other
// exceptions keep just their what() text.
py::object python_error(const std::exception& e) {
    if (const auto* fs = dynamic_cast<const kiv::files::FsError*>(&e))
        return py::module_::import("builtins")
            .attr("OSError")(fs->error_number(), py::str(std::generic_category().message(fs->error_number())),
                             text(fs->path()));
    return py::module_::import("builtins").attr("RuntimeError")(py::str(e.what()));
}

}  // namespace kiv::panel_module
