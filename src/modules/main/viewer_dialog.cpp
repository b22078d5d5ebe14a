// The viewers' hosted message dialog, released with its screen.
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

}  // namespace kiv::fm
