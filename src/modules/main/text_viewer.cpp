// KIVPreviewTextFile: a text file as a list of rows that the user deletes, edits and inserts
// line by line, saved on the way out when the user says so.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include <utility>

#include "core/filemanager/text_editor.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "main.h"
#include "text_reading.h"
#include "text_saves.h"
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
void show_failure(py::object self, const py::str& reason, bool shown) {
    host::log(plugin_name() + " --main--KIVPreviewTextFile--openFile: " + host::utf8_of(reason));
    auto notice = [self, reason] {
        self.attr("KIVdialogStart")(-1, tr("Error"), reason, "ikona"_a = "error", "red"_a = false, "YesNo"_a = false);
    };
    if (shown)
        notice();
    else
        when_shown(self, notice);
}

// Moves the items of `from` into `to`, an empty list: its items are handed over whole, untouched
// (half a million rows would otherwise cost the main loop a step of tens of ms, a reference taken
// on each); `from` is left empty.
void move_items(py::list to, py::list from) {
    if (!PyList_CheckExact(to.ptr()) || !PyList_CheckExact(from.ptr()) || PyList_GET_SIZE(to.ptr()) != 0) {
        to.attr("extend")(from);
        from.attr("clear")();
        return;
    }
    auto* into = reinterpret_cast<PyListObject*>(to.ptr());
    auto* out = reinterpret_cast<PyListObject*>(from.ptr());
    std::swap(into->ob_item, out->ob_item);
    std::swap(into->allocated, out->allocated);
    const Py_ssize_t size = Py_SIZE(into);
    Py_SET_SIZE(into, Py_SIZE(out));
    Py_SET_SIZE(out, size);
}

// The rows as the list widget shows them: the line list itself, or beside it the list of its
// rows cut to what a screen shows (`_shown`), which every change of the line list follows.
py::object shown_rows(const py::object& self) {
    py::object shown = self.attr("_shown");
    return shown.is_none() ? py::object(lines_of(self)) : shown;
}

// The rows of a file read whole: the title follows. An empty file shows no rows and no title.
// The lists come out of `loaded`.
void show_rows(const py::object& self, Loaded& loaded, const std::string& path) {
    if (py::len(loaded.rows) == 0) return;
    py::list lines = lines_of(self);
    move_items(lines, loaded.rows);
    self.attr("_shown") = loaded.shown;
    list_widget(self).attr("setList")(shown_rows(self));
    self.attr("_encoding") = loaded.encoding;
    // what a save writes back for every row still as read
    self.attr("_raw") = loaded.raw;
    self.attr("_read_rows") = loaded.read_rows;
    self.attr("_fileId") = py::make_tuple(loaded.file.device, loaded.file.inode);
    try {
        py::str short_name = shown_name(path);
        self.attr("samoFileName") = short_name;
        self.attr("setTitle")(short_name);
    } catch (py::error_already_set&) {
        self.attr("setTitle")("");
        self.attr("samoFileName") = "";
    }
}

// A read on a worker, as the screen's hooks and the worker's report see it (main loop only).
struct Reading {
    bool shown = false;  // the screen is up
    bool done = false;   // the rows (or the failure) arrived
};

// A worker's read or save is waited for with a notice that asks to wait, up once the wait has
// lasted a moment: a kernel file read in a few ms, or a small file saved, never blinks it.
constexpr int kMomentMs = 300;
const std::string& waiting_notice_method() {
    static const std::string name = host::mangle("KIVPreviewTextFile", "__waitingNotice");
    return name;
}

void begin_wait(const py::object& self) {
    self.attr("_waiting") = true;
    self.attr("_waitTimer").attr("start")(kMomentMs, true);
}

void end_wait(const py::object& self) {
    self.attr("_waiting") = false;
    self.attr("_waitTimer").attr("stop")();
    if (!truthy(self.attr("_waitShown"))) return;
    self.attr("_waitShown") = false;
    self.attr("cacheDialog").attr("stop")();
}

// The moment is over, the wait still on: the notice comes up.
void waiting_notice(py::object self) {
    if (!truthy(self.attr("_waiting")) || truthy(self.attr("_waitShown"))) return;
    self.attr("_waitShown") = true;
    self.attr("cacheDialog").attr("start")(-1, shown_name(host::fs_bytes(self.attr("file_name"))),
                                           tr("Please wait..."), "animation");
}

// What a worker read: taken by the screen, or let go by another worker should the screen have
// closed before it arrived.
std::shared_ptr<Loaded> held_text(Loaded loaded) {
    return std::shared_ptr<Loaded>(new Loaded(std::move(loaded)), [](Loaded* left) {
        std::unique_ptr<Loaded> owned(left);
        host::guarded("KIVPreviewTextFile.openFile", [&] {
            std::vector<py::object> held;
            held.push_back(std::move(left->rows));
            held.push_back(std::move(left->read_rows));
            held.push_back(std::move(left->shown));
            held.push_back(std::move(left->raw));
            release_text(std::move(held));
        });
    });
}

void start_reading(py::object self, const Path& fx, ReadPlace place) {
    auto reading = std::make_shared<Reading>();
    auto leaving = std::make_shared<Leaving>();
    self.attr("onShown").attr("append")(py::cpp_function([self, reading]() {
        if (reading->shown) return;
        reading->shown = true;
        if (reading->done) return;
        host::guarded("KIVPreviewTextFile.onShown", [&] { begin_wait(self); });
    }));
    // a reader left waiting (a server gone, a driver that waits) holds the worker no longer
    self.attr("onClose").attr("append")(py::cpp_function([leaving]() {
        leaving->leave();
        wake_save_waits();
    }));
    auto arrived = [self, reading, path = fx.bytes](const std::shared_ptr<Loaded>& loaded, py::object reason) {
        reading->done = true;
        end_wait(self);
        if (loaded)
            show_rows(self, *loaded, path);
        else
            show_failure(self, reason, reading->shown);
    };
    // a closed viewer's rows are let go once these are shown: the user waits for these (a read
    // from a share counts only once it is over, as it may wait for ever)
    std::shared_ptr<ReadUnderWay> showing;
    if (place == ReadPlace::Worker) showing = std::make_shared<ReadUnderWay>();
    host::start_thread("openFile", [self, path = fx.bytes, place, leaving, arrived, showing]() mutable {
        // held by this run and then by the rows' post, not for as long as the thread's callable lives
        std::shared_ptr<ReadUnderWay> held = std::move(showing);
        std::shared_ptr<Loaded> loaded;
        py::object reason = py::none();
        try {
            // the rows are made by the main loop a slice at a time: between them, the read ends
            // once the screen has closed
            loaded = held_text(load_text(
                path, [self] { if (host::closed(self)) throw Abandoned{}; }, place, leaving));
        } catch (const Abandoned&) {
            return;
        } catch (py::error_already_set& e) {
            reason = failure_text(e);
        } catch (std::exception& e) {
            reason = failure_text(e);
        }
        if (!held) held = std::make_shared<ReadUnderWay>();
        host::post_to(self, [arrived, loaded, reason, held] { arrived(loaded, reason); });
    });
}

// The whole file is read, detected and decoded before any row is taken: a read that fails keeps
// no rows, so a cut-off view can never be saved over the file. A small file of a disk or the
// memory of the box is read at once; any other on a worker (read_place).
void open_file(py::object self, py::object name) {
    py::object reason;
    try {
        const Path fx = host::fs_bytes(name);
        const ReadPlace place = read_place(fx.bytes);
        self.attr("_read_at_once") = place == ReadPlace::MainLoop;
        if (place == ReadPlace::MainLoop) {
            try {
                Loaded loaded = load_text(fx.bytes, [] {});
                show_rows(self, loaded, fx.bytes);
                return;
            } catch (const MoreThanAtOnce&) {
                // it has grown past a small file since it was looked at, or a worker still saves it
                self.attr("_read_at_once") = false;
                start_reading(self, fx, ReadPlace::Worker);
                return;
            }
        }
        start_reading(self, fx, place);
        return;
    } catch (py::error_already_set& e) {
        reason = failure_text(e);
    } catch (std::exception& e) {
        reason = failure_text(e);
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
    // No SetupActions: the receiver's keymap gives RED "cancel" there on the press, before
    // ColorActions' "red" on the release, so RED would leave instead of deleting a line.
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "WizardActions", "ColorActions", "NumberActions", "MenuActions",
                   "KeyboardInputActions"},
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
    self.attr("_shown") = py::none();
    self.attr("_read_at_once") = true;
    self.attr("_fileId") = py::none();
    self.attr("_saving") = false;
    self.attr("_saved") = false;
    self.attr("_waiting") = false;
    self.attr("_waitShown") = false;
    self.attr("_waitTimer") = host::timer(self, waiting_notice_method().c_str());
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

// The shown rows follow each change of the line list (where they are a list of their own).
void shown_insert(const py::object& self, const py::object& index, const py::object& row) {
    py::object shown = self.attr("_shown");
    if (!shown.is_none()) shown.attr("insert")(index, shown_row(row));
}
void shown_pop(const py::object& self, const py::object& index) {
    py::object shown = self.attr("_shown");
    if (!shown.is_none()) shown.attr("pop")(index);
}
void shown_set(const py::object& self, size_t index, const py::object& row) {
    py::object shown = self.attr("_shown");
    if (!shown.is_none()) shown[py::int_(index)] = shown_row(row);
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

// A row taken out of the line list, or rows made for it and not taken (a list of them): long
// ones go to the release, a part at a time (a typed one may be nobody else's).
void drop_rows(py::object rows) {
    if (!PyList_CheckExact(rows.ptr())) {
        if (text_size(rows) <= kReleasedAtOnce) return;
        py::list held = row_list();
        held.append(std::move(rows));
        rows = std::move(held);
    }
    std::vector<py::object> texts;
    texts.push_back(std::move(rows));
    release_text(std::move(texts));
}

// A text made for a change, or the error its making raised.
using Made = std::function<py::object()>;

// Makes the text a change needs (`make`, on any thread) and hands it to `then` on the main loop.
// One of more than kReleasedAtOnce bytes (a long row's) is made on a worker, with the notice that
// asks to wait up and no key taken meanwhile, as a save on a worker: tens of MB copied on the
// main loop would hold it as long. Should the screen close meanwhile, the text goes to the
// release.
void made_aside(const py::object& self, size_t size, std::function<py::object()> make,
                std::function<void(const Made&)> then) {
    if (size <= kReleasedAtOnce) {
        py::object made;
        std::exception_ptr failure;
        try {
            made = make();
        } catch (py::error_already_set&) {
            failure = std::current_exception();
        } catch (std::exception&) {
            failure = std::current_exception();
        }
        then([&]() -> py::object {
            if (failure) std::rethrow_exception(failure);
            return made;
        });
        return;
    }
    py::object keys = entry(self, "actions");
    keys.attr("setEnabled")(false);
    self.attr("cacheDialog").attr("start")(-1, self.attr("samoFileName"), tr("Please wait..."), "animation");
    host::start_thread("makeText", [self, keys, make = std::move(make), then = std::move(then)] {
        auto made = std::make_shared<py::object>();
        std::exception_ptr failure;
        try {
            ReadUnderWay making;  // its memory faulted in as a read's is
            *made = make();
        } catch (py::error_already_set&) {
            failure = std::current_exception();
        } catch (std::exception&) {
            failure = std::current_exception();
        }
        host::post_to(
            self,
            [self, keys, then, made, failure] {
                self.attr("cacheDialog").attr("stop")();
                keys.attr("setEnabled")(true);
                then([&]() -> py::object {
                    if (failure) std::rethrow_exception(failure);
                    return *made;
                });
            },
            [made] { drop_rows(std::exchange(*made, py::object())); });
    });
}

// A save on a worker is under way: the rows stay as they are until the file holds them.
bool saving(const py::object& self) { return truthy(self.attr("_saving")); }

void delete_line(py::object self) {
    py::list lines = lines_of(self);
    if (py::len(lines) == 0 || saving(self)) return;
    host::guarded("KIVPreviewTextFile.deleteLine", [&] {
        const long line = selected(self, "getSelectedIndex");
        self.attr("lineNumber") = line;
        if (!rows::names_a_row(line, py::len(lines))) return;
        drop_rows(lines.attr("pop")(line));
        shown_pop(self, py::int_(line));
        list_widget(self).attr("setList")(shown_rows(self));
        self.attr("IsChanged") = true;
    });
}

void edit_line(py::object self) {
    py::list lines = lines_of(self);
    if (py::len(lines) == 0 || saving(self)) return;
    host::guarded("KIVPreviewTextFile.editLine", [&] {
        const long line = selected(self, "getSelectionIndex");
        self.attr("lineNumber") = line;
        if (!rows::names_a_row(line, py::len(lines))) return;
        py::object row = lines[static_cast<size_t>(line)];
        made_aside(
            self, text_size(row), [row] { return py::object(edit_text_of(row)); },
            [self](const Made& made) {
                host::guarded("KIVPreviewTextFile.editLine", [&] {
                    py::object old_text = made();
                    self.attr("oldText") = old_text;
                    open_keyboard(self, "editLineReturn", "Edit Line", old_text);
                });
            });
    });
}

void edit_line_return(py::object self, py::object typed) {
    self.attr("newText") = typed;
    if (!is_typed_text(typed)) return;
    // the same text back changes nothing: a long one compared aside as well
    auto differs = std::make_shared<bool>(false);
    made_aside(
        self, text_size(typed),
        [typed, old_text = py::object(self.attr("oldText")), differs] {
            if (same_text(typed, old_text)) return py::object(py::none());
            *differs = true;
            return py::object(with_line_end(typed));
        },
        [self, differs](const Made& made) {
            if (!*differs) return;
            self.attr("IsChanged") = true;
            callback_guard(self, "editLineReturn", [&] {
                py::object row = made();
                py::list lines = lines_of(self);
                py::object line = self.attr("lineNumber");
                drop_rows(lines.attr("pop")(line));
                shown_pop(self, line);
                lines.attr("insert")(line, row);
                shown_insert(self, line, row);
            });
        });
}

void insert_before(py::object self) {
    if (py::len(lines_of(self)) == 0 || saving(self)) return;
    open_keyboard(self, "insertBeforeReturn", "Insert new line", py::str(""));
}

void insert_before_return(py::object self, py::object typed) {
    const long line = selected(self, "getSelectedIndex");
    self.attr("lineNumber") = line;
    if (!is_typed_text(typed)) return;
    made_aside(
        self, text_size(typed), [typed] { return py::object(with_line_end(typed)); },
        [self, line](const Made& made) {
            callback_guard(self, "insertBeforeReturn", [&] {
                py::object row = made();
                py::list lines = lines_of(self);
                py::int_ at(rows::insert_position(line, py::len(lines)));
                lines.attr("insert")(at, row);
                shown_insert(self, at, row);
                self.attr("IsChanged") = true;
            });
        });
}

void insert_after(py::object self) {
    if (py::len(lines_of(self)) == 0 || saving(self)) return;
    open_keyboard(self, "insertAfterReturn", "Insert new line", py::str(""));
}

void insert_after_return(py::object self, py::object typed) {
    const long line = selected(self, "getSelectedIndex");
    self.attr("lineNumber") = line;
    if (!is_typed_text(typed)) return;
    py::list lines = lines_of(self);
    const size_t count = py::len(lines);
    py::object last = count > 0 ? py::object(lines[count - 1]) : py::object(py::none());
    // the new row must not run on from a last line that had no line end: the last row gains one
    // (a long one made aside with the new row)
    made_aside(
        self, text_size(last) + text_size(typed),
        [last, typed] {
            py::list made = row_list();
            made.append(last.is_none() || !lacks_line_end(last) ? py::object(py::none()) : py::object(with_line_end(last)));
            made.append(with_line_end(typed));
            return py::object(std::move(made));
        },
        [self, line](const Made& made) {
            callback_guard(self, "insertAfterReturn", [&] {
                py::list rows_made = made();
                py::object ended = rows_made[0], row = rows_made[1];
                py::list lines = lines_of(self);
                const size_t count = py::len(lines);
                if (count > 0 && !ended.is_none()) {
                    py::object unended = lines[count - 1];
                    lines[count - 1] = ended;
                    shown_set(self, count - 1, ended);
                    drop_rows(std::move(unended));
                }
                py::int_ at(rows::insert_position(line + 1, count));
                lines.attr("insert")(at, row);
                shown_insert(self, at, row);
                self.attr("IsChanged") = true;
            });
        });
}

// ---------------------------------------------------------------- leaving and saving

void cancel(py::object self) {
    // a save under way goes on without the viewer, and says its outcome when it comes
    if (!truthy(self.attr("IsChanged")) || saving(self)) {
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

// Thrown for a changed row that the file's encoding cannot hold.
struct Unstorable : std::runtime_error {
    Unstorable(size_t row, std::string codec) : std::runtime_error("unstorable"), row(row), codec(std::move(codec)) {}
    size_t row;  // counted from 1
    std::string codec;
};

// Characters of a long row encoded at a time.
constexpr Py_ssize_t kEncodedAtOnce = 64 * 1024;

// A short changed row's bytes (the interpreter's encoder, with its lock).
std::string encoded_short(const Writing& w, PyObject* row, size_t number) {
    try {
        return std::string(py::bytes(py::reinterpret_borrow<py::object>(row).attr("encode")(w.codec)));
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_UnicodeError)) throw;
        throw Unstorable(number, py::str(w.codec));
    }
}

// A long changed row's bytes: without the interpreter lock where the codec allows
// (encode_held_row), else by the codec's incremental encoder (which gives what encoding it whole
// gives) on the main loop, a slice at a time.
std::string encoded_long(const Writing& w, PyObject* row, size_t number) {
    const std::string codec = py::str(w.codec);
    try {
        if (std::optional<std::string> bytes = encode_held_row(row, codec)) return std::move(*bytes);
    } catch (const Unencodable&) {
        throw Unstorable(number, codec);
    }
    const Py_ssize_t length = PyUnicode_GET_LENGTH(row);
    py::object encode;
    std::string out;
    for (Py_ssize_t at = 0; at < length;) {
        on_main_loop([&] {
            if (!encode) encode = py::module_::import("codecs").attr("getincrementalencoder")(w.codec)().attr("encode");
            const auto end = std::chrono::steady_clock::now() + kMainLoopSlice;
            do {
                const Py_ssize_t to = std::min(length, at + kEncodedAtOnce);
                PyObject* piece = PyUnicode_Substring(row, at, to);
                if (!piece) throw py::error_already_set();
                py::bytes bytes;
                try {
                    bytes = encode(py::reinterpret_steal<py::str>(piece), to == length);
                } catch (py::error_already_set& e) {
                    if (!e.matches(PyExc_UnicodeError)) throw;
                    throw Unstorable(number, codec);
                }
                out.append(PyBytes_AS_STRING(bytes.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.ptr())));
                at = to;
            } while (at < length && std::chrono::steady_clock::now() < end);
        });
    }
    on_main_loop([&] { encode = py::object(); });
    return out;
}

// What a save needs of the screen and the host, taken on the main loop before it starts: the
// screen's attributes go with it, should it close meanwhile.
struct Saving {
    Path path;
    bool backup = false;  // backups are on (and made where the file is there)
    unsigned mode = 0;    // a new file's
    std::string record;   // the record of the save's temporary files
    py::object rows;      // the line list
    py::object read_rows;
    py::object raw;
    py::object encoding;
};

// The items of a list as they are now (the save's rows: the keys are off while a worker saves):
// the room for them made, its pages faulted in, without the interpreter lock.
std::vector<PyObject*> items_of(const py::object& list) {
    if (!PyList_Check(list.ptr())) throw py::type_error("the rows are no list");
    const auto* rows = reinterpret_cast<PyListObject*>(list.ptr());
    std::vector<PyObject*> items;
    const Py_ssize_t size = Py_SIZE(rows);
    std::optional<host::Unlocked> unlocked;  // on a worker: nobody changes the list meanwhile
    if (!host::on_main_thread()) unlocked.emplace();
    items.assign(static_cast<size_t>(size), nullptr);
    std::memcpy(items.data(), rows->ob_item, items.size() * sizeof(PyObject*));
    return items;
}

// The file's new bytes: every row still as read is written as the bytes it was read from (its
// line end as "\n"), a changed row in the file's own encoding. A changed row that encoding
// cannot hold throws Unstorable: the file is never converted to another one. Only the changed
// rows are encoded with the interpreter lock (a pause between them); which rows are as read, and
// the bytes of the whole, are worked out without it, whatever the size.
std::string file_bytes(const Saving& saving, const Pause& pause) {
    py::bytes raw_bytes = saving.raw;
    char* raw_data = nullptr;
    Py_ssize_t raw_size = 0;
    PyBytes_AsStringAndSize(raw_bytes.ptr(), &raw_data, &raw_size);
    const std::string_view raw(raw_data, static_cast<size_t>(raw_size));
    const Writing w = writing_of(saving.encoding, std::string(raw.substr(0, 4)));
    const std::vector<PyObject*> rows = items_of(saving.rows);
    const std::vector<PyObject*> read_rows = items_of(saving.read_rows);
    const std::string_view body = raw.substr(w.mark.size());
    constexpr size_t kChanged = static_cast<size_t>(-1);
    std::vector<rows::LineSpan> spans;
    std::vector<size_t> source;  // the line each row was read as
    {
        host::Unlocked unlocked;
        source.assign(rows.size(), kChanged);
        spans = rows::split_lines(body);
        if (w.line_wise && spans.size() == read_rows.size()) {
            std::unordered_map<PyObject*, size_t> as_read;
            as_read.reserve(read_rows.size());
            for (size_t i = 0; i < read_rows.size(); ++i) as_read.emplace(read_rows[i], i);
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto hit = as_read.find(rows[i]);
                if (hit != as_read.end()) source[i] = hit->second;
            }
        }
    }
    // the changed rows: a short one by the interpreter's encoder, a row at a time (a few us with
    // the interpreter lock: the user types them), a long one aside (encoded_long)
    std::vector<size_t> changed_rows;
    {
        host::Unlocked unlocked;
        for (size_t i = 0; i < rows.size(); ++i)
            if (source[i] == kChanged) changed_rows.push_back(i);
    }
    auto is_long = [&](size_t k) {
        PyObject* row = rows[changed_rows[k]];
        return PyUnicode_Check(row) && PyUnicode_GET_LENGTH(row) > kEncodedAtOnce;
    };
    std::vector<std::pair<size_t, std::string>> changed;
    changed.reserve(changed_rows.size());
    for (size_t k = 0; k < changed_rows.size();) {
        if (is_long(k)) {
            changed.emplace_back(changed_rows[k], encoded_long(w, rows[changed_rows[k]], changed_rows[k] + 1));
            ++k;
            continue;
        }
        changed.emplace_back(changed_rows[k], encoded_short(w, rows[changed_rows[k]], changed_rows[k] + 1));
        ++k;
        pause();
    }
    std::string out;
    {
        host::Unlocked unlocked;
        out = w.mark;
        out.reserve(raw.size() + 64);
        for (size_t i = 0, next = 0; i < rows.size(); ++i) {
            if (source[i] == kChanged) {
                out += changed[next++].second;
                continue;
            }
            const rows::LineSpan& span = spans[source[i]];
            out.append(body.substr(span.start, span.length));
            if (span.ended) out += '\n';
        }
        // large, they go without the lock too
        std::vector<rows::LineSpan>().swap(spans);
        std::vector<size_t>().swap(source);
        for (auto& row : changed) let_go_of_bytes(row.second);
        decltype(changed)().swap(changed);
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
// user's file: it is only said in the log. The files are looked at and written without the
// interpreter lock.
Saved save(const Saving& saving, const Pause& pause) {
    Saved result{py::none(), py::none()};
    std::string data;
    try {
        if (saving.path.empty()) throw std::runtime_error("no file name");
        data = file_bytes(saving, pause);
    } catch (const Unstorable& e) {
        result.failure = tr("Line {} holds a character that the file's encoding ({}) cannot store. Nothing was saved.")
                             .attr("format")(e.row, e.codec);
        return result;
    } catch (py::error_already_set& e) {
        result.failure = host::valid_text(py::str(error_text(e)));
        return result;
    } catch (const std::bad_alloc&) {
        result.failure = tr("There is not enough memory to save the file. Nothing was saved.");
        return result;
    } catch (std::exception& e) {
        result.failure = host::valid_text(std::string_view(e.what()));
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
            const bool backup = saving.backup && kiv::files::exists(saving.path.bytes);
            outcome = rows::save_text(saving.path.bytes, data, saving.mode, backup, made);
        } catch (std::exception& e) {
            outcome.failure = e.what();
        }
        said = record.said();
        let_go_of_bytes(data);  // tens of MiB, let go without the lock as well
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
        result.failure = host::valid_text(outcome.failure);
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
            result.no_backup = outcome.refused_kind.empty()
                                   ? host::valid_text(outcome.no_backup)
                                   : refusal_words(saving.path.bytes, outcome.refused_kind);
            break;
    }
    return result;
}

// Saves that wrote the file, for the file manager below the viewer (main loop only).
unsigned long saves_written = 0;

// The file the viewer's rows were read from (or its last save left).
FileId read_file_id(const py::object& self) {
    py::tuple id = self.attr("_fileId");
    return {id[0].cast<dev_t>(), id[1].cast<ino_t>()};
}

// The file a path leads to now, looked at without the interpreter lock (on a worker).
std::optional<FileId> file_id_of(const std::string& path) {
    host::Unlocked unlocked;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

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

// What the user hears of a save that ended after the viewer closed, once, through the host's
// notices (at the InfoBar): the file's name with the outcome. Logged as well.
void said_late(const py::object& session, const py::str& name, const Saved& saved) {
    py::object text;
    bool error = false;
    if (!saved.failure.is_none()) {
        error = true;
        host::log(plugin_name() + " --main--KIVPreviewTextFile--save: " + host::fs_bytes(py::str(saved.failure)));
        text = concat_text(tr("{} could not be saved:").attr("format")(name), saved.failure);
    } else {
        ++saves_written;
        host::log_note("KIVPreviewTextFile.save", "saved after the viewer closed: " + host::fs_bytes(name));
        text = saved.no_backup.is_none()
                   ? py::object(tr("{} was saved.").attr("format")(name))
                   : py::object(concat_text(tr("{} was saved, but no backup was made:").attr("format")(name),
                                            saved.no_backup));
    }
    notify_at_infobar(session, text, error, "KIVPreviewTextFile.save");
}

// A file read on a worker (large, or one the kernel or another program answers for, whose look
// may wait) is saved on one too, with a notice up after a moment: the rows stay as they are
// until the file holds them, and no key changes them. Exit leaves meanwhile: the save goes on
// and says its outcome once it ends (said_late). The interpreter's exit waits for a save on a
// disk (a thread it joins), as a package manager's run is left to end: killed half-way, an
// in-place write would leave the file part new, part old. A save on a share it waits for only
// as long as the share answers (host::start_thread_awaited): one whose server has gone is left as
// a power cut would leave it, its temporaries to the next start's pass over the record.
// A closed viewer's rows and bytes go to a worker that lets them go a part at a time: its lists
// are emptied in place (the screen and its list widget hold them too), their rows moved to lists
// of the worker's own.
void hand_over_text(std::vector<py::object> texts) {
    std::vector<py::object> held;
    for (py::object& text : texts) {
        if (!PyList_CheckExact(text.ptr())) {
            held.push_back(std::move(text));
            continue;
        }
        py::list items = row_list();
        move_items(items, text);
        held.push_back(std::move(items));
    }
    texts.clear();
    release_text(std::move(held));
}

void start_saving(py::object self) {
    auto saving = std::make_shared<Saving>();
    try {
        saving->path = host::fs_bytes(self.attr("file_name"));
    } catch (py::error_already_set& e) {
        saved(self, {host::valid_text(py::str(error_text(e))), py::none()});
        return;
    }
    // a file of the kernel takes no rows back (a write is an order to its driver): before
    // anything is tried, no backup either
    const Holder holder = holder_of_file(saving->path.bytes);
    if (holder.answers == kiv::mounts::Answers::ByKernel) {
        saved(self, {tr("{} is a file of the kernel: it cannot be saved here.").attr("format")(
                         shown_name(saving->path.bytes)),
                     py::none()});
        return;
    }
    saving->backup = backups_wanted();
    saving->mode = new_file_mode();
    saving->record = save_record();
    saving->rows = self.attr("list");
    saving->read_rows = self.attr("_read_rows");
    saving->raw = self.attr("_raw");
    saving->encoding = self.attr("_encoding");
    if (truthy(self.attr("_read_at_once"))) {
        saved(self, save(*saving, [] {}));
        return;
    }
    // the rows stay where they are until the file holds them, should the screen close meanwhile
    self.attr("_saving") = true;
    begin_wait(self);
    py::object session = self.attr("session");
    // a viewer opened on the file meanwhile reads it once the save has ended
    auto under_way = std::make_shared<SaveUnderWay>(read_file_id(self));
    auto work = [self, session, saving, under_way] {
        // the rows it encodes with the interpreter's encoder are encoded by the main loop
        Saved result = save(*saving, [] {});
        const std::optional<FileId> left = file_id_of(saving->path.bytes);
        under_way->ended();
        auto texts = std::make_shared<std::vector<py::object>>();
        for (py::object* object : {&saving->rows, &saving->read_rows, &saving->raw})
            texts->push_back(std::exchange(*object, py::none()));
        py::str name = shown_name(saving->path.bytes);
        auto late = [session, name, result] { said_late(session, name, result); };
        host::post_to(
            self,
            [self, result, texts, late, left] {
                texts->clear();  // the screen's still: they go as it closes
                self.attr("_saving") = false;
                // a save that replaced the file: the viewer's next one is of the new file
                if (left) self.attr("_fileId") = py::make_tuple(left->device, left->inode);
                end_wait(self);
                // it is closing (Exit as the save ended), or covered: the user is elsewhere
                if (!truthy(py::getattr(self, "execing", py::bool_(true)))) {
                    if (result.failure.is_none()) self.attr("IsChanged") = false;
                    late();
                    return;
                }
                saved(self, result);
            },
            [texts, late] {
                hand_over_text(std::move(*texts));  // it closed meanwhile, leaving them to the save
                late();
            });
    };
    if (holder.answers == kiv::mounts::Answers::AtOnce)
        host::start_thread("saveFile", work, false);
    else
        host::start_thread_awaited("saveFile", work, holder.mount_point);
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

// Lets go of lists and bytes that nobody else holds, a part at a time: the main loop lets go of
// a list's rows from its end a slice at a time (MainLoopStep); a long text or bytes object, once
// the last reference is ours, has its pages given back to the kernel here, without the interpreter
// lock, before the main loop lets go of what is left of it (freed at once, 100 MB give their
// pages back for tens of ms). A worker of its own drives it: it never holds the lock meanwhile.
// A text or bytes object of more than kReleasedAtOnce whose last reference is the caller's.
bool large_and_ours(PyObject* object) {
    if (Py_REFCNT(object) != 1) return false;
    if (PyUnicode_CheckExact(object)) return !PyUnicode_CHECK_INTERNED(object) && text_size(object) > kReleasedAtOnce;
    return PyBytes_CheckExact(object) && static_cast<size_t>(PyBytes_GET_SIZE(object)) > kReleasedAtOnce;
}

void let_go(std::vector<py::object>& held) {
    // gives back the pages of a text or bytes whose last reference is ours, then lets it go on the
    // main loop
    auto let_go_of_large = [](PyObject* object) {
        char* data = PyUnicode_Check(object) ? static_cast<char*>(PyUnicode_DATA(object)) : PyBytes_AS_STRING(object);
        const size_t size = PyUnicode_Check(object) ? text_size(object) : static_cast<size_t>(PyBytes_GET_SIZE(object));
        give_back_pages(data, size);  // nobody reads it any more
        on_main_loop([object] { Py_DECREF(object); });
    };
    // A viewer opened meanwhile gets its rows first (the user waits for them): nothing is let go
    // while a read is under way, and a slice ends as one begins. (A read's faulting in of its
    // fresh pages, and the unmapping here, take the process's map too.)
    for (py::object& object : held) {
        ReadUnderWay::wait_for_none();
        if (PyList_CheckExact(object.ptr())) {
            PyObject* list = object.ptr();
            for (bool done = false; !done;) {
                PyObject* large = nullptr;  // a long row taken out whole, its reference ours
                ReadUnderWay::wait_for_none();
                on_main_loop([&] {
                    const auto end = std::chrono::steady_clock::now() + kMainLoopSlice;
                    for (Py_ssize_t size; (size = PyList_GET_SIZE(list)) > 0 && !ReadUnderWay::any();) {
                        PyObject* last = PyList_GET_ITEM(list, size - 1);
                        if (large_and_ours(last)) {
                            Py_INCREF(last);
                            if (PyList_SetSlice(list, size - 1, size, nullptr) != 0) {
                                Py_DECREF(last);
                                throw py::error_already_set();
                            }
                            large = last;
                            return;
                        }
                        Py_ssize_t from = size;
                        for (size_t n = 0; from > 0 && n < 256;) {
                            PyObject* row = PyList_GET_ITEM(list, from - 1);
                            if (large_and_ours(row)) break;
                            --from;
                            ++n;
                        }
                        if (from < size && PyList_SetSlice(list, from, size, nullptr) != 0) throw py::error_already_set();
                        if (std::chrono::steady_clock::now() >= end) break;
                    }
                    done = PyList_GET_SIZE(list) == 0;
                });
                if (large) let_go_of_large(large);
            }
        } else if (large_and_ours(object.ptr())) {
            let_go_of_large(object.release().ptr());
        }
        on_main_loop([&] { object = py::object(); });
    }
}

// The viewer's rows and bytes go to a worker as it closes (unless a save on a worker still reads
// them: they go with the screen then).
void on_close(py::object self) {
    host::guarded("KIVPreviewTextFile.__onClose", [&] { self.attr("_waitTimer").attr("stop")(); });
    release_message_dialog(self, "KIVPreviewTextFile.__onClose");
    host::guarded("KIVPreviewTextFile.__onClose", [&] {
        // the texts of the last edit go too (a long row's, tens of MB freed at once)
        for (const char* name : {"oldText", "newText"}) {
            if (!py::hasattr(self, name) || text_size(self.attr(name)) <= kReleasedAtOnce) continue;
            py::object text = self.attr(name);
            self.attr(name) = py::str("");
            drop_rows(std::move(text));
        }
        if (truthy(self.attr("_saving"))) return;
        py::object raw = self.attr("_raw");
        self.attr("_raw") = py::bytes();
        hand_over_text({self.attr("list"), self.attr("_read_rows"), self.attr("_shown"), std::move(raw)});
    });
}

}  // namespace

void release_text(std::vector<py::object> held) {
    std::vector<py::object> ours;
    for (py::object& object : held) {
        // only what nobody else holds is ours to let go (a list the screen took is the screen's)
        if (!object || object.is_none() || Py_REFCNT(object.ptr()) != 1 || py::len(object) == 0) continue;
        ours.push_back(std::move(object));
    }
    held.clear();
    if (ours.empty()) return;
    auto owned = std::make_shared<std::vector<py::object>>(std::move(ours));
    host::start_thread("releaseText", [owned] { let_go(*owned); });
}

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
        .handler("__waitingNotice", &waiting_notice)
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
