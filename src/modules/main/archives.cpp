// KIVmain: the rows of the archive popup. The first shows what the archive holds in the hosted
// archive viewer; the others unpack it in the host's console into the other pane's folder, the
// archive's own folder, the box's temporary folder or the root, and say how that went. Before the
// console opens, a worker lists the archive: one that needs more room than the folder has free is
// not unpacked. The tool unpacks into a hidden folder of the chosen one, from where the result
// moves in without following a link (core/filemanager/extraction.h); a failed run leaves nothing.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/filemanager/extraction.h"
#include "core/filemanager/properties.h"
#include "core/filemanager/sizes.h"
#include "core/files.h"
#include "core/shell.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The console of the latest extraction: it keeps whether a line failed.
constexpr const char* kConsole = "_extraction_console";
// The extraction whose archive is being listed (a number), and the one whose tool runs:
// (unpacking folder, chosen folder).
constexpr const char* kListing = "_extraction_listing";
constexpr const char* kUnpacking = "_extraction_unpacking";

py::str archive_path(const py::object& self) {
    py::object pane = self.attr("ACTIVE_LIST");
    return host::fs_str(host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")()));
}

// A line of the log about an extraction that is no error.
void note(const std::string& text) { host::log(plugin_name() + " - KIVmain.extract: " + text); }

void extract_into(const py::object& self, const py::object& target) {
    self.attr("extract")(archive_path(self), target);
}

void show_outcome(const py::object& self, bool failed, bool incomplete, const py::object& notes);
py::object finish_unpacking(const py::object& self, bool failed, bool& incomplete);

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
                    bool incomplete = false;
                    finish_unpacking(self, true, incomplete);
                    show_outcome(self, true, false, py::str(""));
                    self.attr("doRefresh")();
                });
            });
        });
    }));
}

py::str waiting_text() { return tr("Checking the archive, please wait..."); }

// The waiting message of this listing is still up: the user has not closed it.
bool still_waiting(const py::object& self, long listing) {
    py::object dialog = py::getattr(self, "cacheDialog", py::none());
    return !dialog.is_none() && truthy(py::getattr(dialog, "Shown", py::bool_(false))) &&
           py::int_(py::getattr(self, kListing, py::int_(0))).cast<long>() == listing &&
           host::text_of(entry(dialog, "message")).equal(waiting_text());
}

py::str size_text(unsigned long long bytes) { return host::decode_utf8(rules::human_size(bytes)); }

void cannot_extract(const py::object& self, const std::string& folder, const kiv::files::FsError& e) {
    error_message(self, concat({tr("Cannot extract into the folder:"), py::str("\n"), host::fs_str(folder),
                                py::str("\n"), host::decode_utf8(std::strerror(e.error_number()))}));
}

// What stayed in the unpacking folders goes on a worker: thousands of files take long to delete.
void discard_later(const std::vector<std::string>& folders) {
    host::start_thread("discardUnpacked", [folders] {
        std::vector<std::string> failures;
        {
            host::Unlocked unlocked;
            for (const std::string& folder : folders)
                for (std::string& failure : rules::discard_unpacked(folder)) failures.push_back(std::move(failure));
        }
        for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
    });
}

// The listing is back: the room is checked, the unpacking folder made and the console opened.
void start_tool(const py::object& self, rules::ArchiveTool tool, const std::string& archive, const std::string& folder,
                std::optional<unsigned long long> needed) {
    self.attr("KIVdialogStop")();
    kiv::files::Space space;
    try {
        space = kiv::files::space_of(folder);
    } catch (const kiv::files::FsError& e) {
        return cannot_extract(self, folder, e);
    }
    if (needed && *needed > space.available) {
        error_message(self, concat({tr("The archive does not fit into the folder."), py::str("\n"), tr("Needed:"),
                                    py::str(" "), size_text(*needed), py::str("\n"), tr("Free:"), py::str(" "),
                                    size_text(space.available)}));
        return;
    }
    std::string unpacking;
    try {
        unpacking = rules::make_unpacking_folder(folder);
    } catch (const kiv::files::FsError& e) {
        return cannot_extract(self, folder, e);
    }
    const std::string line = rules::extraction_line(tool, archive, unpacking);
    py::list commands;
    commands.append(host::fs_str(kiv::shell::without_input(
        rules::echo_then(host::fs_bytes(tr("Extracting, please wait...")), line))));
    self.attr(kConsole) = py::none();
    self.attr(kUnpacking) = py::make_tuple(host::fs_str(unpacking), host::fs_str(folder));
    py::object console;
    try {
        console = self.attr("session").attr("open")(global("Console"), tr("Extracting..."), commands,
                                                    py::arg("finishedCallback") = self.attr("run_after"),
                                                    py::arg("closeOnSuccess") = true);
    } catch (...) {
        // no console, no tool: nothing may stay behind
        self.attr(kUnpacking) = py::none();
        discard_later({unpacking});
        throw;
    }
    self.attr(kConsole) = console;
    watch_leaving(self, console);
}

void extract(py::object self, py::object filename, py::object target) {
    // Nothing of an extraction that cannot start reaches the user; the reason goes to the log.
    host::guarded("KIVmain.extract", [&] {
        // Lower-cased as when the file was offered the archive popup: BACKUP.ZIP unpacks too.
        const std::string archive = host::fs_bytes(filename);
        py::object extension = host::fs_str(rules::after_last_dot(archive)).attr("lower")();
        const auto tool = rules::archive_tool([&](const char* collection) { return global(collection).contains(extension); });
        if (!tool) return;
        const std::string folder = host::fs_bytes(target);
        const long listing = py::int_(py::getattr(self, kListing, py::int_(0))).cast<long>() + 1;
        self.attr(kListing) = listing;
        message(self, tr("Extracting..."), waiting_text(), "animation");
        host::track_screen(self);
        const rules::ArchiveTool chosen = *tool;
        // A listing reads the whole of a compressed tar: a worker does it, off the main loop.
        host::start_thread("listArchive", [self, chosen, archive, folder, listing] {
            kiv::shell::Result listed;
            {
                host::Unlocked unlocked;
                listed = kiv::shell::run(kiv::shell::without_input(rules::listing_line(chosen, archive)));
            }
            const std::optional<unsigned long long> needed = rules::listed_size(chosen, listed.out);
            host::post_to(self, [self, chosen, archive, folder, listing, needed] {
                host::guarded("KIVmain.extract", [&] {
                    if (!still_waiting(self, listing)) {
                        note("not extracted, the waiting message was closed: " + archive);
                        return;
                    }
                    start_tool(self, chosen, archive, folder, needed);
                });
            });
        });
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

// The unpacked entries move into the chosen folder, or go when the tool failed. Gives the lines
// that the message adds: what was left out, and how much could not be moved in (`incomplete`).
py::object finish_unpacking(const py::object& self, bool failed, bool& incomplete) {
    py::object pending = py::getattr(self, kUnpacking, py::none());
    self.attr(kUnpacking) = py::none();
    if (pending.is_none()) return py::str("");
    const std::string unpacking = host::fs_bytes(pending[py::int_(0)]);
    const std::string folder = host::fs_bytes(pending[py::int_(1)]);
    rules::Placement placed;
    if (failed)
        placed.leftovers = {unpacking};
    else
        placed = rules::place_unpacked(unpacking, folder);
    discard_later(placed.leftovers);
    for (const std::string& link : placed.outside_links)
        note("left out a link that points outside " + folder + ": " + link);
    for (const std::string& entry_name : placed.taken)
        note("left out, " + folder + " holds the name as a link or another kind: " + entry_name);
    for (const std::string& failure : placed.failures) host::log_error("KIVmain.extract", failure);
    if (failed) return py::str("");
    py::list lines;
    auto count = [&](const char* text, size_t n) {
        if (n) lines.append(concat({py::str("\n"), tr(text), py::str(" "), py::str(std::to_string(n))}));
    };
    count("Links pointing outside the folder were left out:", placed.outside_links.size());
    count("Entries left out, as the folder has a link or another kind of entry by that name:", placed.taken.size());
    count("Entries that could not be moved into the folder (the log names them):", placed.failures.size());
    incomplete = !placed.failures.empty();
    return py::str("").attr("join")(lines);
}

// Entries that could not be moved in turn "Finished" into an error.
void show_outcome(const py::object& self, bool failed, bool incomplete, const py::object& notes) {
    if (failed)
        error_message(self, tr("The extraction failed. The console showed why."));
    else if (incomplete)
        error_message(self, concat({tr("Finished"), notes}));
    else
        message(self, tr("Information"), concat({tr("Finished"), notes}), "information");
}

void run_after(py::object self) {
    py::object console = extraction_console(self);
    const bool failed = !console.is_none() && truthy(py::getattr(console, "errorOcurred", py::bool_(false)));
    self.attr(kConsole) = py::none();
    bool incomplete = false;
    py::object notes = finish_unpacking(self, failed, incomplete);
    // While the console still covers the screen, the notice waits for it to close: shown now, it
    // would take the keys under the console (which stays open after a failed line).
    py::object closing = console.is_none() ? py::none() : py::getattr(console, "onClose", py::none());
    if (!closing.is_none() && !truthy(py::getattr(self, "execing", py::bool_(true)))) {
        closing.attr("append")(py::cpp_function([self, failed, incomplete, notes] {
            host::post_to(self, [self, failed, incomplete, notes] {
                host::guarded("KIVmain.run_after", [&] { show_outcome(self, failed, incomplete, notes); });
            });
        }));
    } else {
        show_outcome(self, failed, incomplete, notes);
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
