// Reading a text file for the text viewer: its bytes, their character set (core/charset) and the
// rows of its lines. The work comes in small steps (the read, the detection, a batch of rows, a
// piece decoded) with a pause between them, where a worker hands the main loop the interpreter
// lock now and then, and a read for a screen that has closed ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/charset/detect.h"
#include "core/filemanager/text_editor.h"
#include "core/files.h"
#include "core/filemanager/sizes.h"
#include "viewers.h"

namespace kiv::fm {
namespace {
namespace cs = kiv::charset;
namespace rows = kiv::filemanager;

constexpr size_t kRowBatch = 1024;           // rows made between two pauses
constexpr size_t kDecodePiece = 64 * 1024;   // bytes decoded between two pauses

// Only a regular file is read: a FIFO or a device would block the box (nor does one put in its
// place after the first look: its open does not wait, and a second look refuses it). The bytes go
// straight into the bytes object that the screen keeps for a save.
py::bytes read_bytes(const std::string& path, unsigned long long& size_seen) {
    int fd = -1;
    struct stat st {};
    int error = 0;
    {
        host::Unlocked unlocked;
        if (::stat(path.c_str(), &st) != 0) {
            error = errno;
        } else if (!S_ISREG(st.st_mode)) {
            error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        } else if ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) < 0 || ::fstat(fd, &st) != 0) {
            error = errno;
        } else if (!S_ISREG(st.st_mode)) {
            error = EINVAL;
        }
    }
    if (error != 0) {
        if (fd >= 0) ::close(fd);
        throw kiv::files::FsError(error, path);
    }
    size_seen = static_cast<unsigned long long>(st.st_size);
    // more than this build can hold in one piece (a 32-bit box and a file of 2 GiB or more)
    if (size_seen > static_cast<unsigned long long>(PY_SSIZE_T_MAX)) {
        ::close(fd);
        throw std::bad_alloc();
    }
    const auto size = static_cast<Py_ssize_t>(st.st_size);
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, size);
    if (!raw) {
        ::close(fd);
        throw py::error_already_set();
    }
    char* buffer = PyBytes_AS_STRING(raw);
    Py_ssize_t got = 0;
    {
        host::Unlocked unlocked;
        while (got < size) {
            const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(size - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : 0;
                break;
            }
            got += n;
        }
        ::close(fd);
    }
    py::bytes data = py::reinterpret_steal<py::bytes>(raw);
    if (error != 0) throw kiv::files::FsError(error, path);
    if (got < size) return py::bytes(buffer, static_cast<size_t>(got));  // it shrank meanwhile
    return data;
}

// Thrown where bytes do not decode in the codec their rows are made for.
struct NotDecodable {};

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

// Rows made so far, each held twice until the two lists of Loaded take them: the second
// reference is taken while the row is fresh in the cache.
struct MadeRows {
    std::vector<PyObject*> rows;
    ~MadeRows() {
        for (PyObject* row : rows) {
            Py_DECREF(row);
            Py_DECREF(row);
        }
    }
    // Takes the new row's reference, and a second one.
    void add(PyObject* row) {
        rows.push_back(row);
        Py_INCREF(row);
    }
    std::pair<py::list, py::list> take() {
        const auto count = static_cast<Py_ssize_t>(rows.size());
        py::list shown = row_list(count), read = row_list(count);
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyList_SET_ITEM(shown.ptr(), i, rows[static_cast<size_t>(i)]);
            PyList_SET_ITEM(read.ptr(), i, rows[static_cast<size_t>(i)]);
        }
        rows.clear();
        return {shown, read};
    }
};

// The row of a UTF-8 line longer than a piece, decoded a piece at a time with a pause between
// them (a character cut at a piece's end goes with the next) and joined once; nullptr with the
// interpreter's error set where it does not decode.
PyObject* long_utf8_row(const char* text, size_t length, bool ended, const Pause& pause) {
    py::list parts;
    for (size_t at = 0; at < length;) {
        const size_t piece = std::min(kDecodePiece, length - at);
        const bool last = at + piece == length;
        Py_ssize_t consumed = static_cast<Py_ssize_t>(piece);
        PyObject* part = PyUnicode_DecodeUTF8Stateful(text + at, static_cast<Py_ssize_t>(piece), nullptr,
                                                      last ? nullptr : &consumed);
        if (!part) return nullptr;
        parts.append(py::reinterpret_steal<py::object>(part));
        at += static_cast<size_t>(consumed);
        pause();
    }
    if (ended) parts.append(py::str("\n"));
    return PyUnicode_Join(py::str("").ptr(), parts.ptr());
}

// Rows straight from UTF-8 bytes, a line at a time: each decoded alone, its line end as "\n".
// `ascii`: no byte above 0x7f, so a row is a copy.
std::pair<py::list, py::list> utf8_rows(std::string_view body, bool ascii, const Pause& pause) {
    MadeRows made;
    made.rows.reserve(body.size() / 64 + 1);
    std::string scratch;
    rows::LineReader reader(body);
    for (rows::LineSpan line{}; reader.next(line);) {
        if (made.rows.size() % kRowBatch == kRowBatch - 1) pause();
        const char* text = body.data() + line.start;
        const auto length = static_cast<Py_ssize_t>(line.length + line.ended);
        PyObject* row;
        if (ascii) {
            row = PyUnicode_New(length, 127);
            if (!row) throw py::error_already_set();
            std::memcpy(PyUnicode_1BYTE_DATA(row), text, line.length);
            if (line.ended) PyUnicode_1BYTE_DATA(row)[line.length] = '\n';
        } else if (line.length > kDecodePiece) {
            row = long_utf8_row(text, line.length, line.ended, pause);
        } else if (!line.ended || text[line.length] == '\n') {
            row = PyUnicode_DecodeUTF8(text, length, nullptr);
        } else {  // ended by "\r": the row ends with "\n" all the same
            scratch.assign(text, line.length);
            scratch += '\n';
            row = PyUnicode_DecodeUTF8(scratch.data(), length, nullptr);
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

template <class Char>
Py_ssize_t next_line_end(const Char* text, Py_ssize_t from, Py_ssize_t length) {
    for (Py_ssize_t i = from; i < length; ++i)
        if (text[i] == '\n' || text[i] == '\r') return i;
    return length;
}

// Rows of a text that arrives in decoded pieces: a line may run on into the next pieces (its
// parts are kept and joined once at its end, so a line of any length costs its size), and a
// "\r" at the end of a piece may be the start of a "\r\n".
class RowsOfPieces {
public:
    void feed(const py::str& text, bool final) {
        const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
        const int kind = PyUnicode_KIND(text.ptr());
        const void* data = PyUnicode_DATA(text.ptr());
        Py_ssize_t at = 0;
        if (pending_return_) {
            if (length == 0 && !final) return;
            pending_return_ = false;
            add(carry_with(py::str()), true);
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
            if (PyUnicode_READ(kind, data, end) == '\n') {
                add(carry_with(slice(text, at, end + 1)), false);
                at = end + 1;
                continue;
            }
            if (end + 1 == length && !final) {  // a "\r" that the next piece may follow with "\n"
                carry_.append(slice(text, at, end));
                pending_return_ = true;
                return;
            }
            add(carry_with(slice(text, at, end)), true);
            at = end + 1 < length && PyUnicode_READ(kind, data, end + 1) == '\n' ? end + 2 : end + 1;
        }
        if (at < length) carry_.append(slice(text, at, length));
        if (final && py::len(carry_) > 0) {
            py::str last = carry_with(py::str());
            if (PyUnicode_GET_LENGTH(last.ptr()) > 0) rows_.append(last);
        }
    }

    py::list rows() const { return rows_; }

private:
    static py::str slice(const py::str& text, Py_ssize_t from, Py_ssize_t to) {
        PyObject* part = PyUnicode_Substring(text.ptr(), from, to);
        if (!part) throw py::error_already_set();
        return py::reinterpret_steal<py::str>(part);
    }
    static py::str joined(const py::str& head, const py::str& tail) {
        PyObject* whole = PyUnicode_Concat(head.ptr(), tail.ptr());
        if (!whole) throw py::error_already_set();
        return py::reinterpret_steal<py::str>(whole);
    }
    // The line's parts held back from the pieces before, with `tail`; nothing held back afterwards.
    py::str carry_with(const py::str& tail) {
        if (py::len(carry_) == 0) return tail;
        carry_.append(tail);
        PyObject* whole = PyUnicode_Join(empty().ptr(), carry_.ptr());
        if (!whole) throw py::error_already_set();
        carry_ = py::list();
        return py::reinterpret_steal<py::str>(whole);
    }
    void add(const py::str& row, bool add_line_end) { rows_.append(add_line_end ? joined(row, line_end()) : row); }
    static const py::str& line_end() {
        static const auto* text = new py::str("\n");  // kept for the interpreter's life
        return *text;
    }
    static const py::str& empty() {
        static const auto* text = new py::str("");
        return *text;
    }

    py::list rows_ = row_list();
    py::list carry_;
    bool pending_return_ = false;
};

// A second list of the same rows, made a batch at a time.
py::list copy_of(const py::list& rows, const Pause& pause) {
    const Py_ssize_t count = PyList_GET_SIZE(rows.ptr());
    py::list copy = row_list(count);
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (i % kRowBatch == kRowBatch - 1) pause();
        PyObject* row = PyList_GET_ITEM(rows.ptr(), i);
        Py_INCREF(row);
        PyList_SET_ITEM(copy.ptr(), i, row);
    }
    return copy;
}

// Rows of a text in any other codec: decoded a piece at a time by the interpreter's incremental
// decoder, which raises as decoding the whole would (LookupError for a codec it lacks).
std::pair<py::list, py::list> decoded_rows(std::string_view data, const std::string& codec, const Pause& pause) {
    py::object decoder = py::module_::import("codecs").attr("getincrementaldecoder")(codec)();
    py::object decode = decoder.attr("decode");
    RowsOfPieces collected;
    for (size_t at = 0; at < data.size(); at += kDecodePiece) {
        const size_t piece = std::min(kDecodePiece, data.size() - at);
        const bool final = at + piece == data.size();
        py::str text = decode(py::memoryview::from_memory(data.data() + at, static_cast<Py_ssize_t>(piece)), final);
        collected.feed(text, final);
        if (!final) pause();
    }
    py::list rows = collected.rows();
    return {rows, copy_of(rows, pause)};
}

// `plain`: the detector found no byte above 0x7f in the whole text.
std::pair<py::list, py::list> rows_in(const py::bytes& raw, std::string_view data, const std::string& codec,
                                      bool plain, const Pause& pause) {
    try {
        if (codec == "ascii") {
            if (!plain && !all_ascii(data)) throw NotDecodable{};
            return utf8_rows(data, true, pause);
        }
        if (codec == "utf-8") return utf8_rows(data, false, pause);
        if (codec == "utf-8-sig") return utf8_rows(data.substr(cs::codec_of_mark(data) == codec ? 3 : 0), false, pause);
    } catch (const NotDecodable&) {
        // the error the whole text's decoding raises, with its position in the file
        raw.attr("decode")(codec);
        throw std::runtime_error("the text does not decode as " + codec);
    }
    return decoded_rows(data, codec, pause);
}

// The file as read whole, with its rows; `file_size` is its size once it is known.
Loaded load_whole(const std::string& path, const Pause& pause, unsigned long long& file_size) {
    py::bytes raw = read_bytes(path, file_size);
    char* bytes = nullptr;
    Py_ssize_t size = 0;
    PyBytes_AsStringAndSize(raw.ptr(), &bytes, &size);
    const std::string_view data(bytes, static_cast<size_t>(size));
    pause();
    cs::Answer answer;
    {
        host::Unlocked unlocked;
        answer = cs::detect(data);
    }
    pause();
    // no answer: the default encoding, and the screen's encoding says None
    std::string codec = answer.codec.empty() ? kDefaultTextEncoding : answer.codec;
    py::object encoding = answer.codec.empty() ? py::object(py::none()) : py::object(py::str(codec));
    std::pair<py::list, py::list> found;
    try {
        found = rows_in(raw, data, codec, answer.plain, pause);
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
        found = rows_in(raw, data, codec, false, pause);
    }
    return {encoding, raw, found.first, found.second};
}

}  // namespace

py::list row_list(Py_ssize_t size) {
    PyObject* list = PyList_New(size);
    if (!list) throw py::error_already_set();
    PyObject_GC_UnTrack(list);
    return py::reinterpret_steal<py::list>(list);
}

Loaded load_text(const std::string& path, const Pause& pause) {
    unsigned long long size = 0;
    try {
        return load_whole(path, pause, size);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_MemoryError)) throw;
    } catch (const std::bad_alloc&) {
    }
    // never a part of it shown as the whole: a save would cut the file to that part
    throw std::runtime_error(py::str(tr("This file is too large to be shown: {}."))
                                 .attr("format")(rows::human_size(size))
                                 .cast<std::string>());
}

}  // namespace kiv::fm
