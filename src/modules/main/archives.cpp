// KIVmain: the rows of the archive popup. The first shows what the archive holds in the hosted
// archive viewer; the others unpack it in the host's console into the other pane's folder, the
// archive's own folder, the box's temporary folder or the root, and say how that went. Before the
// console opens, a worker lists the archive (a tar only by its first members, read from the one
// decompression that its tool then gets) and checks each file system it lands on for room, RAM for
// a folder in RAM. The tool unpacks into a hidden folder of ours, on record before it exists,
// from where the result moves in on a worker without following an archive's link
// (core/filemanager/extraction.h); a failed run leaves nothing, nor does a check whose file
// manager was closed, and what an interrupted one left goes at the next start. While the tool
// runs, a watch stops it before the file system it unpacks to runs out of room (a tar's stream
// passes through this process, member by member within the room, and it is whole only once its
// end was read: core/filemanager/tar_feed.h),
// and a watchdog in its line ends it when the UI that watches it is gone. A tool that completed
// with warnings (a zip made on Windows) is as good as one that succeeded, and the user is told
// that it warned; the log has every line it warned or erred with.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/filemanager/extraction.h"
#include "core/filemanager/properties.h"
#include "core/filemanager/separators.h"
#include "core/filemanager/sizes.h"
#include "core/filemanager/stream_length.h"
#include "core/filemanager/tar_feed.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/shell.h"
#include "core/text.h"
#include "file_actions.h"
#include "viewers.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;

// The console of the latest extraction: it keeps whether a line failed.
constexpr const char* kConsole = "_extraction_console";
// The extraction whose archive is being listed (a number), and the one whose tool runs:
// (unpacking folder, chosen folder).
constexpr const char* kListing = "_extraction_listing";
constexpr const char* kUnpacking = "_extraction_unpacking";

// The records of the folders an extraction makes and of the archives' links that stay.
std::string unpacking_record() { return kiv::records::in_box(kiv::records::kUnpacking); }
std::string links_record() { return kiv::records::in_box(kiv::records::kArchiveLinks); }

// The archive, open from its listing until its tool has ended, by a descriptor of its path alone
// (O_PATH): a name that the tools read as a pattern reaches them as that descriptor's path.
// A FIFO or a device by an archive's name is never opened for the tools: it would hold the
// listing (and its worker) until something else opened it.
// A share's server is asked at every close of a descriptor that reads its file, and the kernel
// waits for its answer, even as the process ends: this process reads an archive itself (`fd`)
// only where it lies on the box's own disks or memory; one on any other file system is read by
// children alone (the tools, the feed's cat, FileBytes's), so that a share that stops answering,
// even during the check, holds neither the main loop nor the GUI's exit.
struct Archive {
    std::string path;
    int fd = -1;     // reads it, where it answers at once
    int named = -1;  // its path alone
    unsigned long long size = 0;
    std::string refused;  // why it was not opened
    std::string kind;     // what it is, when it is not a regular file
    bool local = false;   // a read of it, and its close, wait for nobody (looked at on the worker that opened it)
    explicit Archive(std::string p) : path(std::move(p)) {
        try {
            named = kiv::files::open_regular_path(path);
            local = rules::answers_at_once(named);
            struct stat st {};
            if (::fstat(named, &st) == 0) size = static_cast<unsigned long long>(st.st_size);
            const std::string reopened = rules::descriptor_path(::getpid(), named);
            if (local) {
                fd = ::open(reopened.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
                if (fd < 0) throw kiv::files::FsError(errno, path);
            } else if (::access(reopened.c_str(), R_OK) != 0) {
                throw kiv::files::FsError(errno, path);
            }
        } catch (const kiv::files::NotRegular& e) {
            refused = e.reason();
            kind = e.kind();
        } catch (const kiv::files::FsError& e) {
            // a missing or unreadable archive is the tool's to say, as before
            refused = e.reason();
        }
    }
    ~Archive() {
        done_reading();
        if (named >= 0) ::close(named);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // Nothing in this process reads it any more.
    void done_reading() {
        if (fd >= 0) ::close(std::exchange(fd, -1));
    }
    // Its bytes for the readers of its records.
    rules::FileBytes bytes() const {
        return local ? rules::FileBytes::read_here(fd)
                     : rules::FileBytes::by_children(rules::descriptor_path(::getpid(), named), size);
    }
    std::string for_tools() const {
        const int given = named >= 0 ? named : fd;
        return given >= 0 && rules::read_as_pattern(path) ? rules::descriptor_path(::getpid(), given) : path;
    }
};

// An extraction from its console on: its folders, what the watch looks at, the pipe of the
// watchdog in the tool's line and the one the line reports its end to (their ends reach the line
// as paths of this process).
struct Run {
    rules::ArchiveTool tool = rules::ArchiveTool::Tar;
    std::string unpacking;  // with "/"
    std::string folder;
    std::vector<rules::WindowsName> windows_names;  // a zip's names that mean paths
    std::string said;                               // the start of the tool's error output
    rules::WarningLines warnings;                   // what it warned of, on either output
    std::shared_ptr<rules::TarFeed> feed;           // a tar's stream, through this process
    unsigned long long expected = 0;  // what the plan said the tool writes
    rules::Room start;                // the room there before the tool's first byte
    std::shared_ptr<Archive> archive;
    std::atomic<bool> ended{false};
    std::atomic<bool> stopped{false};     // by the room
    std::atomic<bool> misread{false};     // by the feed, at a block the tars read otherwise
    std::atomic<bool> unreadable{false};  // the feed could not read the archive
    std::atomic<bool> cut{false};         // its stream ended before the archive's end
    std::atomic<bool> damaged{false};     // the compression's own check failed after the archive's end
    std::atomic<bool> whole{false};       // the feed read the archive's end
    std::atomic<bool> linked{true};       // and the stream it gave the tool held a hard link (set first)
    std::mutex lock;
    int tether[2] = {-1, -1};
    int report[2] = {-1, -1};
    std::optional<int> status;  // what the line reported: nothing when a signal ended it

    ~Run() { untether(); }
    bool open_pipes() { return ::pipe2(tether, O_CLOEXEC) == 0 && ::pipe2(report, O_CLOEXEC | O_NONBLOCK) == 0; }
    // Stops the tool: the watchdog reads the line and ends the tool's process group. `why` says so.
    void stop(std::atomic<bool>& why) {
        std::lock_guard<std::mutex> hold(lock);
        why = true;
        if (tether[1] >= 0 && ::write(tether[1], "x\n", 2) != 2) {
            // a full pipe already holds a line
        }
    }
    // Once the tool has ended: its report is read (written before the line ended), the pipes closed.
    void untether() {
        std::lock_guard<std::mutex> hold(lock);
        if (report[0] >= 0) {
            char text[16];
            const ssize_t n = ::read(report[0], text, sizeof text);
            int value = 0;
            bool digits = n > 1 && text[n - 1] == '\n';
            for (ssize_t i = 0; digits && i < n - 1; ++i) {
                digits = text[i] >= '0' && text[i] <= '9';
                value = value * 10 + (text[i] - '0');
            }
            if (digits) status = value;
        }
        for (int* pipe : {tether, report})
            for (int i = 0; i < 2; ++i) {
                if (pipe[i] >= 0) ::close(pipe[i]);
                pipe[i] = -1;
            }
    }
};

std::map<std::string, std::shared_ptr<Run>>& runs() {
    static std::map<std::string, std::shared_ptr<Run>> running;
    return running;
}

// The run of an unpacking folder, taken off the list: its tool has ended.
std::shared_ptr<Run> take_run(const std::string& unpacking) {
    const auto found = runs().find(unpacking);
    if (found == runs().end()) return nullptr;
    auto run = found->second;
    runs().erase(found);
    run->ended = true;
    run->untether();
    if (run->feed) run->feed->wake();
    return run;
}

py::str archive_path(const py::object& self) {
    py::object pane = self.attr("ACTIVE_LIST");
    return host::fs_str(host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")()));
}

// A line of the log about an extraction that is no error.
void note(const std::string& text) { host::log_note("KIVmain.extract", text); }

void extract_into(const py::object& self, const py::object& target) {
    self.attr("extract")(archive_path(self), target);
}

py::str size_text(unsigned long long bytes) { return host::decode_utf8(rules::human_size(bytes)); }

py::str waiting_text() { return tr("Checking the archive, please wait..."); }

// The waiting message of this listing is still up: the user has not closed it.
bool still_waiting(const py::object& self, long listing) { return waiting_message_up(self, kListing, listing, waiting_text()); }

void cannot_extract(const py::object& self, const std::string& folder, const kiv::files::FsError& e) {
    error_message(self, concat({tr("Cannot extract into the folder:"), py::str("\n"), host::fs_str(folder),
                                py::str("\n"), host::decode_utf8(std::strerror(e.error_number()))}));
}

// Removes folders of ours (with the lock released), takes those gone off the record and says what
// stayed.
std::vector<std::string> discard_now(const std::vector<std::string>& folders) {
    return rules::discard_folders(unpacking_record(), folders);
}

// What stayed in our folders goes on a worker: thousands of files take long to delete. The panes
// of `refreshed` (a KIVmain, or None) are refreshed once they are gone, so they never list them.
void discard_later(const std::vector<std::string>& folders, const py::object& refreshed = py::none()) {
    host::start_thread("discardUnpacked", [folders, refreshed] {
        std::vector<std::string> failures;
        {
            host::Unlocked unlocked;
            failures = discard_now(folders);
        }
        for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
        if (!refreshed.is_none())
            host::post_to(refreshed, [refreshed] {
                host::guarded("KIVmain.run_after", [&] { refreshed.attr("doRefresh")(); });
            });
    });
}

// Said alike when the watch stops the tool and when a tar's feed does.
void stopped_low(const Run& run) { note("stopped, the file system it unpacks to ran low on room: " + run.unpacking); }

// The file system the tool unpacks to keeps its reserve. The plan left room for what the listing
// or the archive's records said; a tool may write more (a listing may lie: a zip's sizes, a
// gzip's trailer is a lower bound) and, on a fast file system, faster than the looks: the watch
// keeps the room above the reserve ahead of its pace from its first byte (rules::RoomWatch). It
// stops the tool itself, through the watchdog, never through the main loop, which a popup may hold.
void watch_room(const std::shared_ptr<Run>& run) {
    host::start_thread("watchRoom", [run] {
        bool low = false;
        {
            host::Unlocked unlocked;
            // (looked at by its path each time: no descriptor keeps its disk from being unmounted)
            try {
                rules::RoomWatch watch(run->start, run->expected);
                while (!run->ended.load() && !low) {
                    std::this_thread::sleep_for(watch.next_look());
                    low = watch.stops(rules::room_at(run->unpacking));
                }
            } catch (const kiv::files::FsError&) {
                // the unpacking folder is gone: the extraction ended
            }
            if (low && !run->ended.load()) run->stop(run->stopped);
        }
        if (low) stopped_low(*run);
    });
}

// A tar's stream goes to its tool only as far as the room lets it (rules::TarRoom): the tool is
// stopped before the header of the member that would not fit, and before a block that GNU tar and
// busybox tar read otherwise, which the room could not count. An archive that cannot be read (a
// share gone), whose stream ends early, or whose compression's own check fails after its end
// stops it too, before its stream ends: a tool that met that end between two members would take
// it for the archive's. Ends with the line.
void feed_tar(const std::shared_ptr<Run>& run) {
    host::start_thread("feedTar", [run] {
        auto ending = rules::TarFeed::Ending::Woken;
        bool misread = false;
        std::string misread_why;
        size_t at_start = 0;
        {
            host::Unlocked unlocked;
            const rules::Room& start = run->start;
            rules::TarRoom room(
                rules::TarBudget{start.usable(), start.block, start.folder, start.usable_files(), start.links_take_files});
            ending = run->feed->run(room, [&run, &room](rules::TarFeed::Ending end) {
                if (end == rules::TarFeed::Ending::Whole) {
                    run->linked = room.hard_links() > 0;
                    run->whole = true;
                } else if (!run->ended.load()) {
                    run->stop(end == rules::TarFeed::Ending::Cut       ? run->cut
                              : end == rules::TarFeed::Ending::Damaged ? run->damaged
                                                                       : run->unreadable);
                }
            });
            misread = ending == rules::TarFeed::Ending::Over && room.unreadable();
            misread_why = room.why();
            at_start = room.times_at_start();
            if (misread) run->misread = true;
            if (ending == rules::TarFeed::Ending::Over && !run->ended.load()) run->stop(run->stopped);
        }
        if (misread)
            note("stopped, the archive holds a header that the tar tools read otherwise (" + misread_why + "): " +
                 run->archive->path);
        else if (ending == rules::TarFeed::Ending::Over)
            stopped_low(*run);
        if (at_start)
            note("dated 1970-01-01, " + std::to_string(at_start) +
                 " member(s) dated before 1901-12-13 20:45:52, which a box's tar may not set: " + run->archive->path);
        if (run->unreadable) note("stopped, the archive could not be read to its end: " + run->archive->path);
        if (run->cut) note("stopped, the archive's data ends early: " + run->archive->path);
        if (run->damaged) note("stopped, the check of the archive's compression failed: " + run->archive->path);
        const std::string said = run->feed->said();
        for (std::string_view line : kiv::text::Lines(said))
            if (!kiv::text::trim(line).empty()) note("the decompression said: " + std::string(kiv::text::trim(line)));
    });
}

// The refusal when a file system the archive lands on has too little room.
void does_not_fit(const py::object& self, const std::string& folder, const rules::RoomShortage& shortage) {
    py::list parts;
    parts.append(tr("The archive does not fit into the folder."));
    if (shortage.folder != rules::without_trailing_slash(folder))
        parts.append(concat({py::str("\n"), tr("Too little room in:"), py::str(" "), host::fs_str(shortage.folder)}));
    parts.append(concat({py::str("\n"), tr("Needed:"), py::str(" "), size_text(shortage.needed), py::str("\n"),
                         shortage.room.memory ? tr("Free memory:") : tr("Free:"), py::str(" "),
                         size_text(shortage.room.free)}));
    if (shortage.needed <= shortage.room.free)
        parts.append(concat({py::str("\n"), tr("The box keeps free there:"), py::str(" "), size_text(shortage.room.kept)}));
    error_message(self, py::str("").attr("join")(parts));
}

// How the tool's line ended, as the user is told.
enum class Ending {
    Done,     // the tool succeeded: its entries were placed
    Warned,   // the tool completed with warnings: its entries were placed too
    Failed,   // the tool failed
    Low,      // the watch stopped it: the file system ran low on room
    Misread,  // the feed stopped it at a header the tar tools read otherwise
    Unread,   // the feed stopped it: the archive could not be read to its end
    Cut,      // the feed stopped it: the archive's stream ended before its end
    Damaged,  // the feed stopped it: the compression's own check failed
    Left,     // the user left its console
    Killed,   // a signal ended it that nothing of ours sent
};

void show_outcome(const py::object& self, const py::object& session, Ending ending, bool incomplete,
                  const py::object& notes);

// A console left while its line still runs is killed by the host and calls no finished callback:
// that extraction was stopped, and is said so once the console is gone; the panes are refreshed
// once its folder is removed. (Held weakly: the console's own hook list must not keep it alive.)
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
                    py::object pending = py::getattr(self, kUnpacking, py::none());
                    self.attr(kUnpacking) = py::none();
                    show_outcome(self, self.attr("session"), Ending::Left, false, py::str(""));
                    if (pending.is_none()) {
                        self.attr("doRefresh")();
                        return;
                    }
                    const std::string unpacking = host::fs_bytes(pending[py::int_(0)]);
                    take_run(unpacking);
                    discard_later({unpacking}, self);
                });
            });
        });
    }));
}

// The start of what the tool says on its error output, for the log: the console shows it too
// (standard error reaches the console's container both ways).
void hear_errors(const py::object& console, const std::shared_ptr<Run>& run) {
    py::object container = py::getattr(console, "container", py::none());
    py::object heard = container.is_none() ? py::none() : py::getattr(container, "stderrAvail", py::none());
    if (heard.is_none()) return;
    constexpr size_t kKept = 16 << 10;
    heard.attr("append")(py::cpp_function([run](py::object data) {
        host::guarded("KIVmain.extract: the tool's error output", [&] {
            const std::string text = host::fs_bytes(data);
            if (run->said.size() < kKept) run->said += text.substr(0, kKept - run->said.size());
        });
    }));
    // unzip's and 7za's warnings on their standard output (the console's output has both); tar's
    // standard output is the listing, a line of each member (a name that starts with "warning"
    // is no warning), and it warns on its error output, heard above
    if (run->tool == rules::ArchiveTool::Tar) return;
    py::object output = py::getattr(container, "dataAvail", py::none());
    if (output.is_none()) return;
    output.attr("append")(py::cpp_function([run](py::object data) {
        host::guarded("KIVmain.extract: the tool's output", [&] { run->warnings.hear(host::fs_bytes(data)); });
    }));
}

// Each line the tool said on its error output, and each it warned with on the other, at most
// kLogged of them.
void log_said(const Run& run, const std::string& prefix) {
    constexpr size_t kLogged = 50;
    std::vector<std::string> lines;
    for (std::string_view line : kiv::text::Lines(run.said))
        if (!kiv::text::trim(line).empty()) lines.emplace_back(kiv::text::trim(line));
    std::set<std::string> said(lines.begin(), lines.end());
    for (std::string& line : run.warnings.lines())
        if (said.insert(line).second) lines.push_back(std::move(line));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == kLogged) return note(prefix + "...");
        note(prefix + lines[i]);
    }
}

// The unpacking folder, made and recorded on the worker that made the plan (the record is read
// and written there, never on the main loop), or why it could not be.
struct Staged {
    std::string unpacking;  // with "/"
    rules::Room start;      // the room there, before the tool's first byte: the watch counts every one
    std::optional<kiv::files::FsError> failure;
    bool unrecorded = false;  // the failure is the record's
    rules::Notes notes;       // for the log
};

Staged stage(const rules::ExtractionPlan& plan) {
    Staged staged;
    if (plan.shortage) return staged;
    try {
        staged.unpacking = rules::make_unpacking_folder(plan.unpack_in, unpacking_record(), &staged.notes);
        staged.start = rules::room_at(staged.unpacking);
    } catch (const rules::RecordError& e) {
        staged.failure = e;
        staged.unrecorded = true;
    } catch (const kiv::files::FsError& e) {
        staged.failure = e;
    }
    return staged;
}

// Every member of a tar counted before its console, from a decompression of its own, where its
// first members cannot tell where the rest lands (rules::count_before_console): the plan by them
// all, up to the archive's end or to what the feed would stop the tool at (a damaged archive, a
// block the tools read otherwise). What the tool writes where it unpacks is judged as the feed
// counts it, or by the stream's own records where they say more.
std::optional<rules::ExtractionPlan> plan_by_a_count(const Archive& archive, const std::string& folder,
                                                     std::optional<unsigned long long> whole) {
    rules::Landings landings(folder);
    rules::TarRoom room(rules::TarBudget{});
    room.bytes_unlimited();
    std::vector<rules::Member> listed;
    room.list_into(&listed);
    try {
        rules::TarFeed count;
        count.start(archive.named);
        count.count(room, [&] {
            for (const rules::Member& member : listed) landings.add(member);
            listed.clear();
        });
    } catch (const kiv::files::FsError&) {
        return std::nullopt;  // the plan by the first members stands
    }
    return landings.plan(host::box("/tmp"), std::max(whole.value_or(0), room.used()));
}

// The plan is made and the unpacking folder with it: the console opens with the tool tied to this
// process.
void start_tool(const py::object& self, rules::ArchiveTool tool, const std::shared_ptr<Archive>& archive,
                const std::string& folder, const rules::ExtractionPlan& plan, const Staged& staged,
                const std::vector<rules::WindowsName>& windows_names, const std::shared_ptr<rules::TarFeed>& feed) {
    self.attr("KIVdialogStop")();
    if (plan.shortage) return does_not_fit(self, folder, *plan.shortage);
    if (staged.failure && staged.unrecorded) {
        // unrecorded, what a restart leaves of it would stay for ever
        const kiv::files::FsError& e = *staged.failure;
        return error_message(self, concat({tr("The extraction cannot start: the record of its work cannot be written:"),
                                           py::str("\n"), host::fs_str(e.path()), py::str("\n"),
                                           host::decode_utf8(std::strerror(e.error_number()))}));
    }
    if (staged.failure) {
        // made, and then its room could not be looked at
        if (!staged.unpacking.empty()) discard_later({staged.unpacking});
        return cannot_extract(self, plan.unpack_in, *staged.failure);
    }
    const std::string& unpacking = staged.unpacking;
    auto run = std::make_shared<Run>();
    run->tool = tool;
    run->unpacking = unpacking;
    run->folder = folder;
    run->windows_names = windows_names;
    run->expected = plan.unpacked;
    run->archive = archive;
    run->start = staged.start;
    try {
        if (!run->open_pipes()) throw kiv::files::FsError(errno, "pipe");
        run->feed = feed;
    } catch (const kiv::files::FsError& e) {
        discard_later({unpacking});
        return cannot_extract(self, plan.unpack_in, e);
    }
    const std::string into = rules::tool_folder(unpacking);
    const std::string line = rules::tethered(
        rules::descriptor_path(::getpid(), run->tether[0]), rules::descriptor_path(::getpid(), run->report[1]),
        run->feed ? rules::fed_tar_line(into, run->feed->ready_path(::getpid()), run->feed->stream_path(::getpid()))
                  : rules::extraction_line(tool, archive->for_tools(), into));
    // the tool reads it by its path, a tar's stream comes from the feed (its own descriptor, or a child's)
    archive->done_reading();
    py::list commands;
    commands.append(host::fs_str(kiv::shell::without_input(
        rules::echo_then(host::fs_bytes(tr("Extracting, please wait...")), line))));
    self.attr(kConsole) = py::none();
    self.attr(kUnpacking) = py::make_tuple(host::fs_str(unpacking), host::fs_str(folder));
    runs()[unpacking] = run;
    py::object console;
    try {
        console = self.attr("session").attr("open")(global("Console"), tr("Extracting..."), commands,
                                                    py::arg("finishedCallback") = self.attr("run_after"),
                                                    py::arg("closeOnSuccess") = true);
    } catch (...) {
        // no console, no tool: its folder goes with the caller's handling of the error
        self.attr(kUnpacking) = py::none();
        take_run(unpacking);
        throw;
    }
    self.attr(kConsole) = console;
    watch_leaving(self, console);
    hear_errors(console, run);
    if (run->ended) return;
    // the tool waits for its stream: the feed starts first
    if (run->feed) feed_tar(run);
    watch_room(run);
}

void extract(py::object self, py::object filename, py::object target) {
    // Nothing of an extraction that cannot start reaches the user; the reason goes to the log.
    host::guarded("KIVmain.extract", [&] {
        // Lower-cased as when the file was offered the archive popup: BACKUP.ZIP unpacks too.
        const std::string path = host::fs_bytes(filename);
        py::object extension = host::fs_str(rules::after_last_dot(path)).attr("lower")();
        const auto tool = rules::archive_tool([&](const char* collection) { return global(collection).contains(extension); });
        if (!tool) return;
        const std::string folder = host::fs_bytes(target);
        const long listing = py::int_(py::getattr(self, kListing, py::int_(0))).cast<long>() + 1;
        self.attr(kListing) = listing;
        message(self, tr("Extracting..."), waiting_text(), "animation");
        host::track_screen(self);
        const rules::ArchiveTool chosen = *tool;
        // Listing reads the whole of a tar: a worker does it.
        host::start_thread("listArchive", [self, chosen, path, folder, listing] {
            rules::ExtractionPlan plan;
            Staged staged;
            std::optional<kiv::files::FsError> unreachable;
            std::optional<std::string> unreadable;  // what its tool says when it cannot read it
            bool read_failed = false;               // a read of it failed before its end
            std::vector<rules::WindowsName> windows_names;
            std::shared_ptr<rules::TarFeed> feed;  // and where it goes, from its start
            std::shared_ptr<Archive> archive;
            {
                host::Unlocked unlocked;
                archive = std::make_shared<Archive>(path);
                if (archive->refused.empty()) {
                    // The tool unpacks in the chosen folder unless the plan finds no room there:
                    // its unpacking folder is made there (on record, on the disk) while the archive
                    // is read, and goes again when the plan says otherwise.
                    const std::string likely = kiv::files::without_trailing_slashes(folder);
                    // (a thread of its own, detached: the process may end while this worker waits
                    // for a share, and this one, ended long before, is then no thread unjoined)
                    std::promise<Staged> staging;
                    std::future<Staged> early = staging.get_future();
                    std::thread([likely, made = std::move(staging)]() mutable {
                        rules::ExtractionPlan guess;
                        guess.unpack_in = likely;
                        try {
                            made.set_value(stage(guess));
                        } catch (...) {
                            made.set_exception(std::current_exception());
                        }
                    }).detach();
                    struct Settled {
                        std::future<Staged>& early;
                        Staged& staged;
                        // taken when it is where the plan unpacks, else gone before anything is said
                        void settle(bool take) {
                            if (!early.valid()) return;
                            Staged guessed = early.get();
                            if (take && !guessed.failure) {
                                staged = std::move(guessed);
                                return;
                            }
                            rules::Notes notes = std::move(guessed.notes);
                            if (!guessed.unpacking.empty())
                                for (std::string& failure : discard_now({guessed.unpacking})) notes.push_back(std::move(failure));
                            staged.notes.insert(staged.notes.begin(), notes.begin(), notes.end());
                        }
                        ~Settled() { settle(false); }
                    } settled{early, staged};
                    // A tar is checked by its first members only: they tell where the tool should
                    // unpack. Its stream is read once: the decompression that the check starts is the
                    // one the tool gets, the check's bytes first. What the tool writes there is the
                    // tar stream's length where the archive's own records give it: the members'
                    // bytes with a 512-byte header each and their padding, so never less than the
                    // files' bytes. Where they give none (bzip2, a gzip trailer that cannot be this
                    // file's), the feed and the room watch keep the tool within the room.
                    const bool sampled = chosen == rules::ArchiveTool::Tar;
                    bool sampled_whole = true;  // the members listed are all of them
                    std::optional<unsigned long long> whole;
                    std::optional<std::vector<rules::Member>> members;
                    rules::FileBytes bytes = archive->bytes();
                    if (sampled)
                        if (const auto length = rules::stream_length(bytes)) whole = length->bytes;
                    if (sampled) {
                        try {
                            feed = std::make_shared<rules::TarFeed>();
                            feed->start(archive->named);
                            rules::TarRoom check(rules::TarBudget{});
                            check.bytes_unlimited();
                            members.emplace();
                            check.list_into(&*members);
                            const auto sample = feed->sample(check, rules::kSampledMembers, rules::kSampledBytes);
                            sampled_whole = sample.read_whole;
                            // read to its end (a small archive), it showed whether it is whole
                            if (sample.unread) {
                                read_failed = true;
                            } else if (check.unreadable()) {
                                unreadable = "It holds " + check.why() + ".";
                            } else if (sample.read_whole && !sample.ended) {
                                // the first line the decompression said of it
                                unreadable = "Its data ends early.";
                                const std::string said = feed->said();
                                for (std::string_view line : kiv::text::Lines(said))
                                    if (!kiv::text::trim(line).empty()) {
                                        unreadable = std::string(kiv::text::trim(line));
                                        break;
                                    }
                            }
                        } catch (const kiv::files::FsError& e) {
                            unreadable = e.path() + ": " + std::strerror(e.error_number());
                            feed.reset();
                        }
                    } else {
                        const std::string line =
                            kiv::shell::without_input(rules::listing_line(chosen, archive->for_tools()));
                        const auto run = kiv::process::run_program({"/bin/sh", "-c", line}, kiv::process::kNoLimit);
                        members = rules::listed_members(chosen, run.out);
                        if (!members && !whole) whole = rules::listed_size(chosen, run.out);
                    }
                    // a zip's names made on Windows mean paths, whichever tool reads it
                    if (chosen == rules::ArchiveTool::Zip || chosen == rules::ArchiveTool::SevenZip)
                        windows_names = rules::windows_names(bytes);
                    if (members) rules::mean_windows_names(*members, windows_names);
                    try {
                        if (!unreadable && !read_failed) {
                            plan = rules::plan_extraction(folder, members, host::box("/tmp"), whole);
                            if (feed && rules::count_before_console(plan, sampled_whole, whole, archive->size))
                                if (auto counted = plan_by_a_count(*archive, folder, whole))
                                    plan = std::move(*counted);
                            settled.settle(!plan.shortage && plan.unpack_in == likely);
                            if (staged.unpacking.empty()) {
                                Staged planned = stage(plan);
                                planned.notes.insert(planned.notes.begin(), staged.notes.begin(), staged.notes.end());
                                staged = std::move(planned);
                            }
                        }
                    } catch (const kiv::files::FsError& e) {
                        unreachable = e;
                    }
                }
            }
            // The file manager closed while the archive was checked: nobody reads the result, and
            // what the check made goes now rather than at the next start.
            auto dropped = [archive, staged] {
                for (const std::string& line : staged.notes) host::log_error("KIVmain.extract", line);
                if (!staged.unpacking.empty()) discard_later({staged.unpacking});
                note("not extracted, the file manager was closed while its archive was checked: " + archive->path);
            };
            host::post_to(self, [self, chosen, archive, folder, listing, plan, unreachable, unreadable, read_failed,
                                 staged, windows_names, feed] {
                const bool done = host::guarded("KIVmain.extract", [&] {
                    for (const std::string& line : staged.notes) host::log_error("KIVmain.extract", line);
                    if (!still_waiting(self, listing)) {
                        if (!staged.unpacking.empty()) discard_later({staged.unpacking});
                        note("not extracted, the waiting message was closed: " + archive->path);
                        return;
                    }
                    if (!archive->refused.empty()) {
                        self.attr("KIVdialogStop")();
                        host::log_error("KIVmain.extract", "not extracted: " + archive->path + ": " + archive->refused);
                        if (!archive->kind.empty())
                            return error_message(self, concat({refusal_words(archive->path, archive->kind),
                                                               py::str("\n"), tr("Nothing was extracted.")}));
                        return error_message(self, concat({tr("The archive cannot be read:"), py::str(" "),
                                                           host::valid_text(archive->refused), py::str(".\n"),
                                                           tr("Nothing was extracted.")}));
                    }
                    if (unreachable) {
                        self.attr("KIVdialogStop")();
                        return cannot_extract(self, folder, *unreachable);
                    }
                    if (read_failed) {
                        self.attr("KIVdialogStop")();
                        host::log_error("KIVmain.extract", "not extracted, the archive could not be read to its end: " +
                                                               archive->path);
                        return error_message(self, tr("The archive could not be read to its end: reading its disk or "
                                                      "share failed. Nothing was extracted."));
                    }
                    if (unreadable) {
                        self.attr("KIVdialogStop")();
                        host::log_error("KIVmain.extract", "not extracted, its tool cannot read it to its end: " +
                                                               archive->path + ": " + *unreadable);
                        py::object text = tr("The archive cannot be read: it is damaged, or not a tar archive. "
                                             "Nothing was extracted.");
                        if (!unreadable->empty()) text = concat({text, py::str("\n"), host::valid_text(*unreadable)});
                        return error_message(self, text);
                    }
                    start_tool(self, chosen, archive, folder, plan, staged, windows_names, feed);
                });
                // an error before the tool was tied to its console: its folder must not stay
                if (!done && !staged.unpacking.empty() && !runs().count(staged.unpacking)) discard_later({staged.unpacking});
            }, dropped);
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
    log_each(placed.shared, [&](const std::string& name) {
        note("left out a second name of a file outside the archive: " + name);
    });
    log_each(placed.unrecorded, [&](const std::string& link) {
        note("left out a link that could not be put on record: " + link);
    });
    log_each(placed.taken, [&](const std::string& entry_name) {
        note("left out, " + folder + " holds the name as a link or another kind: " + entry_name);
    });
    log_each(placed.ours, [&](const std::string& entry_name) {
        note("left out, the name is one of the file manager's own records or folders: " + entry_name);
    });
    log_each(placed.special, [&](const std::string& entry_name) {
        note("left out, not a file, folder or link: " + entry_name);
    });
    for (const std::string& line : placed.damaged_records) host::log_error("KIVmain.extract", line);
    log_each(placed.failures, [](const std::string& failure) { host::log_error("KIVmain.extract", failure); });
    py::list lines;
    // the first few by name; the log has them all
    constexpr size_t kNamed = 5;
    auto named = [&](const char* text, const std::vector<std::string>& names) {
        if (names.empty()) return;
        lines.append(concat({py::str("\n"), tr(text), py::str(" "), py::str(std::to_string(names.size()))}));
        // as the panes show a name that is no UTF-8: the host's labels take valid text only
        for (size_t i = 0; i < std::min(kNamed, names.size()); ++i)
            lines.append(concat({py::str("\n"), host::valid_text(std::string_view(names[i]))}));
        if (names.size() > kNamed) lines.append(py::str("\n..."));
    };
    auto count = [&](const char* text, size_t n) {
        if (n) lines.append(concat({py::str("\n"), tr(text), py::str(" "), py::str(std::to_string(n))}));
    };
    count("Links pointing outside the folder were left out:", placed.outside_links.size());
    named("Entries left out, as they are second names of files outside the archive:", placed.shared);
    named("Links left out, as their record could not be written:", placed.unrecorded);
    count("Entries left out, as the folder has a link or another kind of entry by that name:", placed.taken.size());
    named("Entries left out, as their names are the file manager's own:", placed.ours);
    named("Entries left out, as they are no file, folder or link:", placed.special);
    named("Entries that could not be placed, kept as the folder had them:", placed.kept);
    return py::str("").attr("join")(lines);
}

// What the user reads at the end; an outcome that leaves anything out says so after "Finished".
struct Outcome {
    py::object text;
    bool error = false;
};

Outcome outcome_of(Ending ending, bool incomplete, const py::object& notes) {
    switch (ending) {
        case Ending::Low:
            return {tr("The extraction was stopped: the disk it unpacked to ran low on room. The folder is as it was."),
                    true};
        case Ending::Misread:
            return {tr("The extraction was stopped: the archive is damaged, or holds a header that tar tools read in "
                       "different ways. The folder is as it was."),
                    true};
        case Ending::Left:
            // the user's own stop: no error
            return {tr("The extraction was stopped. Nothing was extracted."), false};
        case Ending::Killed:
            return {tr("The extraction was ended before it finished. Nothing was extracted."), true};
        case Ending::Unread:
            return {tr("The archive could not be read to its end: reading its disk or share failed. The folder is as "
                       "it was."),
                    true};
        case Ending::Cut:
            return {tr("The archive is damaged or cut short: its data ends early. The folder is as it was."), true};
        case Ending::Damaged:
            return {tr("The archive's data is damaged: the check of its compression failed. The folder is as it was."),
                    true};
        case Ending::Failed:
            return {tr("The extraction failed. The console showed why."), true};
        case Ending::Done:
        case Ending::Warned:
            break;
    }
    py::object said = notes;
    if (ending == Ending::Warned) said = concat({notes, py::str("\n"), tr("The tool gave warnings, as its console showed.")});
    if (incomplete) return {concat({tr("The extraction is incomplete."), said}), true};
    return {concat({tr("Finished"), said}), false};
}

// Shown on the file manager; when the file manager was closed meanwhile, handed to the host's
// queue of notices (notify_at_infobar). Logged either way.
void show_outcome(const py::object& self, const py::object& session, Ending ending, bool incomplete,
                  const py::object& notes) {
    const Outcome outcome = outcome_of(ending, incomplete, notes);
    const std::string logged = "outcome: " + host::fs_bytes(outcome.text);
    if (outcome.error) host::log_error("KIVmain.extract", logged);
    else note(logged);
    if (!host::closed(self)) {
        if (outcome.error) return error_message(self, outcome.text);
        return message(self, tr("Information"), outcome.text, "information");
    }
    notify_at_infobar(session, outcome.text, outcome.error, "KIVmain.run_after");
}

// While the console still covers the screen, a notice waits for it to close: shown now, it would
// take the keys under the console (which stays open after a failed line). `always`: it runs even
// when the file manager was closed meanwhile.
void when_uncovered(const py::object& self, const py::object& console, std::function<void()> show,
                    bool always = false) {
    py::object closing = console.is_none() ? py::none() : py::getattr(console, "onClose", py::none());
    const bool covered = !closing.is_none() && !truthy(py::getattr(self, "execing", py::bool_(true)));
    if (!covered) return show();
    closing.attr("append")(py::cpp_function([self, show, always] {
        auto run = [show] { host::guarded("KIVmain.run_after", [&] { show(); }); };
        if (always)
            host::post(run);
        else
            host::post_to(self, run);
    }));
}

// The tool succeeded: once the console is gone, a notice says that the entries are being placed
// and a worker moves them in; the outcome follows on the main loop (on the session, when the file
// manager was closed meanwhile), and then the worker deletes what stayed in our folders (the
// files that were replaced) before the panes are refreshed, so that they never list them.
void place_later(const py::object& self, const py::object& console, const std::shared_ptr<Run>& run, Ending ending) {
    py::object session = self.attr("session");
    when_uncovered(self, console, [self, session, run, ending] {
        if (!host::closed(self))
            message(self, tr("Extracting..."), tr("Placing the extracted entries, please wait..."), "animation");
        host::start_thread("placeUnpacked", [self, session, run, ending] {
            auto placed = std::make_shared<rules::Placement>();
            std::vector<std::string> unmended;
            {
                host::Unlocked unlocked;
                unmended = rules::mend_separators(rules::tool_folder(run->unpacking), run->windows_names);
                *placed = rules::place_unpacked(run->unpacking, run->folder, {links_record(), unpacking_record()},
                                                 run->feed && run->whole && !run->linked);
            }
            for (const std::string& name : unmended) note("kept its Windows name: " + name);
            host::post([self, session, placed, run, ending] {
                host::guarded("KIVmain.run_after", [&] {
                    const bool incomplete = !placed->kept.empty() || !placed->failures.empty();
                    show_outcome(self, session, ending, incomplete, outcome_notes(run->folder, *placed));
                });
            });
            std::vector<std::string> failures;
            {
                host::Unlocked unlocked;
                failures = discard_now(placed->leftovers);
            }
            for (const std::string& failure : failures) host::log_error("KIVmain.extract", failure);
            host::post_to(self, [self] { host::guarded("KIVmain.run_after", [&] { self.attr("doRefresh")(); }); });
        });
    }, true);
}

// A line ended by a signal (the watchdog's, or any other) is reported by the host as a success:
// only the line's own report of its end says that the tool ran to it.
Ending ending_of(const py::object& console, const std::shared_ptr<Run>& run) {
    const bool failed = !console.is_none() && truthy(py::getattr(console, "errorOcurred", py::bool_(false)));
    if (!run) return failed ? Ending::Failed : Ending::Done;
    if (run->stopped) return run->misread ? Ending::Misread : Ending::Low;
    if (run->unreadable) return Ending::Unread;
    if (run->damaged) return Ending::Damaged;
    if (run->cut) return Ending::Cut;
    // the host's console took the status for a failure (and stays open with the tool's warnings)
    if (run->status && rules::completed_with_warnings(run->tool, *run->status, run->said)) return Ending::Warned;
    if (failed || (run->status && *run->status != 0)) return Ending::Failed;
    if (!run->status) return Ending::Killed;
    // a tar's tool that ended well is a success only once the feed has read the archive's end
    return !run->feed || run->whole ? Ending::Done : Ending::Failed;
}

void run_after(py::object self) {
    py::object console = extraction_console(self);
    self.attr(kConsole) = py::none();
    py::object pending = py::getattr(self, kUnpacking, py::none());
    self.attr(kUnpacking) = py::none();
    const auto run = pending.is_none() ? nullptr : take_run(host::fs_bytes(pending[py::int_(0)]));
    const Ending ending = ending_of(console, run);
    // what the tool said of a damaged archive, or of what it warned about, stays in the log
    if (run) log_said(*run, ending == Ending::Done || ending == Ending::Warned ? "the tool warned: " : "the tool said: ");
    if (run && (ending == Ending::Done || ending == Ending::Warned)) return place_later(self, console, run, ending);
    py::object session = self.attr("session");
    when_uncovered(self, console, [self, session, ending] { show_outcome(self, session, ending, false, py::str("")); },
                   true);
    if (run)
        discard_later({run->unpacking}, self);
    else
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
