// The viewers' hosted message dialog, released with its screen.
#include "viewers.h"

namespace kiv::fm {

void release_message_dialog(const py::object& self, const char* where) {
    py::object dialog = py::getattr(self, "cacheDialog", py::none());
    if (dialog.is_none()) return;
    self.attr("cacheDialog") = py::none();
    host::guarded(where, [&] {
        py::object map = dialog.attr("get")("actions");
        if (!map.is_none()) {
            map.attr("setEnabled")(false);
            map.attr("execEnd")();
        }
        py::object timer_cls = global("eTimer");
        for (auto item : py::dict(dialog.attr("__dict__")))
            if (py::isinstance(item.second, timer_cls)) item.second.attr("stop")();
    });
    self.attr("session").attr("deleteDialog")(dialog);
}

std::string error_text(const py::error_already_set& e) {
    try {
        return py::str(e.value());
    } catch (py::error_already_set&) {
        return e.what();
    }
}

}  // namespace kiv::fm
