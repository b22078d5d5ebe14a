// The text viewer's rows of a file's bytes (text_reading.cpp reads them): their character set
// (core/charset) and the rows of its lines. A small file's rows are made on the main loop at once;
// a worker's text is looked through by the worker without the interpreter lock, and its rows are
// made by the main loop a slice at a time (rows_by_main_loop), a read for a screen that has closed
// ending between two slices.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/charset/detect.h"
#include "core/charset/utf8.h"
#include "core/filemanager/sizes.h"
#include "core/filemanager/text_editor.h"
#include "text_reading.h"

namespace kiv::fm {
namespace {
namespace cs = kiv::charset;
namespace rows = kiv::filemanager;

constexpr size_t kRowBatch = 1024;           // rows made between two pauses
constexpr size_t kDecodePiece = 64 * 1024;   // a line longer than this is decoded in pieces
// Decoded at a time: up to four bytes a character, a piece stays below the size for which the C
// library maps fresh memory (whose every page then costs a fault) instead of reusing its own.
constexpr size_t kSmallPiece = 16 * 1024;

// Thrown where bytes do not decode in the codec their rows are made for.
struct NotDecodable {};

// The size of a text's characters.
size_t size_of(PyObject* text) { return static_cast<size_t>(PyUnicode_GET_LENGTH(text)) * PyUnicode_KIND(text); }

bool all_ascii(std::string_view text) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {  // a word at a time, branch-free: the compiler widens it
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// The lists of a text's rows (Loaded): the rows, the rows as read, and the rows to show (None
// where it would be the rows themselves).
struct RowLists {
    py::list rows;
    py::list read;
    py::object shown;
};

// The stretches of a large text in which its line ends are counted, and their size.
constexpr size_t kCountedStretches = 4;
constexpr size_t kCountedStretch = 64 * 1024;

// Rows made so far, each held twice until the two lists of Loaded take them: the second
// reference is taken while the row is fresh in the cache. They are gathered in the interpreter's
// memory, which the list of the rows as read then takes as its own: a second array of half a
// million rows, its pages faulted in afresh and filled, costs milliseconds.
struct MadeRows {
    // Room for the rows of `text`: its "\n" counted in a few stretches of it, scaled to the whole
    // with a margin (an array that grows is copied; room never written to costs no memory). A
    // text of a few stretches is counted whole.
    explicit MadeRows(std::string_view text) {
        size_t sampled = 0, found = 0;
        {
            host::Unlocked unlocked;
            if (text.size() <= kCountedStretches * kCountedStretch) {
                found = rows::newline_count(text);
                sampled = text.size();
            } else {
                for (size_t k = 0; k < kCountedStretches; ++k) {
                    const size_t at = (text.size() - kCountedStretch) / (kCountedStretches - 1) * k;
                    found += rows::newline_count(text.substr(at, kCountedStretch));
                    sampled += kCountedStretch;
                }
            }
        }
        const auto size = static_cast<double>(text.size());
        // judged: no more than rows of 8 bytes on the average asked for ahead (the box maps 3 GB
        // at most); more grow the array
        const double rows = sampled == text.size() ? found : std::min(found * (size / sampled) * 1.5, size / 8);
        grow(static_cast<size_t>(rows) + 1);
    }
    // Room for `lines` rows (counted already).
    explicit MadeRows(size_t lines) { grow(lines); }
    // Made and let go on the main loop. A read given up half-way may hold half a million rows:
    // they go to the release (release_text), which lets them go a slice at a time.
    ~MadeRows() {
        if (count > kRowBatch) {
            try {
                for (size_t i = 0; i < count; ++i) Py_DECREF(items[i]);  // the second references: never the last
                py::list held = row_list();
                auto* list = reinterpret_cast<PyListObject*>(held.ptr());
                list->ob_item = std::exchange(items, nullptr);
                list->allocated = static_cast<Py_ssize_t>(room);
                Py_SET_SIZE(list, static_cast<Py_ssize_t>(count));
                count = room = 0;
                std::vector<py::object> texts;
                texts.push_back(std::move(held));
                release_text(std::move(texts));
            } catch (...) {
                // (no list to be had) the rows in the list went with it
            }
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            Py_DECREF(items[i]);
            Py_DECREF(items[i]);
        }
        PyMem_Free(items);
    }
    MadeRows(const MadeRows&) = delete;
    MadeRows& operator=(const MadeRows&) = delete;

    PyObject** items = nullptr;  // the interpreter's memory (PyMem), as a list holds its items
    size_t count = 0;
    size_t room = 0;
    std::vector<size_t> long_rows;  // the rows shown cut (kShownChars)
    // Room for `rows` rows in all (with the interpreter lock).
    void grow(size_t rows) {
        rows = std::max<size_t>(rows, 1);
        if (rows > static_cast<size_t>(PY_SSIZE_T_MAX) / sizeof(PyObject*)) throw std::bad_alloc();
        void* more = PyMem_Realloc(items, rows * sizeof(PyObject*));
        if (!more) throw std::bad_alloc();
        items = static_cast<PyObject**>(more);
        room = rows;
    }
    // Takes the new row's reference, and a second one.
    void add(PyObject* row) {
        if (count == room) {
            try {
                grow(2 * room);  // more rows than judged (lone "\r" ends, long lines where counted)
            } catch (...) {
                Py_DECREF(row);
                throw;
            }
        }
        if (PyUnicode_GET_LENGTH(row) > kShownChars) long_rows.push_back(count);
        items[count++] = row;
        Py_INCREF(row);
    }
    // The list of the rows to show, made empty with room for them (with the interpreter lock),
    // then filled by fill_shown without it: by a worker, as the main loop goes on (its pages
    // faulted in, tens of ms for half a million rows where the memory was given back).
    py::list shown_room;
    bool shown_filled = false;
    void make_shown_room() { shown_room = row_list(static_cast<Py_ssize_t>(count)); }
    void fill_shown() {
        // the list is nobody else's yet, and the rows' references were taken as they were made
        std::memcpy(reinterpret_cast<PyListObject*>(shown_room.ptr())->ob_item, items, count * sizeof(PyObject*));
        shown_filled = true;
    }
    RowLists take() {
        const auto size = static_cast<Py_ssize_t>(count);
        py::list read = row_list();
        if (!shown_filled) {
            make_shown_room();
            host::Unlocked unlocked;
            fill_shown();
        }
        py::list shown = std::exchange(shown_room, py::list());
        shown_filled = false;
        Py_SET_SIZE(reinterpret_cast<PyListObject*>(shown.ptr()), size);
        auto* as_read = reinterpret_cast<PyListObject*>(read.ptr());
        as_read->ob_item = std::exchange(items, nullptr);
        as_read->allocated = static_cast<Py_ssize_t>(room);
        Py_SET_SIZE(as_read, size);
        count = room = 0;
        RowLists lists{shown, read, py::none()};
        if (long_rows.empty()) return lists;
        py::list cut = row_list(size);
        std::vector<PyObject*> cuts;
        cuts.reserve(long_rows.size());
        for (size_t i : long_rows) {
            PyObject* part = PyUnicode_Substring(PyList_GET_ITEM(shown.ptr(), static_cast<Py_ssize_t>(i)), 0, kShownChars);
            if (!part) {
                for (PyObject* made : cuts) Py_DECREF(made);
                throw py::error_already_set();
            }
            cuts.push_back(part);
        }
        std::vector<PyObject*> cut_items(static_cast<size_t>(size));
        {
            // no reference is taken here: a short row may be one of the interpreter's own texts
            // ("\n"), shared with every thread
            host::Unlocked unlocked;
            for (size_t i = 0, next = 0; i < cut_items.size(); ++i)
                cut_items[i] = next < long_rows.size() && long_rows[next] == i
                               ? cuts[next++]
                               : PyList_GET_ITEM(shown.ptr(), static_cast<Py_ssize_t>(i));
        }
        for (size_t i = 0, next = 0; i < cut_items.size(); ++i) {
            if (next < long_rows.size() && long_rows[next] == i)
                ++next;
            else
                Py_INCREF(cut_items[i]);
        }
        {
            host::Unlocked unlocked;
            fill_rows(cut, cut_items);
        }
        lists.shown = cut;
        return lists;
    }
};

// A stretch of a decoded text, held.
struct Part {
    py::str text;
    Py_ssize_t from;
    Py_ssize_t to;
};

Py_UCS4 largest_char(const Part& part) {
    const int kind = PyUnicode_KIND(part.text.ptr());
    const void* data = PyUnicode_DATA(part.text.ptr());
    // a whole text's kind says it: the interpreter keeps every text in the narrowest kind
    if (part.from == 0 && part.to == PyUnicode_GET_LENGTH(part.text.ptr())) return PyUnicode_MAX_CHAR_VALUE(part.text.ptr());
    Py_UCS4 largest = 0;
    for (Py_ssize_t i = part.from; i < part.to; ++i) largest = std::max(largest, PyUnicode_READ(kind, data, i));
    return largest;
}

// Copies the parts into `row` from its character `at` on, each in the row's kind (copied by hand:
// the interpreter's own copy checks a narrower target against the start of the source text, not
// against the stretch copied); gives the character after them.
Py_ssize_t copy_parts(PyObject* row, Py_ssize_t at, const std::vector<Part>& parts) {
    const int kind = PyUnicode_KIND(row);
    void* data = PyUnicode_DATA(row);
    for (const Part& part : parts) {
        const int from_kind = PyUnicode_KIND(part.text.ptr());
        const void* from = PyUnicode_DATA(part.text.ptr());
        const Py_ssize_t count = part.to - part.from;
        if (from_kind == kind) {
            std::memcpy(static_cast<char*>(data) + at * kind, static_cast<const char*>(from) + part.from * kind,
                        static_cast<size_t>(count * kind));
        } else {
            for (Py_ssize_t i = 0; i < count; ++i) PyUnicode_WRITE(kind, data, at + i, PyUnicode_READ(from_kind, from, part.from + i));
        }
        at += count;
    }
    return at;
}

// A row made once, in the narrowest kind its characters allow: the parts one after the other,
// then "\n" when `ended`. A long one is looked through and copied without the interpreter lock:
// the row is nobody else's yet, and the parts' texts are held (tens of ms for 50 MB, with the
// lock, would hold the main loop as long).
PyObject* row_of_parts(const std::vector<Part>& parts, bool ended) {
    Py_ssize_t length = ended ? 1 : 0;
    for (const Part& part : parts) length += part.to - part.from;
    std::optional<host::Unlocked> unlocked;
    if (static_cast<size_t>(length) > kDecodePiece) unlocked.emplace();
    Py_UCS4 largest = ended ? '\n' : 0;
    for (const Part& part : parts) largest = std::max(largest, largest_char(part));
    unlocked.reset();
    PyObject* row = PyUnicode_New(length, largest);
    if (!row) throw py::error_already_set();
    if (static_cast<size_t>(length) > kDecodePiece) unlocked.emplace();
    const Py_ssize_t at = copy_parts(row, 0, parts);
    if (ended) PyUnicode_WRITE(PyUnicode_KIND(row), PyUnicode_DATA(row), at, '\n');
    return row;
}

// Bytes of a long UTF-8 line whose decoded pieces are copied into its row at a time.
constexpr size_t kCopiedPieces = 1024 * 1024;

// The row of a UTF-8 line longer than a piece, made once. Its length and kind come from the
// bytes, counted without the interpreter lock: a character for each byte that is no continuation
// byte, and the widest kind its lead bytes start (valid UTF-8 holds a character of that kind).
// The line is then decoded a small piece at a time with a pause between them (a character cut at
// a piece's end goes with the next; bytes that are no valid UTF-8 raise as decoding the whole
// would), the pieces copied into the row without the lock a stretch at a time and let go, so
// the line is held decoded only once. nullptr with the interpreter's error set where it does not
// decode.
PyObject* long_utf8_row(const char* text, size_t length, bool ended, const Pause& pause) {
    Py_ssize_t chars = 0;
    unsigned char widest_lead = 0;
    {
        host::Unlocked unlocked;
        for (size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte & 0xC0) == 0x80) continue;
            ++chars;
            widest_lead = std::max(widest_lead, byte);
        }
    }
    const Py_UCS4 largest = widest_lead < 0x80 ? 0x7f : widest_lead < 0xC4 ? 0xff : widest_lead < 0xF0 ? 0xffff : 0x10ffff;
    PyObject* made = PyUnicode_New(chars + (ended ? 1 : 0), largest);
    if (!made) return nullptr;
    auto row = py::reinterpret_steal<py::object>(made);
    std::vector<Part> parts;
    size_t held = 0;
    Py_ssize_t written = 0;
    auto copy_held = [&] {
        Py_ssize_t count = 0;
        for (const Part& part : parts) count += part.to - part.from;
        if (written + count > chars) throw NotDecodable{};  // (never for valid UTF-8, which decoding checks)
        {
            host::Unlocked unlocked;
            written = copy_parts(made, written, parts);
        }
        parts.clear();
        held = 0;
    };
    for (size_t at = 0; at < length;) {
        const size_t piece = std::min(kSmallPiece, length - at);
        const bool last = at + piece == length;
        Py_ssize_t consumed = static_cast<Py_ssize_t>(piece);
        PyObject* part = PyUnicode_DecodeUTF8Stateful(text + at, static_cast<Py_ssize_t>(piece), nullptr,
                                                      last ? nullptr : &consumed);
        if (!part) return nullptr;
        parts.push_back({py::reinterpret_steal<py::str>(part), 0, PyUnicode_GET_LENGTH(part)});
        at += static_cast<size_t>(consumed);
        held += static_cast<size_t>(consumed);
        if (held >= kCopiedPieces || at == length) copy_held();
        pause();
    }
    if (written != chars) throw NotDecodable{};
    if (ended) PyUnicode_WRITE(PyUnicode_KIND(made), PyUnicode_DATA(made), written, '\n');
    return row.release().ptr();
}

// The row of a short UTF-8 line, made in its final size and kind at once, with "\n" when `ended`
// (whatever the line's end was); NotDecodable where the line is no valid UTF-8.
PyObject* short_utf8_row(std::string_view line, bool ended) {
    const cs::Utf8Measure measure = cs::measure_utf8(line);
    if (!measure.valid) throw NotDecodable{};
    const auto length = static_cast<Py_ssize_t>(measure.chars + ended);
    PyObject* row = PyUnicode_New(length, measure.largest);
    if (!row) throw py::error_already_set();
    auto write = [&](auto* out) {
        out = measure.largest == 0 ? std::copy(line.begin(), line.end(), out) : cs::decode_utf8(line, out);
        if (ended) *out = '\n';
    };
    switch (PyUnicode_KIND(row)) {
        case PyUnicode_1BYTE_KIND: write(PyUnicode_1BYTE_DATA(row)); break;
        case PyUnicode_2BYTE_KIND: write(PyUnicode_2BYTE_DATA(row)); break;
        default: write(PyUnicode_4BYTE_DATA(row)); break;
    }
    return row;
}

// The lines of a text a batch at a time, each batch looked for on a worker without the interpreter
// lock (the first with the reader's own first look): the look for a line's end runs through the
// whole of a long line (and through the whole text for a "\r" it lacks), tens of ms for a file of
// 50 MB that the main loop would wait for. (The main loop reads a small file only, and keeps the
// lock.)
class LineBatches {
public:
    explicit LineBatches(std::string_view text) : text_(text), aside_(!host::on_main_thread()) {
        batch_.reserve(kRowBatch);
    }

    bool next(rows::LineSpan& line) {
        if (at_ == batch_.size()) {
            batch_.clear();
            at_ = 0;
            std::optional<host::Unlocked> unlocked;
            if (aside_) unlocked.emplace();
            if (!reader_) reader_.emplace(text_);
            for (rows::LineSpan found{}; batch_.size() < kRowBatch && reader_->next(found);) batch_.push_back(found);
        }
        if (at_ == batch_.size()) return false;
        line = batch_[at_++];
        return true;
    }

private:
    std::string_view text_;
    std::optional<rows::LineReader> reader_;
    const bool aside_;
    std::vector<rows::LineSpan> batch_;
    size_t at_ = 0;
};

// Rows straight from UTF-8 bytes, a line at a time: each decoded alone, its line end as "\n".
// `ascii`: no byte above 0x7f, so a row is a copy.
RowLists utf8_rows(std::string_view body, bool ascii, const Pause& pause) {
    MadeRows made(body);
    LineBatches reader(body);
    for (rows::LineSpan line{}; reader.next(line);) {
        if (made.count % kRowBatch == kRowBatch - 1) pause();
        const char* text = body.data() + line.start;
        const auto length = static_cast<Py_ssize_t>(line.length + line.ended);
        PyObject* row;
        if (ascii) {
            if (line.length > kDecodePiece) pause();
            row = PyUnicode_New(length, 127);
            if (!row) throw py::error_already_set();
            Py_UCS1* chars = PyUnicode_1BYTE_DATA(row);
            if (line.length > kDecodePiece) {
                // the row is nobody else's yet: a long line is copied without the lock
                host::Unlocked unlocked;
                std::memcpy(chars, text, line.length);
            } else {
                std::memcpy(chars, text, line.length);
            }
            if (line.ended) chars[line.length] = '\n';
        } else if (line.length > kDecodePiece) {
            row = long_utf8_row(text, line.length, line.ended, pause);
        } else {
            row = short_utf8_row(std::string_view(text, line.length), line.ended);
        }
        if (!row) {
            if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) throw py::error_already_set();
            PyErr_Clear();
            throw NotDecodable{};
        }
        made.add(row);
    }
    return made.take();
}

// A codec of one character a byte, each byte alone (Windows and ISO-8859 code pages, KOI8 ...):
// the character of every byte, and how wide a text must be to hold it.
struct ByteTable {
    enum Width : unsigned char { ascii, latin1, ucs2, ucs4, none };  // none: the byte has no character
    Py_UCS4 chars[256];
    Width width[256];
    bool ascii_kept = false;  // each ASCII byte is its own character: a word of them is copied
};

ByteTable::Width width_of(Py_UCS4 c) {
    return c < 0x80 ? ByteTable::ascii : c < 0x100 ? ByteTable::latin1 : c < 0x10000 ? ByteTable::ucs2 : ByteTable::ucs4;
}

// The table of `codec` when it is such a codec and its line ends are the bytes "\n" and "\r"
// alone, as the line reader splits them; nullptr otherwise (a codec of several bytes a character,
// one with a state, or one that moves the line ends). Asked of the interpreter's own decoder once
// for each codec (LookupError for a codec it lacks).
const ByteTable* byte_table(const std::string& codec) {
    static auto* tables = new std::unordered_map<std::string, std::unique_ptr<ByteTable>>;  // with the GIL
    const auto known = tables->find(codec);
    if (known != tables->end()) return known->second.get();
    py::object decoder = py::module_::import("codecs").attr("getincrementaldecoder")(codec);
    auto table = std::make_unique<ByteTable>();
    for (int b = 0; b < 256 && table; ++b) {
        py::object one = decoder();
        const char byte = static_cast<char>(b);
        try {
            // a byte that begins a longer sequence gives nothing yet
            py::str text = one.attr("decode")(py::bytes(&byte, 1), false);
            if (PyUnicode_GET_LENGTH(text.ptr()) != 1 || py::len(one.attr("decode")(py::bytes(), true)) != 0) {
                table.reset();
                break;
            }
            const Py_UCS4 c = PyUnicode_READ_CHAR(text.ptr(), 0);
            const bool line_end = c == '\n' || c == '\r';
            if (line_end != (b == '\n' || b == '\r') || (line_end && c != static_cast<Py_UCS4>(b))) {
                table.reset();
                break;
            }
            table->chars[b] = c;
            table->width[b] = width_of(c);
        } catch (py::error_already_set& e) {
            if (!e.matches(PyExc_UnicodeDecodeError)) throw;
            table->chars[b] = 0;
            table->width[b] = ByteTable::none;
        }
    }
    if (table) {
        table->ascii_kept = true;
        for (int b = 0; b < 0x80; ++b) table->ascii_kept = table->ascii_kept && table->chars[b] == static_cast<Py_UCS4>(b);
    }
    return tables->emplace(codec, std::move(table)).first->second.get();
}

// The widest character of a line's bytes (ByteTable::none where one has none).
ByteTable::Width widest(const ByteTable& table, const unsigned char* bytes, size_t length) {
    unsigned char widest = ByteTable::ascii;
    size_t i = 0;
    if (table.ascii_kept)
        for (; i + 8 <= length; i += 8)
            if (!cs::ascii_word(bytes + i))
                for (size_t k = 0; k < 8; ++k) widest = std::max<unsigned char>(widest, table.width[bytes[i + k]]);
    for (; i < length; ++i) widest = std::max<unsigned char>(widest, table.width[bytes[i]]);
    return static_cast<ByteTable::Width>(widest);
}

template <class Char>
void fill_row(Char* out, const ByteTable& table, const unsigned char* bytes, size_t length, bool ended) {
    size_t i = 0;
    if (table.ascii_kept) {
        while (i + 8 <= length) {
            if (cs::ascii_word(bytes + i)) {
                for (size_t k = 0; k < 8; ++k) out[i + k] = static_cast<Char>(bytes[i + k]);
            } else {
                for (size_t k = 0; k < 8; ++k) out[i + k] = static_cast<Char>(table.chars[bytes[i + k]]);
            }
            i += 8;
        }
    }
    for (; i < length; ++i) out[i] = static_cast<Char>(table.chars[bytes[i]]);
    if (ended) out[length] = '\n';
}

constexpr Py_UCS4 kLargest[] = {0x7f, 0xff, 0xffff, 0x10ffff};

void fill_in(PyObject* row, const ByteTable& table, const unsigned char* bytes, size_t length, bool ended) {
    switch (PyUnicode_KIND(row)) {
        case PyUnicode_1BYTE_KIND: fill_row(PyUnicode_1BYTE_DATA(row), table, bytes, length, ended); break;
        case PyUnicode_2BYTE_KIND: fill_row(PyUnicode_2BYTE_DATA(row), table, bytes, length, ended); break;
        default: fill_row(PyUnicode_4BYTE_DATA(row), table, bytes, length, ended); break;
    }
}

// The row of a short line, made once in its final size.
PyObject* byte_table_row(const ByteTable& table, const unsigned char* bytes, size_t length, bool ended) {
    const ByteTable::Width width = widest(table, bytes, length);
    if (width == ByteTable::none) throw NotDecodable{};
    PyObject* row = PyUnicode_New(static_cast<Py_ssize_t>(length + ended), kLargest[width]);
    if (!row) throw py::error_already_set();
    fill_in(row, table, bytes, length, ended);
    return row;
}

// The long lines of a text, each with the width of its widest character.
struct LongLine {
    rows::LineSpan line;
    ByteTable::Width width;
    PyObject* row = nullptr;
};

// Bytes of rows that one call of the main loop makes.
constexpr size_t kRowsMadeAtOnce = 4 * 1024 * 1024;

// Empty rows for the long lines, made by the main loop where this is a worker: the process's
// memory that the main loop's own work has freed is reused for them, as it is for any reader on
// the main loop, where a worker's rows come from memory the kernel maps afresh, a fault a page
// (several times the time of filling them in a virtual machine). The worker waits without the
// interpreter lock; a made row is taken whatever becomes of the screen. The main loop makes them
// a few at a time (kRowsMadeAtOnce), each call a short step of its own.
void make_long_rows(std::vector<LongLine>& lines) {
    // the rows from `from` on that one call makes (one at least): the index past them
    auto make = [&lines](size_t from) {
        static constexpr size_t kCharBytes[] = {1, 1, 2, 4};
        size_t bytes = 0, at = from;
        for (; at < lines.size(); ++at) {
            LongLine& line = lines[at];
            const size_t length = line.line.length + line.line.ended;
            bytes += length * kCharBytes[line.width];
            if (at > from && bytes > kRowsMadeAtOnce) break;
            line.row = PyUnicode_New(static_cast<Py_ssize_t>(length), kLargest[line.width]);
            if (!line.row) {
                PyErr_Clear();
                return lines.size();  // the worker makes the rest, and meets the same want of memory
            }
        }
        return at;
    };
    if (host::on_main_thread()) {
        for (size_t at = 0; at < lines.size();) at = make(at);
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        size_t next = 0;
    };
    for (size_t at = 0; at < lines.size();) {
        auto done = std::make_shared<Done>();
        host::post([make, done, at] {
            const size_t next = make(at);
            std::lock_guard<std::mutex> lock(done->mutex);
            done->next = next;
            done->done = true;
            done->cv.notify_one();
        });
        host::Unlocked unlocked;
        std::unique_lock<std::mutex> lock(done->mutex);
        done->cv.wait(lock, [&] { return done->done; });
        at = done->next;
    }
}

// Runs work(k) for every k below `count`, by the calling thread and up to kBeside threads beside
// it, each taking the next k not yet taken. On a worker the threads are started with the
// interpreter lock held (their stacks mapped there) and the work runs without it: it may touch
// only memory that is there already and nobody else's. On the main loop it is done there.
constexpr size_t kBeside = 2;
template <class Work>
void side_by_side(size_t count, const Work& work) {
    if (host::on_main_thread()) {
        for (size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&next, count, &work] {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(k);
    };
    std::vector<std::thread> beside;
    beside.reserve(kBeside);
    for (size_t t = 0; t < kBeside && t + 1 < count; ++t) {
        try {
            beside.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no thread to spare: the others do the rest
        }
    }
    host::Unlocked unlocked;
    run();
    for (std::thread& thread : beside) thread.join();
}

// Fills the rows made ahead for the long lines, side by side: most of their time is the faults
// of the rows' fresh pages, which one thread takes one after the other. Each row is nobody
// else's yet, and the text is held.
void fill_long_rows(const std::vector<LongLine>& lines, const ByteTable& table, const unsigned char* bytes) {
    side_by_side(lines.size(), [&](size_t k) {
        const LongLine& line = lines[k];
        if (line.row) fill_in(line.row, table, bytes + line.line.start, line.line.length, line.line.ended);
    });
}

// Rows of a text in a codec of one character a byte, a line at a time, each made once: a short
// line's row with the interpreter lock, a long one looked through and filled in without it (the
// row is nobody else's yet).
RowLists byte_table_rows(std::string_view body, const ByteTable& table, const Pause& pause) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    std::vector<LongLine> long_lines;
    size_t lines = 0;  // counted on the way: room for their rows
    {
        host::Unlocked unlocked;
        rows::LineReader reader(body);
        for (rows::LineSpan line{}; reader.next(line);) {
            ++lines;
            if (line.length <= kDecodePiece) continue;
            const ByteTable::Width width = widest(table, bytes + line.start, line.length);
            if (width == ByteTable::none) break;  // found again below, where its error is raised
            long_lines.push_back({line, width});
        }
    }
    MadeRows made(lines);
    struct Owned {
        std::vector<LongLine>& lines;
        ~Owned() {
            for (LongLine& line : lines) Py_XDECREF(line.row);
        }
    } owned{long_lines};
    make_long_rows(long_lines);
    fill_long_rows(long_lines, table, bytes);
    size_t next_long = 0;
    LineBatches reader(body);
    for (rows::LineSpan line{}; reader.next(line);) {
        if (line.length <= kDecodePiece) {
            if (made.count % kRowBatch == kRowBatch - 1) pause();
            made.add(byte_table_row(table, bytes + line.start, line.length, line.ended));
            continue;
        }
        pause();
        if (next_long == long_lines.size()) throw NotDecodable{};
        LongLine& long_line = long_lines[next_long++];
        PyObject* row = std::exchange(long_line.row, nullptr);
        if (!row) {  // no room for it was made ahead
            row = PyUnicode_New(static_cast<Py_ssize_t>(line.length + line.ended), kLargest[long_line.width]);
            if (!row) throw py::error_already_set();
            host::Unlocked unlocked;
            fill_in(row, table, bytes + line.start, line.length, line.ended);
        }
        made.add(row);
    }
    return made.take();
}

// ---------------------------------------------------------------- rows of a worker's text
//
// A worker's text gets its rows from the main loop, a slice at a time (MainLoopStep): the worker
// finds the lines and measures them without the interpreter lock, the main loop makes each row
// in its final size and fills it in, and a long line's row, made empty there, the worker fills
// in. The worker never holds the lock while the main loop may want it.

// Hands what `held` holds to the main loop as it goes, to be let go there (it holds the
// interpreter's objects).
template <class T>
struct LetGoOnMainLoop {
    std::shared_ptr<T>& held;
    ~LetGoOnMainLoop() {
        if (held) host::post([left = std::move(held)] {});
    }
};

enum class RowCodec { ascii, utf8, table };

// A line as the worker found it, with what its row needs: its length in characters and its
// largest character.
struct PlannedLine {
    rows::LineSpan line;
    size_t chars;
    Py_UCS4 largest;
};

// Lines found and measured at a time: the main loop makes the rows of one lot while the worker
// looks for the next ones. The first lot is small, so that the main loop starts soon.
constexpr size_t kPlannedLines = 64 * 1024;
constexpr size_t kFirstPlannedLines = 4 * 1024;
// Lots found ahead of the one the main loop makes rows of, at most.
constexpr size_t kLotsAhead = 2;

// The worker's look for the lines of a text, a lot at a time (without the interpreter lock).
class LinePlanner {
public:
    LinePlanner(std::string_view body, RowCodec codec, const ByteTable* table)
        : body_(body), codec_(codec), table_(table), reader_(body) {}

    // The next lines, `most` at most, into `lines` (emptied first); false once there are none.
    // NotDecodable for a line that is no text in the codec.
    bool next(std::vector<PlannedLine>& lines, size_t most = kPlannedLines) {
        lines.clear();
        const auto* bytes = reinterpret_cast<const unsigned char*>(body_.data());
        for (rows::LineSpan line{}; lines.size() < most && reader_.next(line);) {
            PlannedLine planned{line, line.length, 0x7f};
            if (codec_ == RowCodec::utf8) {
                const cs::Utf8Measure measure = cs::measure_utf8(body_.substr(line.start, line.length));
                if (!measure.valid) throw NotDecodable{};
                planned.chars = measure.chars;
                planned.largest = measure.largest;
            } else if (codec_ == RowCodec::table) {
                const ByteTable::Width width = widest(*table_, bytes + line.start, line.length);
                if (width == ByteTable::none) throw NotDecodable{};
                planned.largest = kLargest[width];
            }
            lines.push_back(planned);
        }
        return !lines.empty();
    }

private:
    std::string_view body_;
    RowCodec codec_;
    const ByteTable* table_;
    rows::LineReader reader_;
};

// Fills a row made for a line (its size and kind as planned), "\n" at its end where the line
// has one. Needs no interpreter lock for a row nobody else holds yet.
void fill_planned(PyObject* row, std::string_view body, RowCodec codec, const ByteTable* table,
                  const rows::LineSpan& line) {
    const char* text = body.data() + line.start;
    if (codec == RowCodec::table) {
        fill_in(row, *table, reinterpret_cast<const unsigned char*>(text), line.length, line.ended);
        return;
    }
    auto write = [&](auto* out) {
        out = cs::decode_utf8(std::string_view(text, line.length), out);
        if (line.ended) *out = '\n';
    };
    switch (PyUnicode_KIND(row)) {
        case PyUnicode_1BYTE_KIND:
            if (codec == RowCodec::ascii || PyUnicode_IS_ASCII(row)) {
                std::memcpy(PyUnicode_1BYTE_DATA(row), text, line.length);
                if (line.ended) PyUnicode_1BYTE_DATA(row)[line.length] = '\n';
            } else {
                write(PyUnicode_1BYTE_DATA(row));
            }
            break;
        case PyUnicode_2BYTE_KIND: write(PyUnicode_2BYTE_DATA(row)); break;
        default: write(PyUnicode_4BYTE_DATA(row)); break;
    }
}

// A long line's row, made empty by the main loop for the worker to fill in.
struct Unfilled {
    PyObject* row;  // held by the rows made
    rows::LineSpan line;
};

// What the main loop's slices make of a worker's text.
struct SlicedRows {
    std::optional<MadeRows> made;
    std::vector<Unfilled> unfilled;
};

// The main loop's slice: rows for lines[at...] until the slice's time is up (one at least);
// gives the index past the last one made.
size_t make_planned(SlicedRows& sliced, std::string_view body, RowCodec codec, const ByteTable* table,
                    const std::vector<PlannedLine>& lines, size_t at) {
    const auto end = std::chrono::steady_clock::now() + kMainLoopSlice;
    for (size_t n = 1; at < lines.size(); ++n) {
        const PlannedLine& planned = lines[at++];
        const bool is_long = planned.line.length > kDecodePiece;
        PyObject* row = PyUnicode_New(static_cast<Py_ssize_t>(planned.chars + planned.line.ended), planned.largest);
        if (!row) throw py::error_already_set();
        if (!is_long) fill_planned(row, body, codec, table, planned.line);
        sliced.made->add(row);
        if (is_long) sliced.unfilled.push_back({row, planned.line});
        if ((is_long || n % 64 == 0) && std::chrono::steady_clock::now() >= end) break;
    }
    return at;
}

// Runs work(k) for every k below `count` by the calling thread and up to kBeside threads beside
// it, without the interpreter lock (the caller has given it up): the faults of fresh pages, which
// one thread takes one after the other, are most of a long row's filling.
template <class Work>
void side_by_side_unlocked(size_t count, const Work& work) {
    std::atomic<size_t> next{0};
    auto run = [&next, count, &work] {
        for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(k);
    };
    std::vector<std::thread> beside;
    for (size_t t = 0; t < 2 && t + 1 < count; ++t) {
        try {
            beside.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no thread to spare: the others do the rest
        }
    }
    run();
    for (std::thread& thread : beside) thread.join();
}

// The rows of a worker's text in a codec the rows are made for here: made by the main loop a
// slice at a time (above), `check` called there before each slice (it throws Abandoned once the
// screen has closed). Called on the worker with the interpreter lock, which it holds only to hand
// the main loop the lines it found.
//
// The worker finds the lines a lot at a time, up to kLotsAhead lots ahead, and queues them; the
// main loop's slices go from one lot to the next by themselves. The worker is needed again only
// where the main loop has made every row it was given: a worker that the scheduler cuts off
// (beside busy processes) delays no slice while lots wait.
RowLists rows_by_main_loop(std::string_view body, RowCodec codec, const ByteTable* table, const Pause& check) {
    auto sliced = std::make_shared<SlicedRows>();
    // the rows made are let go on the main loop, whatever ends the read
    const LetGoOnMainLoop let_go_there{sliced};
    struct Lots {
        std::mutex mutex;
        std::condition_variable taken;  // a lot taken, or the slices ended by a failure
        std::deque<std::vector<PlannedLine>> ready;
        // lots whose rows are made, kept for the next ones: a fresh one's memory, faulted in a
        // page at a time as it fills, costs the worker more than finding its lines
        std::vector<std::vector<PlannedLine>> spare;
        bool making = false;            // slices run, or are posted, that take what is queued
        bool failed = false;
        bool found_all = false;         // the worker has found every line
        bool shown_room = false;        // the last slice made the room of the rows shown
    };
    Lots lots;
    // the main loop's own: the lot it makes rows of, and how far
    std::vector<PlannedLine> lines;
    size_t at = 0;
    auto slice = [&]() -> bool {
        try {
            check();
            if (!sliced->made) sliced->made.emplace(body);
            if (at == lines.size()) {
                {
                    std::lock_guard<std::mutex> lock(lots.mutex);
                    if (lots.ready.empty()) {
                        lots.making = false;  // the worker posts the next slices with its next lot
                        // the last rows made: the room of the rows shown is made here, a turn
                        // of the main loop that the worker need not wait for
                        if (lots.found_all) {
                            sliced->made->make_shown_room();
                            lots.shown_room = true;
                        }
                        return true;
                    }
                    lines.clear();
                    lots.spare.push_back(std::exchange(lines, std::move(lots.ready.front())));
                    lots.ready.pop_front();
                }
                at = 0;
                lots.taken.notify_one();
            }
            at = make_planned(*sliced, body, codec, table, lines, at);
            return false;
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(lots.mutex);
                lots.making = false;
                lots.failed = true;
            }
            lots.taken.notify_one();
            throw;
        }
    };
    LinePlanner planner(body, codec, table);
    std::optional<MainLoopStep> making;
    std::exception_ptr failed;
    for (size_t most = kFirstPlannedLines;; most = kPlannedLines) {
        std::vector<PlannedLine> lot;
        {
            host::Unlocked unlocked;
            {
                std::lock_guard<std::mutex> lock(lots.mutex);
                if (!lots.spare.empty()) {
                    lot = std::move(lots.spare.back());
                    lots.spare.pop_back();
                }
            }
            try {
                lot.reserve(kPlannedLines);
                if (!planner.next(lot, most)) {
                    std::lock_guard<std::mutex> lock(lots.mutex);
                    lots.found_all = true;
                    break;
                }
            } catch (...) {
                failed = std::current_exception();
                break;
            }
        }
        // queued once kLotsAhead wait no more
        enum class Queued { no, yes, failed } queued = Queued::no;
        bool post = false;
        while (queued == Queued::no) {
            bool over = false, nudge = false;
            {
                host::Unlocked unlocked;
                std::unique_lock<std::mutex> lock(lots.mutex);
                const auto wake_again = std::chrono::steady_clock::now() + kWakeAgain;
                while (lots.ready.size() >= kLotsAhead && !lots.failed) {
                    if (host::main_loop_over()) {
                        over = true;
                        break;
                    }
                    if (std::chrono::steady_clock::now() >= wake_again) {
                        nudge = true;
                        break;
                    }
                    lots.taken.wait_for(lock, kLookForExit);
                }
                if (lots.failed) {
                    queued = Queued::failed;
                } else if (!over && !nudge) {
                    lots.ready.push_back(std::move(lot));
                    post = !lots.making;
                    lots.making = true;
                    queued = Queued::yes;
                }
            }
            if (nudge) host::post([] {});
            if (over) making->wait();  // the main loop will make no more rows: this thread does
        }
        if (queued == Queued::failed) break;
        if (post) {
            // the slices posted before have ended (they took every lot): their end is waited
            // for first
            if (making) making->wait();
            making = MainLoopStep::in_slices(slice);
        }
    }
    if (making) making->wait();  // rethrows the main loop's failure
    if (failed) std::rethrow_exception(failed);
    {
        host::Unlocked unlocked;
        side_by_side_unlocked(sliced->unfilled.size(), [&](size_t k) {
            const Unfilled& unfilled = sliced->unfilled[k];
            fill_planned(unfilled.row, body, codec, table, unfilled.line);
        });
    }
    if (!lots.shown_room) {
        on_main_loop([&] {
            if (!sliced->made) sliced->made.emplace(body);  // a text without a line
            sliced->made->make_shown_room();
        });
    }
    {
        host::Unlocked unlocked;
        sliced->made->fill_shown();
    }
    RowLists lists;
    on_main_loop([&] { lists = sliced->made->take(); });
    return lists;
}

template <class Char>
Py_ssize_t next_line_end(const Char* text, Py_ssize_t from, Py_ssize_t length) {
    for (Py_ssize_t i = from; i < length; ++i)
        if (text[i] == '\n' || text[i] == '\r') return i;
    return length;
}

// Rows of a text that arrives in decoded pieces: a line may run on into the next pieces (its
// parts are kept and the row made once at its end, so a line of any length costs its size), and
// a "\r" at the end of a piece may be the start of a "\r\n".
class RowsOfPieces {
public:
    explicit RowsOfPieces(std::string_view data) : made_(data) {}

    void feed(const py::str& text, bool final) {
        const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
        const int kind = PyUnicode_KIND(text.ptr());
        const void* data = PyUnicode_DATA(text.ptr());
        Py_ssize_t at = 0;
        if (pending_return_) {
            if (length == 0 && !final) return;
            pending_return_ = false;
            add(true);
            if (length > 0 && PyUnicode_READ(kind, data, 0) == '\n') at = 1;
        }
        while (at < length) {
            Py_ssize_t end = length;
            switch (kind) {
                case PyUnicode_1BYTE_KIND: end = next_line_end(static_cast<const Py_UCS1*>(data), at, length); break;
                case PyUnicode_2BYTE_KIND: end = next_line_end(static_cast<const Py_UCS2*>(data), at, length); break;
                default: end = next_line_end(static_cast<const Py_UCS4*>(data), at, length); break;
            }
            if (end == length) break;
            carry_.push_back({text, at, end});
            if (PyUnicode_READ(kind, data, end) == '\n') {
                add(true);
                at = end + 1;
                continue;
            }
            if (end + 1 == length && !final) {  // a "\r" that the next piece may follow with "\n"
                pending_return_ = true;
                return;
            }
            add(true);
            at = end + 1 < length && PyUnicode_READ(kind, data, end + 1) == '\n' ? end + 2 : end + 1;
        }
        if (at < length) carry_.push_back({text, at, length});
        if (final && !carry_.empty()) add(false);
    }

    MadeRows& rows() { return made_; }

private:
    // The row of the parts held back, with "\n" when `ended`; none for an unended empty line.
    void add(bool ended) {
        Py_ssize_t length = 0;
        for (const Part& part : carry_) length += part.to - part.from;
        if (ended || length > 0) made_.add(row_of_parts(carry_, ended));
        carry_.clear();
    }

    MadeRows made_;
    std::vector<Part> carry_;
    bool pending_return_ = false;
};

// Rows of a text in any other codec: decoded a small piece at a time by the interpreter's
// incremental decoder, which raises as decoding the whole would (LookupError for a codec it lacks).
RowLists decoded_rows(std::string_view data, const std::string& codec, const Pause& pause) {
    py::object decoder = py::module_::import("codecs").attr("getincrementaldecoder")(codec)();
    py::object decode = decoder.attr("decode");
    RowsOfPieces collected(data);
    for (size_t at = 0; at < data.size(); at += kSmallPiece) {
        const size_t piece = std::min(kSmallPiece, data.size() - at);
        const bool final = at + piece == data.size();
        py::str text = decode(py::memoryview::from_memory(data.data() + at, static_cast<Py_ssize_t>(piece)), final);
        collected.feed(text, final);
        if (!final) pause();
    }
    return collected.rows().take();
}

// The rows of a worker's text in any other codec, decoded by the main loop a slice at a time (as
// decoded_rows decodes them), `check` called there before each slice.
RowLists decoded_rows_by_main_loop(std::string_view data, const std::string& codec, const Pause& check) {
    struct Decoding {
        py::object decode;
        std::optional<RowsOfPieces> collected;
        size_t at = 0;
        bool done = false;
        RowLists lists;
    };
    auto decoding = std::make_shared<Decoding>();
    const LetGoOnMainLoop let_go_there{decoding};
    on_main_loop([&] {
        decoding->decode = py::module_::import("codecs").attr("getincrementaldecoder")(codec)().attr("decode");
        decoding->collected.emplace(data);
    });
    MainLoopStep::in_slices([&] {
        check();
        Decoding& d = *decoding;
        const auto end = std::chrono::steady_clock::now() + kMainLoopSlice;
        do {
            const size_t piece = std::min(kSmallPiece, data.size() - d.at);
            const bool final = d.at + piece == data.size();
            py::str text = d.decode(py::memoryview::from_memory(data.data() + d.at, static_cast<Py_ssize_t>(piece)), final);
            d.collected->feed(text, final);
            d.at += piece;
            if (final) {
                d.lists = d.collected->rows().take();
                d.done = true;
            }
        } while (!d.done && std::chrono::steady_clock::now() < end);
        return d.done;
    }).wait();
    return std::move(decoding->lists);
}

// `plain`: the detector found no byte above 0x7f in the whole text. `by_main_loop`: called on a
// worker, whose rows the main loop makes (rows_by_main_loop); `pause` then only checks.
RowLists rows_in(const py::bytes& raw, std::string_view data, const std::string& codec,
                                      bool plain, const Pause& pause, bool by_main_loop) {
    try {
        if (codec == "ascii") {
            bool ascii = plain;
            if (!ascii) {
                host::Unlocked unlocked;
                ascii = all_ascii(data);
            }
            if (!ascii) throw NotDecodable{};
            return by_main_loop ? rows_by_main_loop(data, RowCodec::ascii, nullptr, pause) : utf8_rows(data, true, pause);
        }
        if (codec == "utf-8" || codec == "utf-8-sig") {
            const std::string_view body = data.substr(codec != "utf-8" && cs::codec_of_mark(data) == codec ? 3 : 0);
            return by_main_loop ? rows_by_main_loop(body, RowCodec::utf8, nullptr, pause) : utf8_rows(body, false, pause);
        }
        const ByteTable* table = nullptr;
        if (by_main_loop)
            on_main_loop([&] { table = byte_table(codec); });
        else
            table = byte_table(codec);
        if (table) return by_main_loop ? rows_by_main_loop(data, RowCodec::table, table, pause) : byte_table_rows(data, *table, pause);
    } catch (const NotDecodable&) {
        // the error the whole text's decoding raises, with its position in the file
        raw.attr("decode")(codec);
        throw std::runtime_error("the text does not decode as " + codec);
    }
    return by_main_loop ? decoded_rows_by_main_loop(data, codec, pause) : decoded_rows(data, codec, pause);
}

// The file as read whole, with its rows; `file_size` is its size once it is known.
Loaded load_whole(const std::string& path, const Pause& pause, ReadPlace place,
                  const std::shared_ptr<Leaving>& leaving, unsigned long long& file_size) {
    // a worker's read counts from its start; one aside only once it is over, as it may wait for
    // ever (a server gone) and the releases beside it would wait as long
    std::optional<ReadUnderWay> reading;
    if (place == ReadPlace::Worker) reading.emplace();
    FileId file;
    bool no_telling_byte = false;
    py::bytes raw = read_text_bytes(path, place, leaving, file_size, file, no_telling_byte);
    if (place == ReadPlace::Aside) reading.emplace();
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    PyBytes_AsStringAndSize(raw.ptr(), &bytes, &size);
    const std::string_view data(bytes, static_cast<size_t>(size));
    pause();
    cs::Answer answer;
    {
        host::Unlocked unlocked;
        answer = cs::detect(data, no_telling_byte);
    }
    pause();
    // no answer: the default encoding, and the screen's encoding says None
    std::string codec = answer.codec.empty() ? kDefaultTextEncoding : answer.codec;
    py::object encoding = answer.codec.empty() ? py::object(py::none()) : py::object(py::str(codec));
    RowLists found;
    try {
        found = rows_in(raw, data, codec, answer.plain, pause, place != ReadPlace::MainLoop);
    } catch (py::error_already_set& e) {
        if (!answer.sampled || (!e.matches(PyExc_UnicodeDecodeError) && !e.matches(PyExc_LookupError))) throw;
        // the sample judged wrongly (or named a codec the interpreter lacks): the whole text decides
        std::string whole;
        {
            host::Unlocked unlocked;
            whole = cs::whole_text_codec(data);
        }
        encoding = whole.empty() ? py::object(py::none()) : py::object(py::str(whole));
        if (whole.empty()) whole = kDefaultTextEncoding;
        if (whole == codec) throw;
        codec = whole;
        found = rows_in(raw, data, codec, false, pause, place != ReadPlace::MainLoop);
    }
    return {encoding, raw, found.rows, found.read, found.shown, file};
}

}  // namespace

py::object shown_row(const py::handle& row) {
    if (!PyUnicode_Check(row.ptr()) || PyUnicode_GET_LENGTH(row.ptr()) <= kShownChars)
        return py::reinterpret_borrow<py::object>(row);
    PyObject* part = PyUnicode_Substring(row.ptr(), 0, kShownChars);
    if (!part) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(part);
}

namespace {

// give_back_pages, by a thread that does not hold the interpreter lock.
void give_back_unlocked(char* from, size_t length) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(from) + length) & ~(page - 1);
    // A piece at a time: each call holds the process's map, which a free on the main loop waits
    // for, and a worker that the scheduler cuts off (beside busy processes) holds it as long.
    constexpr uintptr_t kPiece = 2 * 1024 * 1024;
    for (uintptr_t at = first; at < last; at += kPiece)
        ::madvise(reinterpret_cast<void*>(at), std::min(kPiece, last - at), MADV_DONTNEED);
}

}  // namespace

void give_back_pages(char* from, size_t length) {
    std::optional<host::Unlocked> unlocked;
    if (!host::on_main_thread()) unlocked.emplace();
    give_back_unlocked(from, length);
}

void let_go_of_bytes(std::string& bytes) {
    if (bytes.capacity() >= kReleasedAtOnce) give_back_unlocked(bytes.data(), bytes.capacity());
    std::string().swap(bytes);
}

namespace {

// A text's characters, as pointers of their own width, handed to `f`.
template <class F>
decltype(auto) with_chars(PyObject* text, F&& f) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    switch (PyUnicode_KIND(text)) {
        case PyUnicode_1BYTE_KIND: return f(PyUnicode_1BYTE_DATA(text), PyUnicode_1BYTE_DATA(text) + length);
        case PyUnicode_2BYTE_KIND: return f(PyUnicode_2BYTE_DATA(text), PyUnicode_2BYTE_DATA(text) + length);
        default: return f(PyUnicode_4BYTE_DATA(text), PyUnicode_4BYTE_DATA(text) + length);
    }
}

PyObject* text_of(const py::handle& text) {
    if (!PyUnicode_Check(text.ptr())) throw py::type_error("a row is no text");
    return text.ptr();
}

// A new text made of the characters of `like` by `write` (a rule of core/filemanager/text_editor.h:
// their start and end, and where to write, of their width; the end of what it wrote), in room for
// `room` of them, cut to what it wrote. Every character of `like` above "\n" is kept, so the new
// text has its kind. A long one is written, its memory faulted in, without the interpreter lock:
// it is nobody else's yet, and `like` is held and never changes.
template <class Write>
py::str text_like(PyObject* like, Py_ssize_t room, Write write) {
    // a worker's long text is made (its memory mapped) and cut on the main loop
    const bool aside = !host::on_main_thread() && static_cast<size_t>(room) * PyUnicode_KIND(like) > kDecodePiece;
    PyObject* made = nullptr;
    auto make = [&] {
        made = PyUnicode_New(room, PyUnicode_MAX_CHAR_VALUE(like));
        if (!made) throw py::error_already_set();
    };
    if (aside)
        on_main_loop(make);
    else
        make();
    auto text = py::reinterpret_steal<py::str>(made);
    Py_ssize_t written = 0;
    auto fill = [&] {
        with_chars(like, [&](auto begin, auto end) {
            auto* out = reinterpret_cast<decltype(begin)>(PyUnicode_DATA(made));
            written = write(begin, end, out) - out;
        });
    };
    if (size_of(made) > kDecodePiece) {
        host::Unlocked unlocked;
        fill();
    } else {
        fill();
    }
    if (written < room) {
        auto cut_it = [&] {
            PyObject* cut = text.release().ptr();
            const int failed = PyUnicode_Resize(&cut, written);
            text = py::reinterpret_steal<py::str>(cut);
            if (failed) throw py::error_already_set();
        };
        if (aside)
            on_main_loop(cut_it);
        else
            cut_it();
    }
    return text;
}

}  // namespace

namespace {

// The byte of each character of a codec of one byte a character (byte_table), -1 where it has
// none; made once for each codec, on the main loop.
struct ByteOfChar {
    std::vector<int16_t> below_65536;
};

const ByteOfChar* byte_of_char(const std::string& codec) {
    static auto* made = new std::unordered_map<std::string, std::unique_ptr<ByteOfChar>>;  // main loop only
    const auto known = made->find(codec);
    if (known != made->end()) return known->second.get();
    std::unique_ptr<ByteOfChar> bytes;
    if (const ByteTable* table = byte_table(codec)) {
        bytes = std::make_unique<ByteOfChar>();
        bytes->below_65536.assign(65536, -1);
        for (int b = 255; b >= 0; --b)
            if (table->width[b] != ByteTable::none && table->chars[b] < 65536)
                bytes->below_65536[table->chars[b]] = static_cast<int16_t>(b);
        // the encoder's own answer decides each character the table gives: a codec whose
        // encoder maps a character elsewhere (or not at all) is left to the encoder
        for (int b = 0; b < 256 && bytes; ++b) {
            if (table->width[b] == ByteTable::none || table->chars[b] >= 65536) continue;
            PyObject* one = PyUnicode_FromOrdinal(static_cast<int>(table->chars[b]));
            if (!one) throw py::error_already_set();
            PyObject* encoded = PyUnicode_AsEncodedString(one, codec.c_str(), "strict");
            Py_DECREF(one);
            if (!encoded) {
                PyErr_Clear();
                bytes.reset();
                break;
            }
            const bool same = PyBytes_GET_SIZE(encoded) == 1 &&
                              static_cast<unsigned char>(PyBytes_AS_STRING(encoded)[0]) ==
                                  static_cast<unsigned char>(bytes->below_65536[table->chars[b]]);
            Py_DECREF(encoded);
            if (!same) bytes.reset();
        }
    }
    return made->emplace(codec, std::move(bytes)).first->second.get();
}

template <class Char>
void encode_utf8(const Char* chars, size_t length, std::string& out) {
    for (size_t i = 0; i < length; ++i) {
        const uint32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDFFF) throw Unencodable{};  // as the interpreter's strict encoder
        cs::append_utf8(out, c);
    }
}

template <class Char>
void encode_by_table(const Char* chars, size_t length, const ByteOfChar& table, std::string& out) {
    for (size_t i = 0; i < length; ++i) {
        const uint32_t c = chars[i];
        const int byte = c < 65536 ? table.below_65536[c] : -1;
        if (byte < 0) throw Unencodable{};
        out += static_cast<char>(byte);
    }
}

}  // namespace

std::optional<std::string> encode_held_row(PyObject* row, const std::string& codec) {
    if (!PyUnicode_CheckExact(row)) return std::nullopt;
    std::string key;
    for (char c : codec) key += c == '_' ? '-' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool utf8 = key == "utf-8" || key == "utf8";
    const ByteOfChar* table = nullptr;
    if (!utf8) {
        on_main_loop([&] { table = byte_of_char(codec); });
        if (!table) return std::nullopt;
    }
    std::string out;
    host::Unlocked unlocked;  // the row is held, and a text never changes
    const auto length = static_cast<size_t>(PyUnicode_GET_LENGTH(row));
    out.reserve(utf8 ? length + length / 4 : length);
    with_chars(row, [&](auto begin, auto) {
        if (utf8)
            encode_utf8(begin, length, out);
        else
            encode_by_table(begin, length, *table, out);
    });
    return out;
}

size_t text_size(const py::handle& text) { return PyUnicode_Check(text.ptr()) ? size_of(text.ptr()) : 0; }

py::str edit_text_of(const py::handle& row) {
    PyObject* text = text_of(row);
    return text_like(text, PyUnicode_GET_LENGTH(text),
                     [](auto begin, auto end, auto out) { return rows::copy_edit_text(begin, end, out); });
}

py::str with_line_end(const py::handle& row) {
    PyObject* text = text_of(row);
    return text_like(text, PyUnicode_GET_LENGTH(text) + 1,
                     [](auto begin, auto end, auto out) { return rows::copy_with_line_end(begin, end, out); });
}

bool lacks_line_end(const py::handle& row) {
    return with_chars(text_of(row), [](auto begin, auto end) { return rows::lacks_line_end(begin, end); });
}

bool same_text(const py::handle& a, const py::handle& b) {
    if (!PyUnicode_CheckExact(a.ptr()) || !PyUnicode_CheckExact(b.ptr()) || size_of(a.ptr()) <= kDecodePiece)
        return a.equal(b);
    if (PyUnicode_GET_LENGTH(a.ptr()) != PyUnicode_GET_LENGTH(b.ptr()) || PyUnicode_KIND(a.ptr()) != PyUnicode_KIND(b.ptr()))
        return false;  // the interpreter keeps every text in the narrowest kind
    host::Unlocked unlocked;  // both held, and texts never change
    return std::memcmp(PyUnicode_DATA(a.ptr()), PyUnicode_DATA(b.ptr()), size_of(a.ptr())) == 0;
}

py::list row_list(Py_ssize_t room) {
    PyObject* list = PyList_New(0);
    if (!list) throw py::error_already_set();
    PyObject_GC_UnTrack(list);
    py::list rows = py::reinterpret_steal<py::list>(list);
    if (room > 0) {
        auto* items = static_cast<PyObject**>(PyMem_Malloc(static_cast<size_t>(room) * sizeof(PyObject*)));
        if (!items) throw std::bad_alloc();
        auto* made = reinterpret_cast<PyListObject*>(list);
        made->ob_item = items;
        made->allocated = room;
    }
    return rows;
}

void fill_rows(const py::list& list, const std::vector<PyObject*>& items) {
    auto* rows = reinterpret_cast<PyListObject*>(list.ptr());
    std::memcpy(rows->ob_item, items.data(), items.size() * sizeof(PyObject*));
    Py_SET_SIZE(rows, static_cast<Py_ssize_t>(items.size()));
}

Loaded load_text(const std::string& path, const Pause& pause, ReadPlace place,
                 const std::shared_ptr<Leaving>& leaving) {
    unsigned long long size = 0;
    try {
        return load_whole(path, pause, place, leaving, size);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_MemoryError)) throw;
    } catch (const std::bad_alloc&) {
    } catch (const TooLarge& e) {
        // a file that never ends (a kernel file of the whole memory) as well
        throw std::runtime_error(py::str(tr("This file is too large to be shown: more than {}."))
                                     .attr("format")(rows::human_size(e.bound))
                                     .cast<std::string>());
    } catch (const WouldWait&) {
        throw std::runtime_error(py::str(tr("{} has no text to give without a wait: it was not shown."))
                                     .attr("format")(shown_name(path))
                                     .cast<std::string>());
    }
    // never a part of it shown as the whole: a save would cut the file to that part
    throw std::runtime_error(py::str(tr("This file is too large to be shown: {}."))
                                 .attr("format")(rows::human_size(size))
                                 .cast<std::string>());
}

}  // namespace kiv::fm
