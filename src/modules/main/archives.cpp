// KIVmain: the rows of the archive popup. The first shows what the archive holds in the hosted
// archive viewer; the others unpack it in the host's console into the other pane's folder, the
// archive's own folder, the box's temporary folder or the root, and say how that went.
#include <string>

#include "core/filemanager/archives.h"
#include "core/filemanager/properties.h"
#include "core/shell.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The console of the latest extraction: it keeps whether a line failed.
constexpr const char* kConsole = "_extraction_console";

py::str archive_path(const py::object& self) {
    py::object pane = self.attr("ACTIVE_LIST");
    return host::fs_str(host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")()));
}

void extract_into(const py::object& self, const py::object& target) {
    self.attr("extract")(archive_path(self), target);
}

void show_outcome(const py::object& self, bool failed);

// A console left while its line still runs is killed by the host and calls no finished callback:
// that extraction failed, and is said so once the console is gone. (Held weakly: the console's
// own hook list must not keep it alive.)
void watch_leaving(const py::object& self, const py::object& console) {
    py::object hooks = py::getattr(console, "onClose", py::none());
    if (hooks.is_none()) return;
    py::object weak = py::module_::import("weakref").attr("ref")(console);
    hooks.attr("append")(py::cpp_function([self, weak] {
        host::guarded("KIVmain.extract: console closed", [&] {
            py::object closing = weak();
            if (closing.is_none() || !py::getattr(self, kConsole, py::none()).is(closing)) return;  // it finished
            self.attr(kConsole) = py::none();
            host::post_to(self, [self] {
                host::guarded("KIVmain.run_after", [&] {
                    show_outcome(self, true);
                    self.attr("doRefresh")();
                });
            });
        });
    }));
}

void extract(py::object self, py::object filename, py::object target) {
    // Nothing of an extraction that cannot start reaches the user; the reason goes to the log.
    host::guarded("KIVmain.extract", [&] {
        // Lower-cased as when the file was offered the archive popup: BACKUP.ZIP unpacks too.
        const std::string archive = host::fs_bytes(filename);
        py::object extension = host::fs_str(rules::after_last_dot(archive)).attr("lower")();
        const auto tool = rules::archive_tool([&](const char* collection) { return global(collection).contains(extension); });
        if (!tool) return;
        const std::string line = rules::extraction_line(*tool, archive, host::fs_bytes(target));
        py::list commands;
        commands.append(host::fs_str(kiv::shell::without_input(
            rules::echo_then(host::fs_bytes(tr("Extracting, please wait...")), line))));
        self.attr(kConsole) = py::none();
        py::object console =
            self.attr("session").attr("open")(global("Console"), tr("Extracting..."), commands,
                                              py::arg("finishedCallback") = self.attr("run_after"),
                                              py::arg("closeOnSuccess") = true);
        self.attr(kConsole) = console;
        watch_leaving(self, console);
    });
}

// The console that ran the extraction: the one kept, or, when it finished while it was still
// being opened, the screen on top.
py::object extraction_console(const py::object& self) {
    py::object console = py::getattr(self, kConsole, py::none());
    if (!console.is_none()) return console;
    py::object top = py::getattr(self.attr("session"), "current_dialog", py::none());
    return py::isinstance(top, global("Console")) ? top : py::none();
}

void show_outcome(const py::object& self, bool failed) {
    if (failed)
        error_message(self, tr("The extraction failed. The console showed why."));
    else
        message(self, tr("Information"), tr("Finished"), "information");
}

void run_after(py::object self) {
    py::object console = extraction_console(self);
    const bool failed = !console.is_none() && truthy(py::getattr(console, "errorOcurred", py::bool_(false)));
    self.attr(kConsole) = py::none();
    // While the console still covers the screen, the notice waits for it to close: shown now, it
    // would take the keys under the console (which stays open after a failed line).
    py::object closing = console.is_none() ? py::none() : py::getattr(console, "onClose", py::none());
    if (!closing.is_none() && !truthy(py::getattr(self, "execing", py::bool_(true)))) {
        closing.attr("append")(py::cpp_function([self, failed] {
            host::post_to(self, [self, failed] { host::guarded("KIVmain.run_after", [&] { show_outcome(self, failed); }); });
        }));
    } else {
        show_outcome(self, failed);
    }
    self.attr("doRefresh")();
}

}  // namespace

void preview_archive(const py::object& self) {
    self.attr("KIVdialogArchiverViewerStart")(archive_path(self), py::arg("mode") = "preview");
}

void extract_to_target_folder(const py::object& self) {
    extract_into(self, self.attr("TARGETLIST").attr("getCurrentDirectory")());
}

void extract_to_source_folder(const py::object& self) {
    extract_into(self, self.attr("ACTIVE_LIST").attr("getCurrentDirectory")());
}

// The box's own folders, under the test or simulator root where one is set.
void extract_to_tmp_folder(const py::object& self) { extract_into(self, host::fs_str(host::box("/tmp/"))); }
void extract_to_root_folder(const py::object& self) { extract_into(self, host::fs_str(host::box("/"))); }

void add_archives(ClassBuilder& c) {
    c.def("extract", &extract, py::arg("filename"), py::arg("target")).handler("run_after", &run_after);
}

}  // namespace kiv::fm
