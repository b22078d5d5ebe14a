// KIVmain: the disk usage of the selected entry, measured by du on a thread while the message
// dialog shows a waiting message, then shown in its place.
#include <string>

#include "core/filemanager/commands.h"
#include "core/shell.h"
#include "core/text.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// Which measurement the waiting message on screen belongs to.
constexpr const char* kMeasurement = "_size_measurement";

py::str waiting_text() {
    return concat({tr("Please wait"), py::str("...\n"),
                   tr("This may take some time if you running from the root folder or if it has a lot of smaller "
                      "files.")});
}

bool shown(const py::object& self, const char* dialog) {
    return truthy(py::getattr(py::getattr(self, dialog, py::none()), "Shown", py::bool_(false)));
}

// The waiting message of this measurement is still up: nothing has replaced it since.
bool still_waiting(const py::object& self, long measurement) {
    return waiting_message_up(self, kMeasurement, measurement, waiting_text()) &&
           host::text_of(entry(self.attr("cacheDialog"), "imgname")).equal(tr("Calculating"));
}

bool no_dialog_shown(const py::object& self) {
    for (const char* dialog : {"cacheDialog", "cacheDialogPopUP", "cacheDialogFileInfo", "cacheDialogArchiverViewer"})
        if (shown(self, dialog)) return false;
    return true;
}

void show_size(const py::object& self, long measurement, bool measured, const py::object& text) {
    // A screen covered by another must not take the keys back for its message.
    const bool executing = truthy(py::getattr(self, "execing", py::bool_(true)));
    if (!executing || !(still_waiting(self, measurement) || no_dialog_shown(self))) {
        // Another question, list or screen is up: the result must not close it or take its keys.
        host::log_note("calculateSize", std::string("result dropped, another dialog or screen is up: ") +
                       host::fs_bytes(py::str(text)));
        return;
    }
    self.attr("KIVdialogStop")();
    if (measured)
        message(self, tr("Finished"), text, "information");
    else
        error_message(self, text);
}

// The thread's body: du runs here, the result is shown by the main loop.
void calculate_size(py::object self) {
    const long measurement = py::int_(py::getattr(self, kMeasurement, py::int_(0))).cast<long>();
    const std::string path = host::fs_bytes(self.attr("fajl_ili_folder"));
    kiv::shell::Result r;
    {
        host::Unlocked unlocked;
        r = kiv::shell::run(rules::size_line(path));
    }
    const std::string size = rules::size_text(r.out);
    const bool measured = r.status == 0 && !size.empty();
    py::object text;
    if (measured) {
        text = concat({tr("The size is"), py::str(": "), host::decode_utf8(size)});
    } else {
        // du could not read everything or did not run: no size, but its reason instead of a
        // spinner that never ends.
        const std::string reason(kiv::text::trim(r.started() ? r.err : r.failure));
        text = host::decode_utf8(reason.empty() ? "du -sh: no result" : reason);
    }
    host::post_to(self, [self, measurement, measured, text] { show_size(self, measurement, measured, text); });
}

}  // namespace

void measure_size(const py::object& self) {
    self.attr("fajl_ili_folder") = host::fs_str(entry_path(self));
    const long measurement = py::int_(py::getattr(self, kMeasurement, py::int_(0))).cast<long>() + 1;
    self.attr(kMeasurement) = measurement;
    message(self, tr("Calculating"), waiting_text(), "animation");
    global("Thread")(py::arg("target") = self.attr("calculateSize")).attr("start")();
}

void add_folder_size(ClassBuilder& c) { c.handler("calculateSize", &calculate_size); }

}  // namespace kiv::fm
