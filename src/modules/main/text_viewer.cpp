// KIVPreviewTextFile: a text file as a list of rows that the user deletes, edits and inserts
// line by line, saved on the way out when the user says so.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>

#include "core/filemanager/text_editor.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "main.h"
#include "viewers.h"

namespace kiv::fm {
namespace {
using namespace pybind11::literals;
namespace rows = kiv::filemanager;
constexpr host::Private own{"KIVPreviewTextFile"};

py::list lines_of(const py::object& self) { return self.attr("list"); }
py::object list_widget(const py::object& self) { return entry(self, "list"); }
long selected(const py::object& self, const char* getter) {
    return list_widget(self).attr(getter)().cast<long>();
}

// ---------------------------------------------------------------- reading

// A file up to this size is read before the screen first shows; a larger one on a worker, with a
// notice up meanwhile: reading, detecting and decoding take tens of ms a MiB on the box.
constexpr long long kReadAtOnce = 1024 * 1024;

bool read_on_worker(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kReadAtOnce;
}

// Runs `fn` once, when the screen is next shown (a read in the constructor: once it is up).
void when_shown(py::object self, std::function<void()> fn) {
    auto pending = std::make_shared<bool>(true);
    self.attr("onShown").attr("append")(py::cpp_function([pending, fn]() {
        if (!*pending) return;
        *pending = false;
        host::guarded("KIVPreviewTextFile.onShown", fn);
    }));
}

// Says why the file could not be read, in a notice that stays until answered.
void show_failure(py::object self, const std::string& reason, bool shown) {
    host::log(plugin_name() + " --main--KIVPreviewTextFile--openFile: " + reason);
    auto notice = [self, reason] {
        self.attr("KIVdialogStart")(-1, tr("Error"), reason, "ikona"_a = "error", "red"_a = false, "YesNo"_a = false);
    };
    if (shown)
        notice();
    else
        when_shown(self, notice);
}

// Moves the rows into the screen's line list, which stays the widget's list object. Into an
// empty list of its own the rows' list hands its items over whole, untouched: half a million
// rows would otherwise cost the main loop a step of tens of ms (a reference taken on each).
void take_rows(py::list lines, py::list rows) {
    if (!PyList_CheckExact(lines.ptr()) || !PyList_CheckExact(rows.ptr()) || PyList_GET_SIZE(lines.ptr()) != 0) {
        lines.attr("extend")(rows);
        return;
    }
    auto* to = reinterpret_cast<PyListObject*>(lines.ptr());
    auto* from = reinterpret_cast<PyListObject*>(rows.ptr());
    std::swap(to->ob_item, from->ob_item);
    std::swap(to->allocated, from->allocated);
    const Py_ssize_t size = Py_SIZE(to);
    Py_SET_SIZE(to, Py_SIZE(from));
    Py_SET_SIZE(from, size);
}

// The rows of a file read whole: the title follows. An empty file shows no rows and no title.
void show_rows(const py::object& self, const Loaded& loaded, const std::string& path) {
    if (py::len(loaded.rows) == 0) return;
    py::list lines = lines_of(self);
    take_rows(lines, loaded.rows);
    list_widget(self).attr("setList")(lines);
    self.attr("_encoding") = loaded.encoding;
    // what a save writes back for every row still as read
    self.attr("_raw") = loaded.raw;
    self.attr("_read_rows") = loaded.read_rows;
    try {
        py::str short_name = host::fs_str(std::string(kiv::text::base_name(path)));
        self.attr("samoFileName") = short_name;
        // the window takes valid text only: a name that is no UTF-8 as the panes show it
        self.attr("setTitle")(host::valid_text(kiv::text::base_name(path)));
    } catch (py::error_already_set&) {
        self.attr("setTitle")("");
        self.attr("samoFileName") = "";
    }
}

// A read on a worker, as the screen's hook and the worker's report see it (main loop only).
struct Reading {
    bool shown = false;    // the screen is up
    bool waiting = false;  // the notice that asks to wait is up
    bool done = false;     // the rows (or the failure) arrived
};

// Thrown by the worker's pause once the screen has closed: the read ends there.
struct Abandoned {};

// A worker's pause between its small steps: it gives the interpreter lock up (and says so), but
// only so often. A thread that waits for the lock asks for it only after the interpreter's switch
// interval without one given up, and then gets it at the next. Given up more often, the lock
// would go straight back to the worker each time, and the main loop would wait for all its work.
std::function<bool()> worker_pause() {
    const auto hold = std::chrono::duration<double>(
        2 * py::module_::import("sys").attr("getswitchinterval")().cast<double>());
    auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [hold, last] {
        if (std::chrono::steady_clock::now() - *last < hold) return false;
        { host::Unlocked unlocked; }
        *last = std::chrono::steady_clock::now();
        return true;
    };
}

void start_reading(py::object self, const Path& fx) {
    auto reading = std::make_shared<Reading>();
    self.attr("onShown").attr("append")(py::cpp_function([self, reading, fx]() {
        if (reading->shown) return;
        reading->shown = true;
        if (reading->done) return;
        host::guarded("KIVPreviewTextFile.onShown", [&] {
            reading->waiting = true;
            self.attr("cacheDialog").attr("start")(-1, host::fs_str(std::string(kiv::text::base_name(fx.bytes))),
                                                   tr("Please wait..."), "animation");
        });
    }));
    auto arrived = [self, reading, path = fx.bytes](std::optional<Loaded> loaded, std::string reason) {
        reading->done = true;
        if (reading->waiting) {
            reading->waiting = false;
            self.attr("cacheDialog").attr("stop")();
        }
        if (loaded)
            show_rows(self, *loaded, path);
        else
            show_failure(self, reason, reading->shown);
    };
    host::start_thread("openFile", [self, path = fx.bytes, arrived, pause = worker_pause()] {
        std::optional<Loaded> loaded;
        std::string reason;
        try {
            loaded = load_text(path, [self, &pause] {
                if (pause() && host::closed(self)) throw Abandoned{};
            });
        } catch (const Abandoned&) {
            return;
        } catch (py::error_already_set& e) {
            reason = error_text(e);
        } catch (std::exception& e) {
            reason = e.what();
        }
        host::post_to(self, [arrived, loaded = std::move(loaded), reason] { arrived(loaded, reason); });
    });
}

// The whole file is read, detected and decoded before any row is taken: a read that fails keeps
// no rows, so a cut-off view can never be saved over the file. A large file is read on a worker.
void open_file(py::object self, py::object name) {
    std::string reason;
    try {
        const Path fx = host::fs_bytes(name);
        if (read_on_worker(fx.bytes)) {
            start_reading(self, fx);
            return;
        }
        show_rows(self, load_text(fx.bytes, [] {}), fx.bytes);
        return;
    } catch (py::error_already_set& e) {
        reason = error_text(e);
    } catch (std::exception& e) {
        reason = e.what();
    }
    show_failure(self, reason, false);
}

// ---------------------------------------------------------------- construction

void construct(py::object self, py::object session, py::object filename) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    self.attr("skinName") = "KIVPreviewTextFile_FAKEEEEEE";
    self.attr("file_name") = filename;
    host::actions(self, "dialogactions", host::ActionMap, {"OkCancelActions"},
                  {{"cancel", "KIVdialogStop"}, {"ok", "KIVdialogResponse"}})
        .attr("setEnabled")(false);
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "WizardActions", "ColorActions", "NumberActions", "MenuActions",
                   "KeyboardInputActions", "SetupActions"},
                  {{"ok", "editLine"},
                   {"red", "deleteLine"},
                   {"green", "editLine"},
                   {"yellow", "insertBefore"},
                   {"blue", "insertAfter"},
                   {"cancel", "cancel"}},
                  -1);
    py::list lines = row_list();
    self.attr("list") = lines;
    host::put(self, {{"list", global("MenuList")(lines)}});
    self.attr("IsChanged") = false;
    self.attr("samoFileName") = "";
    self.attr("_encoding") = py::none();
    self.attr("_raw") = py::bytes();
    self.attr("_read_rows") = py::list();
    self.attr("_saved") = false;
    host::put(self, {{"key_red", host::label(tr("Delete line"))},
                     {"key_green", host::label(tr("Edit line"))},
                     {"key_yellow", host::label(tr("Insert before"))},
                     {"key_blue", host::label(tr("Insert after"))}});
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
    self.attr("cacheDialog") = session.attr("instantiateDialog")(global("KIVMessage"));
    // a large file's rows come from a worker, and are dropped once we close
    host::track_screen(self);
    self.attr("openFile")(self.attr("file_name"));
}

// ---------------------------------------------------------------- editing

void open_keyboard(const py::object& self, const char* callback, const char* title, const py::object& text) {
    self.attr("session").attr("openWithCallback")(self.attr(callback), global("VirtualKeyBoard"), "title"_a = tr(title),
                                                  "text"_a = text);
}

bool is_typed_text(const py::object& typed) { return py::isinstance<py::str>(typed) && py::len(typed) > 0; }

// The keyboard callbacks' guard: the error goes to the log behind the callback's name and is
// shown in a plain notice that stays until answered.
template <class F>
void callback_guard(const py::object& self, const char* callback, F&& steps) {
    std::string text;
    try {
        steps();
        return;
    } catch (py::error_already_set& e) {
        text = error_text(e);
    } catch (std::exception& e) {
        text = e.what();
    }
    host::log(plugin_name() + " --main--KIVPreviewTextFile--" + callback + ": " + text);
    self.attr("KIVdialogStart")(-1, tr("Error"), text, "ikona"_a = "error", "red"_a = false, "YesNo"_a = false);
}

void delete_line(py::object self) {
    py::list lines = lines_of(self);
    if (py::len(lines) == 0) return;
    host::guarded("KIVPreviewTextFile.deleteLine", [&] {
        const long line = selected(self, "getSelectedIndex");
        self.attr("lineNumber") = line;
        if (!rows::names_a_row(line, py::len(lines))) return;
        lines.attr("pop")(line);
        list_widget(self).attr("setList")(lines);
        self.attr("IsChanged") = true;
    });
}

void edit_line(py::object self) {
    py::list lines = lines_of(self);
    if (py::len(lines) == 0) return;
    host::guarded("KIVPreviewTextFile.editLine", [&] {
        const long line = selected(self, "getSelectionIndex");
        self.attr("lineNumber") = line;
        if (!rows::names_a_row(line, py::len(lines))) return;
        py::str old_text(rows::edit_text(lines[static_cast<size_t>(line)].cast<std::string>()));
        self.attr("oldText") = old_text;
        open_keyboard(self, "editLineReturn", "Edit Line", old_text);
    });
}

void edit_line_return(py::object self, py::object typed) {
    self.attr("newText") = typed;
    if (!is_typed_text(typed) || typed.equal(self.attr("oldText"))) return;
    self.attr("IsChanged") = true;
    callback_guard(self, "editLineReturn", [&] {
        py::list lines = lines_of(self);
        py::object line = self.attr("lineNumber");
        lines.attr("pop")(line);
        lines.attr("insert")(line, py::str(rows::typed_row(typed.cast<std::string>())));
    });
}

void insert_before(py::object self) {
    if (py::len(lines_of(self)) == 0) return;
    open_keyboard(self, "insertBeforeReturn", "Insert new line", py::str(""));
}

void insert_before_return(py::object self, py::object typed) {
    const long line = selected(self, "getSelectedIndex");
    self.attr("lineNumber") = line;
    if (!is_typed_text(typed)) return;
    callback_guard(self, "insertBeforeReturn", [&] {
        py::list lines = lines_of(self);
        lines.attr("insert")(rows::insert_position(line, py::len(lines)),
                             py::str(rows::typed_row(typed.cast<std::string>())));
        self.attr("IsChanged") = true;
    });
}

void insert_after(py::object self) {
    if (py::len(lines_of(self)) == 0) return;
    open_keyboard(self, "insertAfterReturn", "Insert new line", py::str(""));
}

void insert_after_return(py::object self, py::object typed) {
    const long line = selected(self, "getSelectedIndex");
    self.attr("lineNumber") = line;
    if (!is_typed_text(typed)) return;
    callback_guard(self, "insertAfterReturn", [&] {
        py::list lines = lines_of(self);
        const size_t count = py::len(lines);
        // the new row must not run on from a last line that had no line end
        if (count > 0) {
            std::string last = lines[count - 1].cast<std::string>();
            if (rows::lacks_line_end(last)) lines[count - 1] = py::str(last + "\n");
        }
        lines.attr("insert")(rows::insert_position(line + 1, count), py::str(rows::typed_row(typed.cast<std::string>())));
        self.attr("IsChanged") = true;
    });
}

// ---------------------------------------------------------------- leaving and saving

void cancel(py::object self) {
    if (!truthy(self.attr("IsChanged"))) {
        self.attr("close")();
        return;
    }
    py::str question = py::str("{} {}?").format(tr("Would you like to save"), self.attr("samoFileName"));
    self.attr("KIVdialogStart")(-1, tr("Confirm Save"), question, "ikona"_a = "question", "red"_a = false,
                                "YesNo"_a = true);
}

bool backups_wanted() {
    try {
        return truthy(fm_setting("makeBackupFileOnEdit").attr("value"));
    } catch (py::error_already_set&) {
        return true;  // a setting that cannot be read: better one copy too many
    }
}

// How a save writes the rows: the file's own encoding, and the byte-order mark it began with.
struct Writing {
    py::object codec;     // the codec that encodes a changed row
    std::string mark;     // the file's byte-order mark, written first
    bool line_wise;       // its bytes split into lines at "\n" and "\r" as its text does
};

// The detector's name for an encoding, lower-cased with "_" as "-", to tell the few that need care.
std::string encoding_key(const std::string& name) {
    std::string key;
    for (char c : name) key += c == '_' ? '-' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (key == "utf8-sig") return "utf-8-sig";
    if (key == "utf16" || key == "utf32") return key.substr(0, 3) + "-" + key.substr(3);
    return key == "us-ascii" ? "ascii" : key;
}

Writing writing_of(const py::object& encoding, const std::string& raw) {
    const std::string given = encoding.is_none() ? std::string(kDefaultTextEncoding) : std::string(py::str(encoding));
    const std::string name = encoding_key(given);
    Writing w;
    w.codec = py::str(given);
    auto starts = [&](std::string_view mark) { return raw.compare(0, mark.size(), mark) == 0; };
    if (name == "ascii") {
        w.codec = py::str(kDefaultTextEncoding);  // an ASCII file's own bytes are the same in UTF-8
    } else if (name == "utf-8-sig") {
        w.codec = py::str("utf-8");
        if (starts("\xEF\xBB\xBF")) w.mark = raw.substr(0, 3);
    } else if (name == "utf-16" || name == "utf-32") {
        // its mark says the byte order it was read in; the same order is written back
        const bool wide = name == "utf-32";
        const std::string le = wide ? std::string("\xFF\xFE\0\0", 4) : "\xFF\xFE";
        const std::string be = wide ? std::string("\0\0\xFE\xFF", 4) : "\xFE\xFF";
        if (starts(le)) w.mark = le;
        if (starts(be)) w.mark = be;
        w.codec = py::str(name + (w.mark == be ? "-be" : "-le"));
    }
    w.line_wise = std::string(py::bytes(py::str("\r\n").attr("encode")(w.codec))) == "\r\n";
    return w;
}

// Rows looked at between two pauses of a save.
constexpr size_t kRowStep = 1024;

// Thrown for a changed row that the file's encoding cannot hold.
struct Unstorable : std::runtime_error {
    Unstorable(size_t row, std::string codec) : std::runtime_error("unstorable"), row(row), codec(std::move(codec)) {}
    size_t row;  // counted from 1
    std::string codec;
};

std::string encoded(const Writing& w, const py::handle& row, size_t number) {
    try {
        return std::string(py::bytes(row.attr("encode")(w.codec)));
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_UnicodeError)) throw;
        throw Unstorable(number, py::str(w.codec));
    }
}

// The file's new bytes: every row still as read is written as the bytes it was read from (its
// line end as "\n"), a changed row in the file's own encoding. A changed row that encoding
// cannot hold throws Unstorable: the file is never converted to another one.
std::string file_bytes(const py::object& self, const Pause& pause) {
    py::list rows = lines_of(self);
    py::bytes raw_bytes = self.attr("_raw");
    char* raw_data = nullptr;
    Py_ssize_t raw_size = 0;
    PyBytes_AsStringAndSize(raw_bytes.ptr(), &raw_data, &raw_size);
    const std::string_view raw(raw_data, static_cast<size_t>(raw_size));
    const Writing w = writing_of(self.attr("_encoding"), std::string(raw.substr(0, 4)));
    py::list read_rows = self.attr("_read_rows");
    const std::string_view body = raw.substr(w.mark.size());
    std::vector<rows::LineSpan> spans;
    {
        host::Unlocked unlocked;
        spans = rows::split_lines(body);
    }
    std::unordered_map<PyObject*, size_t> as_read;
    if (w.line_wise && spans.size() == py::len(read_rows)) {
        as_read.reserve(spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            if (i % kRowStep == kRowStep - 1) pause();
            as_read.emplace(PyList_GET_ITEM(read_rows.ptr(), static_cast<Py_ssize_t>(i)), i);
        }
    }
    std::string out = w.mark;
    out.reserve(raw.size() + 64);
    for (size_t i = 0; i < py::len(rows); ++i) {
        if (i % kRowStep == kRowStep - 1) pause();
        py::handle row = PyList_GET_ITEM(rows.ptr(), static_cast<Py_ssize_t>(i));
        const auto hit = as_read.find(row.ptr());
        if (hit == as_read.end()) {
            out += encoded(w, row, i + 1);
            continue;
        }
        const rows::LineSpan& span = spans[hit->second];
        out.append(body.substr(span.start, span.length));
        if (span.ended) out += '\n';
    }
    return out;
}

py::str concat_text(const py::object& first, const py::object& second) {
    return py::str("{}\n{}").format(first, second);
}

unsigned new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct Saved {
    py::object failure;       // why nothing was saved (None: saved)
    py::object no_backup;     // why the save made no backup although backups are on (None: it made one)
};

// What a save needs of the host, asked on the main loop before it starts.
struct Saving {
    Path path;
    bool backup = false;  // the file is there and backups are on
    unsigned mode = 0;    // a new file's
    std::string record;   // the record of the save's temporary files
};

// A save's temporaries are gone (renamed or removed): their lines leave the record on a worker,
// as a rewrite of the record is no step for the main loop that a small save runs on.
void forget_temporaries(const std::string& record, const std::vector<std::string>& temporaries) {
    if (temporaries.empty()) return;
    host::start_thread("forgetSaveTemporaries", [record, temporaries] {
        std::vector<std::string> said;
        {
            host::Unlocked unlocked;
            rows::SaveRecord saves(record);
            for (const std::string& temporary : temporaries) saves.remove(temporary);
            said = saves.said();
        }
        for (const std::string& line : said) host::log_error("KIVPreviewTextFile.save", line);
    });
}

// Writes the rows over the file (rows::save_text: the backup copy first, kept once the file is
// written; a file of one name replaced through a temporary renamed over it, a hard-linked file
// in place; the older backup's room given first where room is short). On a failure the file is
// as it was. The temporaries are recorded for a later start to remove should the save never end;
// a record that cannot be written (a full or read-only /etc/enigma2) keeps no save from the
// user's file: it is only said in the log. The bytes are made with the interpreter lock, the
// files written without it.
Saved save(const py::object& self, const Saving& saving, const Pause& pause) {
    Saved result{py::none(), py::none()};
    std::string data;
    try {
        if (saving.path.empty()) throw std::runtime_error("no file name");
        data = file_bytes(self, pause);
    } catch (const Unstorable& e) {
        result.failure = tr("Line {} holds a character that the file's encoding ({}) cannot store. Nothing was saved.")
                             .attr("format")(e.row, e.codec);
        return result;
    } catch (py::error_already_set& e) {
        result.failure = py::str(error_text(e));
        return result;
    } catch (const std::bad_alloc&) {
        result.failure = tr("There is not enough memory to save the file. Nothing was saved.");
        return result;
    } catch (std::exception& e) {
        result.failure = py::str(e.what());
        return result;
    }
    rows::SaveOutcome outcome;
    std::string unrecorded;
    std::vector<std::string> said, temporaries;
    {
        host::Unlocked unlocked;
        rows::SaveRecord record(saving.record);
        auto made = [&](const std::string& temporary, int fd) {
            temporaries.push_back(temporary);
            try {
                record.add(temporary, fd);
            } catch (const std::exception& e) {
                if (unrecorded.empty()) unrecorded = e.what();
            }
        };
        try {
            outcome = rows::save_text(saving.path.bytes, data, saving.mode, saving.backup, made);
        } catch (std::exception& e) {
            outcome.failure = e.what();
        }
        said = record.said();
    }
    for (const std::string& line : said) host::log_error("KIVPreviewTextFile.save", line);
    forget_temporaries(saving.record, temporaries);
    if (!unrecorded.empty())
        host::log(plugin_name() + " --main--KIVPreviewTextFile--save: its temporary file is not recorded: " + unrecorded);
    // a backup left out by a rule (no room beside the file, a name that leads to the file) is a
    // note; a copy that failed is an error
    if (!outcome.no_backup.empty() && outcome.why == rows::NoBackup::Failed)
        host::log(plugin_name() + " --main--KIVPreviewTextFile--backup: " + outcome.no_backup);
    else if (!outcome.no_backup.empty())
        host::log_note("KIVPreviewTextFile.save", "no backup: " + outcome.no_backup);
    if (!outcome.failure.empty()) {
        result.failure = py::str(outcome.failure);
        return result;
    }
    switch (outcome.why) {
        case rows::NoBackup::None:
            break;
        case rows::NoBackup::LeadsToFile:
            result.no_backup = tr("{} leads to the file itself: a backup there would undo the save.")
                                   .attr("format")(host::fs_str(std::string(kiv::text::base_name(saving.path.bytes)) +
                                                                ".bak"));
            break;
        case rows::NoBackup::NoRoom:
            result.no_backup = tr("The disk has no room for a backup as well.");
            break;
        case rows::NoBackup::Failed:
            result.no_backup = host::fs_str(outcome.no_backup);
            break;
    }
    return result;
}

// Saves that wrote the file, for the file manager below the viewer (main loop only).
unsigned long saves_written = 0;

// What the user hears once a save is done: the editor closes, or stays with its changes.
void saved(py::object self, const Saved& saved) {
    if (!saved.failure.is_none()) {
        host::log(plugin_name() + " --main--KIVPreviewTextFile--save: " + host::fs_bytes(py::str(saved.failure)));
        // the editor stays, with its changes, so the user can try elsewhere or give up
        self.attr("KIVdialogStart")(-1, tr("Error"), saved.failure, "ikona"_a = "error", "red"_a = false,
                                    "YesNo"_a = false);
        return;
    }
    ++saves_written;
    if (!saved.no_backup.is_none()) {
        self.attr("_saved") = true;
        self.attr("IsChanged") = false;  // the file holds the rows now: Exit leaves at once
        self.attr("KIVdialogStart")(-1, tr("Information"),
                                    concat_text(tr("The file was saved, but no backup was made:"), saved.no_backup),
                                    "ikona"_a = "information", "red"_a = false, "YesNo"_a = false);
        return;
    }
    self.attr("close")();
}

// A file read on a worker is saved on one too, with a notice up meanwhile and no key taken: the
// rows stay as they are until the file holds them. The save goes on if the screen closes, and
// the interpreter's exit waits for it (a thread it joins), as a package manager's run is left to
// end: killed half-way, an in-place write would leave the file part new, part old.
void start_saving(py::object self) {
    Saving saving;
    try {
        saving.path = host::fs_bytes(self.attr("file_name"));
    } catch (py::error_already_set& e) {
        saved(self, {py::str(error_text(e)), py::none()});
        return;
    }
    saving.backup = truthy(global("fileExists")(self.attr("file_name"))) && backups_wanted();
    saving.mode = new_file_mode();
    saving.record = save_record();
    if (py::len(py::bytes(self.attr("_raw"))) <= kReadAtOnce) {
        saved(self, save(self, saving, [] {}));
        return;
    }
    py::object keys = entry(self, "actions");
    keys.attr("setEnabled")(false);
    self.attr("cacheDialog").attr("start")(-1, self.attr("samoFileName"), tr("Please wait..."), "animation");
    host::start_thread(
        "saveFile",
        [self, saving, keys, pause = worker_pause()] {
            Saved result = save(self, saving, [&pause] { pause(); });
            host::post_to(self, [self, keys, result] {
                self.attr("cacheDialog").attr("stop")();
                keys.attr("setEnabled")(true);
                saved(self, result);
            });
        },
        false);
}

void dialog_response(py::object self) {
    const std::string answer = py::str(self.attr("cacheDialog").attr("response")()).attr("lower")().cast<std::string>();
    self.attr("KIVdialogStop")();
    if (answer.empty()) {
        // a plain notice: OK only takes it down, as Exit does; after a save it leaves the editor
        if (truthy(self.attr("_saved"))) self.attr("close")();
        return;
    }
    if (answer == "yes") {
        start_saving(self);
        return;
    }
    self.attr("close")();
}

void on_close(py::object self) { release_message_dialog(self, "KIVPreviewTextFile.__onClose"); }

}  // namespace

std::string save_record() { return kiv::records::in_box(kiv::records::kSaveTemporaries); }

void open_text_viewer(const py::object& self, const py::object& path) {
    const unsigned long before = saves_written;
    py::object closed = py::cpp_function([self, before](py::args) {
        // a new backup beside the file, its new size: the panes show them
        host::guarded("KIVmain.textViewerClosed", self, [&] {
            if (saves_written != before) self.attr("doRefresh")();
        });
    });
    self.attr("session").attr("openWithCallback")(closed, global("KIVPreviewTextFile"), path);
}

void add_preview_text(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("filename"))
        .handler("__onClose", &on_close)
        .handler("cancel", &cancel)
        .def("openFile", &open_file, py::arg("fx"))
        .handler("editLine", &edit_line)
        // `vrati` stays the keyboard callbacks' keyword name: callers may pass the answer by it.
        .handler("editLineReturn", &edit_line_return, py::arg("vrati"))
        .handler("deleteLine", &delete_line)
        .handler("insertBefore", &insert_before)
        .handler("insertBeforeReturn", &insert_before_return, py::arg("vrati"))
        .handler("insertAfter", &insert_after)
        .handler("insertAfterReturn", &insert_after_return, py::arg("vrati"));
    add_message_dialog(c);
    c.handler("KIVdialogResponse", &dialog_response);
}

}  // namespace kiv::fm
