// KIVmain: the rows of the archive popup. The first shows what the archive holds in the hosted
// archive viewer; the others unpack it in the host's console into the other pane's folder, the
// archive's own folder, the box's temporary folder or the root, and say how that went. Before the
// console opens, a worker lists the archive (only the first members of a compressed tar: the
// whole listing would decompress it twice) and checks each file system it lands on for room. The
// tool unpacks into a hidden folder, from where the result moves in on a worker without following
// an archive's link (core/filemanager/extraction.h); a failed run leaves nothing. While the tool
// runs, a watch stops it when the file system it unpacks to runs low.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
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
// Set when the watch stopped the tool for want of room.
constexpr const char* kStopped = "_extraction_stopped";

// The record of unpacking folders that exist, for the clean-up after an interrupted extraction.
std::string unpacking_record() { return host::box("/etc/enigma2/.kiv-unpacking"); }

// The room watches of the running extractions, by unpacking folder: set when it ended.
std::map<std::string, std::shared_ptr<std::atomic<bool>>>& watches() {
    static std::map<std::string, std::shared_ptr<std::atomic<bool>>> running;
    return running;
}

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
void finish_unpacking(const py::object& self, bool failed);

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
                    finish_unpacking(self, true);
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

// Removes unpacking folders (with the lock released) and says what stayed.
std::vector<std::string> discard_now(const std::vector<std::string>& folders) {
    std::vector<std::string> failures;
    for (const std::string& folder : folders) {
        for (std::string& failure : rules::discard_unpacked(folder)) failures.push_back(std::move(failure));
        rules::record_unpacking(unpacking_record(), folder, false);
    }
    return failures;
}

// What stayed in the unpacking folders goes on a worker: thousands of files take long to delete.
void discard_later(const std::vector<std::string>& folders) {
    host::start_thread("discardUnpacked", [folders] {
        std::vector<std::string> failures;
        {
            host::Unlocked unlocked;
            failures = discard_now(folders);
        }
        for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
    });
}

// The file system the tool unpacks to must not fill up: a listing may lie (a zip's sizes) or be
// missing (a compressed tar). Polled, since the tool writes through a file system we cannot
// watch otherwise; below the reserve the console closes, which kills the tool.
void watch_room(const py::object& self, const std::string& unpacking) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    watches()[unpacking] = ended;
    host::start_thread("watchRoom", [self, unpacking, ended] {
        bool low = false;
        {
            host::Unlocked unlocked;
            unsigned long long limit = 0;
            try {
                const auto start = kiv::files::space_of(unpacking);
                const unsigned long long reserve = std::clamp(start.total / 100, 256ULL << 10, 4ULL << 20);
                limit = std::min(reserve, start.available / 4);
            } catch (const kiv::files::FsError&) {
                return;
            }
            while (!ended->load() && !low) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                try {
                    low = kiv::files::space_of(unpacking).available < limit;
                } catch (const kiv::files::FsError&) {
                    return;  // the unpacking folder is gone: the extraction ended
                }
            }
        }
        if (!low || ended->load()) return;
        host::post_to(self, [self, unpacking] {
            host::guarded("KIVmain.extract", [&] {
                py::object pending = py::getattr(self, kUnpacking, py::none());
                py::object console = py::getattr(self, kConsole, py::none());
                if (pending.is_none() || console.is_none() || host::fs_bytes(pending[py::int_(0)]) != unpacking) return;
                note("stopped, the file system ran low on room: " + unpacking);
                self.attr(kStopped) = true;
                console.attr("close")();
            });
        });
    });
}

void end_watch(const std::string& unpacking) {
    const auto found = watches().find(unpacking);
    if (found == watches().end()) return;
    found->second->store(true);
    watches().erase(found);
}

// The refusal when a file system the archive lands on has too little room.
void does_not_fit(const py::object& self, const std::string& folder, const rules::RoomShortage& shortage) {
    py::list parts;
    parts.append(tr("The archive does not fit into the folder."));
    if (shortage.folder != rules::without_trailing_slash(folder))
        parts.append(concat({py::str("\n"), tr("Too little room in:"), py::str(" "), host::fs_str(shortage.folder)}));
    parts.append(concat({py::str("\n"), tr("Needed:"), py::str(" "), size_text(shortage.needed), py::str("\n"),
                         tr("Free:"), py::str(" "), size_text(shortage.available)}));
    error_message(self, py::str("").attr("join")(parts));
}

// The plan is made: the room is judged, the unpacking folder made and the console opened.
void start_tool(const py::object& self, rules::ArchiveTool tool, const std::string& archive, const std::string& folder,
                const rules::ExtractionPlan& plan) {
    self.attr("KIVdialogStop")();
    if (plan.shortage) return does_not_fit(self, folder, *plan.shortage);
    std::string unpacking;
    try {
        unpacking = rules::make_unpacking_folder(plan.unpack_in);
    } catch (const kiv::files::FsError& e) {
        return cannot_extract(self, plan.unpack_in, e);
    }
    rules::hold_unpacking(unpacking);
    rules::record_unpacking(unpacking_record(), unpacking, true);
    const std::string line = rules::extraction_line(tool, archive, unpacking);
    py::list commands;
    commands.append(host::fs_str(kiv::shell::without_input(
        rules::echo_then(host::fs_bytes(tr("Extracting, please wait...")), line))));
    self.attr(kConsole) = py::none();
    self.attr(kStopped) = false;
    self.attr(kUnpacking) = py::make_tuple(host::fs_str(unpacking), host::fs_str(folder));
    py::object console;
    try {
        console = self.attr("session").attr("open")(global("Console"), tr("Extracting..."), commands,
                                                    py::arg("finishedCallback") = self.attr("run_after"),
                                                    py::arg("closeOnSuccess") = true);
    } catch (...) {
        // no console, no tool: nothing may stay behind
        self.attr(kUnpacking) = py::none();
        rules::release_unpacking(unpacking);
        discard_later({unpacking});
        throw;
    }
    self.attr(kConsole) = console;
    watch_leaving(self, console);
    watch_room(self, unpacking);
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
        // Listing reads the whole of a tar, leftovers take long to delete: a worker does it.
        host::start_thread("listArchive", [self, chosen, archive, folder, listing] {
            rules::ExtractionPlan plan;
            std::optional<kiv::files::FsError> unreachable;
            std::vector<std::string> failures;
            {
                host::Unlocked unlocked;
                // what an interrupted extraction left in this folder goes first
                failures = discard_now(rules::leftover_unpacking_folders(folder));
                std::optional<std::vector<rules::Member>> members;
                std::optional<unsigned long long> needed;
                // A compressed tar's first members only: where they land tells where the tool
                // should unpack, and what they need is the least the whole needs.
                const bool sampled = chosen == rules::ArchiveTool::Tar && rules::compressed_tar(archive);
                std::string line = kiv::shell::without_input(rules::listing_line(chosen, archive));
                if (sampled) line = rules::first_lines(line, rules::kSampledMembers);
                const auto listed = kiv::shell::run(line);
                members = rules::listed_members(chosen, listed.out);
                if (!members) needed = rules::listed_size(chosen, listed.out);
                try {
                    plan = rules::plan_extraction(folder, members, host::box("/tmp"));
                    if (plan.unpack_in != rules::without_trailing_slash(folder))
                        for (std::string& f : discard_now(rules::leftover_unpacking_folders(plan.unpack_in)))
                            failures.push_back(std::move(f));
                    if (needed) {
                        const auto space = kiv::files::space_of(folder);
                        if (*needed > space.available)
                            plan.shortage = rules::RoomShortage{plan.unpack_in, *needed, space.available};
                    }
                } catch (const kiv::files::FsError& e) {
                    unreachable = e;
                }
            }
            for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
            host::post_to(self, [self, chosen, archive, folder, listing, plan, unreachable] {
                host::guarded("KIVmain.extract", [&] {
                    if (!still_waiting(self, listing)) {
                        note("not extracted, the waiting message was closed: " + archive);
                        return;
                    }
                    if (unreachable) {
                        self.attr("KIVdialogStop")();
                        return cannot_extract(self, folder, *unreachable);
                    }
                    start_tool(self, chosen, archive, folder, plan);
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

// The lines that the message adds: what was left out, and what could not be placed.
py::object outcome_notes(const std::string& folder, const rules::Placement& placed) {
    // The first ones by name, then how many more: a log line each of thousands would hold the
    // main loop.
    constexpr size_t kLogged = 50;
    auto log_each = [&](const std::vector<std::string>& names, const std::function<void(const std::string&)>& line) {
        for (size_t i = 0; i < std::min(kLogged, names.size()); ++i) line(names[i]);
        if (names.size() > kLogged) note("... and " + std::to_string(names.size() - kLogged) + " more");
    };
    log_each(placed.outside_links, [&](const std::string& link) {
        note("left out a link that points outside " + folder + ": " + link);
    });
    log_each(placed.taken, [&](const std::string& entry_name) {
        note("left out, " + folder + " holds the name as a link or another kind: " + entry_name);
    });
    log_each(placed.failures, [](const std::string& failure) { host::log_error("KIVmain.extract", failure); });
    py::list lines;
    auto count = [&](const char* text, size_t n) {
        if (n) lines.append(concat({py::str("\n"), tr(text), py::str(" "), py::str(std::to_string(n))}));
    };
    count("Links pointing outside the folder were left out:", placed.outside_links.size());
    count("Entries left out, as the folder has a link or another kind of entry by that name:", placed.taken.size());
    if (!placed.kept.empty()) {
        // the first few by name; the log has them all
        constexpr size_t kNamed = 5;
        lines.append(concat({py::str("\n"), tr("Entries that could not be placed, kept as the folder had them:"),
                             py::str(" "), py::str(std::to_string(placed.kept.size()))}));
        for (size_t i = 0; i < std::min(kNamed, placed.kept.size()); ++i)
            lines.append(concat({py::str("\n"), host::fs_str(placed.kept[i])}));
        if (placed.kept.size() > kNamed) lines.append(py::str("\n..."));
    }
    return py::str("").attr("join")(lines);
}

// While the console still covers the screen, the notice waits for it to close: shown now, it
// would take the keys under the console (which stays open after a failed line).
void show_when_uncovered(const py::object& self, const py::object& console, bool failed, bool incomplete,
                         const py::object& notes) {
    py::object closing = console.is_none() ? py::none() : py::getattr(console, "onClose", py::none());
    const bool covered = !closing.is_none() && !truthy(py::getattr(self, "execing", py::bool_(true)));
    if (covered) {
        closing.attr("append")(py::cpp_function([self, failed, incomplete, notes] {
            host::post_to(self, [self, failed, incomplete, notes] {
                host::guarded("KIVmain.run_after", [&] { show_outcome(self, failed, incomplete, notes); });
            });
        }));
    } else {
        show_outcome(self, failed, incomplete, notes);
    }
}

// The tool failed or was stopped: what it unpacked goes, and nothing moves in.
void finish_unpacking(const py::object& self, bool failed) {
    py::object pending = py::getattr(self, kUnpacking, py::none());
    self.attr(kUnpacking) = py::none();
    if (pending.is_none() || !failed) return;
    const std::string unpacking = host::fs_bytes(pending[py::int_(0)]);
    end_watch(unpacking);
    rules::release_unpacking(unpacking);
    discard_later({unpacking});
}

// The tool succeeded: a worker moves the entries in, the main loop shows the outcome, and then
// the worker deletes what stayed in the unpacking folders (the files that were replaced) before
// the panes are refreshed, so that they never list them.
void place_later(const py::object& self, const py::object& console, const std::string& unpacking,
                 const std::string& folder) {
    end_watch(unpacking);
    host::start_thread("placeUnpacked", [self, console, unpacking, folder] {
        auto placed = std::make_shared<rules::Placement>();
        {
            host::Unlocked unlocked;
            *placed = rules::place_unpacked(unpacking, folder, host::box("/etc/enigma2/.kiv-archive-links"));
        }
        host::post_to(self, [self, console, placed, folder] {
            host::guarded("KIVmain.run_after", [&] {
                py::object notes = outcome_notes(folder, *placed);
                show_when_uncovered(self, console, false, !placed->kept.empty() || !placed->failures.empty(), notes);
            });
        });
        std::vector<std::string> failures;
        {
            host::Unlocked unlocked;
            failures = discard_now(placed->leftovers);
            rules::release_unpacking(unpacking);
        }
        for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
        host::post_to(self, [self] { host::guarded("KIVmain.run_after", [&] { self.attr("doRefresh")(); }); });
    });
}

// Entries that could not be placed turn the outcome into an error that names what was kept.
void show_outcome(const py::object& self, bool failed, bool incomplete, const py::object& notes) {
    if (failed && truthy(py::getattr(self, kStopped, py::bool_(false)))) {
        self.attr(kStopped) = false;
        error_message(self, tr("The extraction was stopped: the disk it unpacked to ran low on room. "
                               "The folder is as it was."));
    } else if (failed) {
        error_message(self, tr("The extraction failed. The console showed why."));
    } else if (incomplete) {
        error_message(self, concat({tr("The extraction is incomplete."), notes}));
    } else {
        message(self, tr("Information"), concat({tr("Finished"), notes}), "information");
    }
}

void run_after(py::object self) {
    py::object console = extraction_console(self);
    const bool failed = !console.is_none() && truthy(py::getattr(console, "errorOcurred", py::bool_(false)));
    self.attr(kConsole) = py::none();
    py::object pending = py::getattr(self, kUnpacking, py::none());
    if (!failed && !pending.is_none()) {
        self.attr(kUnpacking) = py::none();
        return place_later(self, console, host::fs_bytes(pending[py::int_(0)]), host::fs_bytes(pending[py::int_(1)]));
    }
    finish_unpacking(self, failed);
    show_when_uncovered(self, console, failed, false, py::str(""));
    self.attr("doRefresh")();
}

}  // namespace

void preview_archive(const py::object& self) {
    self.attr("KIVdialogArchiverViewerStart")(archive_path(self), py::arg("mode") = "preview");
}

void extract_to_target_folder(const py::object& self) {
    py::object folder = self.attr("TARGETLIST").attr("getCurrentDirectory")();
    if (folder.is_none()) {
        error_message(self, tr("The other pane shows the list of devices. Open a folder there to extract into it."));
        return;
    }
    extract_into(self, folder);
}

void discard_leftover_unpacking(const py::object& self) {
    host::start_thread("discardLeftovers", [self] {
        std::vector<std::string> failures;
        bool removed = false;
        {
            host::Unlocked unlocked;
            const auto leftovers = rules::recorded_leftovers(unpacking_record());
            removed = !leftovers.empty();
            failures = discard_now(leftovers);
        }
        for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
        if (!removed) return;
        host::post_to(self, [self] { host::guarded("KIVmain.extract", [&] { self.attr("doRefresh")(); }); });
    });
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
