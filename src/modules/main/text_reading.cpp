// Reading a file for the text viewer: straight into the bytes the screen keeps, on the main loop
// for a small file, on a worker for a larger one, and by a thread of its own for a file that the
// kernel or another program answers for (its read may wait for ever).
#include "text_reading.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/charset/detect.h"
#include "core/filemanager/properties.h"
#include "core/files.h"
#include "core/mounts.h"
#include "text_saves.h"

namespace kiv::fm {

namespace {

// How far a read goes past the size the kernel reports: a kernel file reports none (0), a log
// being written less than it holds by the time it is read. No further than the size above which
// the file manager asks before it opens a text: nobody was asked about what the kernel did not
// report.
constexpr unsigned long long kPastReported = kiv::filemanager::kLargeTextFile;

using kiv::files::Stretch;

// Opens a file to read (kiv::files::open_regular: a FIFO or a device would block the box): the
// descriptor, the size the kernel reports for it and the file it is. One whose save is under way
// is opened again once that save has ended (the save may have put a new file in its place); on
// the main loop, which never waits for a save, it is MoreThanAtOnce.
kiv::files::Fd open_to_read(const std::string& path, unsigned long long& reported, FileId& id,
                            const std::shared_ptr<Leaving>& leaving, bool main_loop = false) {
    for (;;) {
        {
            kiv::files::Fd file{kiv::files::open_regular(path)};
            struct stat st {};
            if (::fstat(file.fd, &st) != 0) kiv::files::fail(path);
            reported = static_cast<unsigned long long>(st.st_size);
            id = {st.st_dev, st.st_ino};
            if (!save_under_way(id)) return file;
        }
        if (main_loop) throw MoreThanAtOnce{};
        wait_for_save(id, leaving);
    }
}

// A bytes object nobody else holds yet, of `size` bytes (their memory not touched yet).
py::bytes fresh_bytes(unsigned long long size) {
    // more than this build can hold in one piece (a 32-bit box and a file of 2 GiB or more)
    if (size > static_cast<unsigned long long>(PY_SSIZE_T_MAX)) throw std::bad_alloc();
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (!raw) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(raw);
}

// `data`, a bytes object nobody else holds, made `size` bytes long (its first bytes kept).
void resize_bytes(py::bytes& data, Py_ssize_t size) {
    PyObject* resized = data.release().ptr();
    if (_PyBytes_Resize(&resized, size) != 0) throw py::error_already_set();
    data = py::reinterpret_steal<py::bytes>(resized);
}

// Whether the kernel gives huge pages to memory that asks for them (not on every box).
bool huge_pages_on_request() {
    static const bool on = [] {
        char text[64] = {};
        const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        const std::string_view said(text, n > 0 ? static_cast<size_t>(n) : 0);
        return said.find("[always]") != std::string_view::npos || said.find("[madvise]") != std::string_view::npos;
    }();
    return on;
}

// A large buffer's whole huge pages asked for, before anything touches it: a page's first touch,
// by the read's copy and by the first look at what it holds, costs more than its copy, and a
// huge page takes one where small ones take 512 (in a virtual machine several µs each). Only the
// buffer's own stretch asks; nothing else of the process's memory changes.
constexpr size_t kHugePage = 2 * 1024 * 1024;
bool ask_for_huge_pages(char* from, size_t length) {
#ifdef MADV_HUGEPAGE
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(from) + length) & ~(uintptr_t{kHugePage} - 1);
    return last > first && ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0;
#else
    (void)from;
    (void)length;
    return false;
#endif
}

// fresh_bytes and resize_bytes, on the main loop for a worker (an allocation that maps memory
// takes the process's map, which the main loop's faults need, on the main loop alone; so does
// asking for huge pages). `huge`: whether the bytes' memory asked for them.
py::bytes fresh_bytes_for(ReadPlace place, unsigned long long size, bool* huge = nullptr) {
    if (place == ReadPlace::MainLoop) return fresh_bytes(size);
    const bool large = huge && size >= 2 * kHugePage && huge_pages_on_request();
    py::bytes made;
    on_main_loop([&] {
        made = fresh_bytes(size);
        if (large) *huge = ask_for_huge_pages(PyBytes_AS_STRING(made.ptr()), static_cast<size_t>(size));
    });
    return made;
}
void resize_bytes_for(ReadPlace place, py::bytes& data, Py_ssize_t size) {
    if (place == ReadPlace::MainLoop) {
        resize_bytes(data, size);
        return;
    }
    on_main_loop([&] { resize_bytes(data, size); });
}

// The room a text that goes on past `got` bytes is given next: doubled, up to the bound.
Py_ssize_t grown_room(Py_ssize_t got, unsigned long long bound) {
    return static_cast<Py_ssize_t>(
        std::min<unsigned long long>(bound, std::max<unsigned long long>(2 * static_cast<unsigned long long>(got),
                                                                          static_cast<unsigned long long>(got) + 65536)));
}

// A buffer at least this large is read by threads side by side, each into stretches of its own:
// most of a large read's time is the faults of the buffer's fresh pages, which a thread alone
// takes one after the other (a fault costs more than the read's copy of its page).
constexpr size_t kReadSideBySide = 4 * 1024 * 1024;
constexpr size_t kReaders = 3;                       // a fourth adds little
constexpr size_t kSideStretch = 2 * 1024 * 1024;     // a page table's reach: the faults in one take
                                                     // its lock one thread at a time

// Reads the file `fd` from its start into `buffer` (`room` bytes) by the thread that reads and up
// to kReaders - 1 threads beside it, each taking the next stretch of kSideStretch not yet taken
// and reading it whole (pread: the threads share no offset, nor any byte of the buffer). Made and
// read without the interpreter lock; read() touches nothing but the buffer's own pages: no lock
// the main loop takes, no memory mapped or unmapped. Gives the bytes read up to the first stretch that came short
// (the file ended there) and leaves the file's offset there for what follows; throws
// FsError(path) as read_stretch does.
class SideBySide {
public:
    SideBySide(int fd, char* buffer, size_t room, const std::string& path, bool huge)
        : fd_(fd), buffer_(buffer), room_(room), path_(path), huge_(huge),
          results_((room + kSideStretch - 1) / kSideStretch) {
        for (size_t t = 1; t < kReaders && t < results_.size(); ++t) {
            beside_->begun();
            try {
                // detached, and counted out as it ends: should the process end while the thread
                // that reads is at its last stretch, a reader beside it that ended is no thread
                // left unjoined
                std::thread([this, beside = beside_] {
                    read_stretches();
                    beside->ended();
                }).detach();
            } catch (const std::system_error&) {
                beside_->ended();
                break;  // no thread to spare: the others read the rest
            }
        }
    }
    ~SideBySide() { join(); }
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    size_t read() {
        read_stretches();
        join();
        size_t got = 0;
        for (size_t k = 0; k < results_.size(); ++k) {
            if (results_[k].error != 0) {
                errno = results_[k].error;
                kiv::files::fail(path_);
            }
            got += results_[k].got;
            if (results_[k].got < size_of(k)) break;
        }
        if (::lseek(fd_, static_cast<off_t>(got), SEEK_SET) < 0) kiv::files::fail(path_);
        // no telling byte in any stretch read, nor a "~{" across two of them
        plain_ = true;
        for (size_t k = 0; k * kSideStretch < got && plain_; ++k) {
            const size_t end = k * kSideStretch + results_[k].got;
            plain_ = results_[k].plain && !(end < got && buffer_[end - 1] == '~' && buffer_[end] == '{');
        }
        return got;
    }
    // What the readers saw of the bytes read: not one byte the character-set detector judges by
    // (kiv::charset::first_telling_byte), each stretch looked through as it came in, while it is
    // in the cache: the detector need not look through the whole text again.
    bool plain() const { return plain_; }

private:
    struct Result {
        size_t got = 0;
        int error = 0;
        bool plain = false;  // no telling byte in what was read
    };
    size_t size_of(size_t k) const { return std::min(kSideStretch, room_ - k * kSideStretch); }
    void read_stretches() {
        for (size_t k; !ended_.load(std::memory_order_relaxed) && (k = next_.fetch_add(1)) < results_.size();) {
            const size_t from = k * kSideStretch, size = size_of(k);
            Result& result = results_[k];
            // huge pages: a fault each, taken by the read under the stretch's own lock
            if (!huge_) populate(buffer_ + from, size);
            while (result.got < size) {
                const ssize_t n =
                    ::pread(fd_, buffer_ + from + result.got, size - result.got, static_cast<off_t>(from + result.got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (n < 0) result.error = errno;
                    ended_.store(true, std::memory_order_relaxed);  // those after it hold nothing to read
                    break;
                }
                result.got += static_cast<size_t>(n);
            }
            result.plain = kiv::charset::first_telling_byte(std::string_view(buffer_ + from, result.got)) ==
                           std::string_view::npos;
        }
    }
    // The stretch's fresh pages made at once, in one call: a fault a page, taken by the read's
    // copy, costs several times as much (most of a large read's time in a virtual machine). The
    // call holds the process's map for one stretch only. A kernel without it (before 5.14) has
    // the read fault them in.
    static void populate(char* from, size_t length) {
#ifdef MADV_POPULATE_WRITE
        static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
        const uintptr_t last = (reinterpret_cast<uintptr_t>(from) + length) & ~(page - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
        (void)from;
        (void)length;
#endif
    }
    void join() { beside_->wait(); }

    // The readers beside the one that reads, by count: each touches nothing of the SideBySide
    // once counted out, and this outlives it in the last of them.
    struct Beside {
        void begun() {
            std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        void ended() {
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0) none.notify_all();
        }
        void wait() {
            std::unique_lock<std::mutex> lock(mutex);
            none.wait(lock, [this] { return running == 0; });
        }
        std::mutex mutex;
        std::condition_variable none;
        size_t running = 0;
    };

    const int fd_;
    char* const buffer_;
    const size_t room_;
    const std::string& path_;
    const bool huge_;  // the buffer asked for huge pages
    std::vector<Result> results_;  // of each stretch, written by the thread that took it
    std::atomic<size_t> next_{0};
    std::atomic<bool> ended_{false};
    const std::shared_ptr<Beside> beside_ = std::make_shared<Beside>();
    bool plain_ = false;
};

// A file of a disk or the memory of the box, read to its end whatever size was reported, straight
// into the bytes object that the screen keeps for a save. On the main loop no more than a small
// file, nor one a worker still saves (MoreThanAtOnce), on a worker no more than kPastReported past the reported size (TooLarge).
py::bytes read_bytes(const std::string& path, ReadPlace place, const std::shared_ptr<Leaving>& leaving,
                     unsigned long long& size_seen, FileId& id, bool& no_telling_byte) {
    no_telling_byte = false;
    std::optional<kiv::files::Fd> file;
    std::exception_ptr refused;
    {
        host::Unlocked unlocked;
        try {
            file.emplace(open_to_read(path, size_seen, id, leaving, place == ReadPlace::MainLoop));
        } catch (...) {
            refused = std::current_exception();
        }
    }
    if (refused) std::rethrow_exception(refused);
    const unsigned long long bound = place == ReadPlace::MainLoop ? kReadAtOnce : size_seen + kPastReported;
    if (place == ReadPlace::MainLoop && size_seen > bound) throw MoreThanAtOnce{};
    bool huge = false;
    py::bytes data = fresh_bytes_for(place, size_seen, &huge);
    auto capacity = static_cast<Py_ssize_t>(size_seen);
    size_t got = 0;
    std::optional<SideBySide> side_by_side;
    if (place == ReadPlace::Worker && size_seen >= kReadSideBySide) {
        host::Unlocked unlocked;
        side_by_side.emplace(file->fd, PyBytes_AS_STRING(data.ptr()), static_cast<size_t>(size_seen), path, huge);
    }
    for (;;) {
        char more[16384];
        size_t past = 0;  // bytes found past a full buffer
        Stretch stretch = Stretch::Full;
        std::exception_ptr failed;
        {
            host::Unlocked unlocked;
            // fresh memory, faulted in a page at a time by the read (a populate of the whole
            // asked for ahead would keep the process's map locked as long, every allocation of
            // the main loop that maps memory waiting behind it)
            char* buffer = PyBytes_AS_STRING(data.ptr());
            try {
                if (side_by_side) {
                    got = side_by_side->read();
                    no_telling_byte = side_by_side->plain();
                    side_by_side.reset();
                    stretch = got < static_cast<size_t>(capacity) ? Stretch::Ended : Stretch::Full;
                } else {
                    stretch = kiv::files::read_stretch(file->fd, buffer, static_cast<size_t>(capacity), got, 0, path);
                }
                // a full buffer: one more look for what the reported size left out
                if (stretch == Stretch::Full)
                    stretch = kiv::files::read_stretch(file->fd, more, sizeof more, past, got, path);
            } catch (...) {
                failed = std::current_exception();
            }
        }
        if (failed) std::rethrow_exception(failed);
        if (past == 0) break;
        no_telling_byte = false;  // the bytes past what the readers saw are not looked through
        if (got + past > bound) {
            if (place == ReadPlace::MainLoop) throw MoreThanAtOnce{};
            throw TooLarge{bound};
        }
        // room for the rest, as a text that goes on is likely to
        capacity = grown_room(static_cast<Py_ssize_t>(got + past), bound);
        resize_bytes_for(place, data, capacity);
        std::memcpy(PyBytes_AS_STRING(data.ptr()) + got, more, past);
        got += past;
        if (stretch == Stretch::Ended) break;
    }
    // it held less than reported (sysfs reports a page), or shrank meanwhile
    if (static_cast<Py_ssize_t>(got) < capacity) resize_bytes_for(place, data, static_cast<Py_ssize_t>(got));
    return data;
}

// A read by a thread of its own, for a file that the kernel or another program answers for: its
// read may wait for ever (a server gone, a driver waiting for its device) or never end. It reads
// a piece at a time, which the worker copies into the bytes the screen keeps, so the text is
// held once (and two pieces). The worker waits for it only while the screen is open; left to
// itself, the reader ends when its read does, holding nothing of the interpreter.
struct Piece {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;  // of the text read into it
};
constexpr size_t kPiece = 1024 * 1024;
constexpr size_t kPieces = 2;

struct Aside {
    std::shared_ptr<Leaving> leaving;  // its mutex guards the rest, its `changed` tells of each change
    bool opened = false;               // `reported` and `file` are known
    unsigned long long reported = 0;
    FileId file;
    std::deque<Piece> read;    // for the worker, in the file's order
    std::vector<Piece> spare;  // taken by the worker; the reader fills them again
    size_t pieces = 0;         // made so far
    bool done = false;         // the reader has ended, `failure` says how
    std::exception_ptr failure;
};

// Thrown by the reader for a file whose read takes its text from others.
struct TakesText {};

void read_aside(const std::shared_ptr<Aside>& aside, const std::string& path) {
    Leaving& leaving = *aside->leaving;
    std::exception_ptr failure;
    try {
        unsigned long long reported = 0;
        FileId id;
        kiv::files::Fd file = open_to_read(path, reported, id, aside->leaving);
        if (kiv::files::read_takes_text(file.fd)) throw TakesText{};  // before any read
        const unsigned long long bound = reported + kPastReported;
        {
            std::lock_guard<std::mutex> lock(leaving.mutex);
            aside->reported = reported;
            aside->file = id;
            aside->opened = true;
        }
        leaving.changed.notify_all();
        for (unsigned long long gave = 0;;) {
            Piece piece;
            {
                std::unique_lock<std::mutex> lock(leaving.mutex);
                leaving.changed.wait(lock, [&] { return leaving.left || !aside->spare.empty() || aside->pieces < kPieces; });
                if (leaving.left) return;
                if (!aside->spare.empty()) {
                    piece = std::move(aside->spare.back());
                    aside->spare.pop_back();
                } else {
                    ++aside->pieces;
                }
            }
            if (!piece.bytes) piece.bytes = std::make_unique_for_overwrite<char[]>(kPiece);
            piece.size = 0;
            const Stretch stretch = kiv::files::read_stretch(file.fd, piece.bytes.get(), kPiece, piece.size, gave, path);
            gave += piece.size;
            if (gave > bound) throw TooLarge{bound};
            // a read that is over holds nothing on the file system (a share's close asks its server)
            if (stretch == Stretch::Ended) ::close(std::exchange(file.fd, -1));
            {
                std::lock_guard<std::mutex> lock(leaving.mutex);
                if (piece.size > 0) aside->read.push_back(std::move(piece));
                aside->done = stretch == Stretch::Ended;
            }
            leaving.changed.notify_all();
            if (stretch == Stretch::Ended) return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(leaving.mutex);
        aside->failure = failure;
        aside->done = true;
    }
    leaving.changed.notify_all();
}

// The bytes of a file read aside; Abandoned once the screen has closed before they came.
py::bytes bytes_read_aside(const std::string& path, const std::shared_ptr<Leaving>& leaving,
                           unsigned long long& size_seen, FileId& id) {
    auto aside = std::make_shared<Aside>();
    aside->leaving = leaving ? leaving : std::make_shared<Leaving>();
    Leaving& left = *aside->leaving;
    // Waits without the interpreter lock for the reader to have opened the file, or read a
    // piece, or ended; a read the screen no longer waits for ends the worker's part.
    auto wait_for = [&](const std::function<bool()>& ready) {
        host::Unlocked unlocked;
        std::unique_lock<std::mutex> lock(left.mutex);
        left.changed.wait(lock, [&] { return left.left || aside->done || ready(); });
        if (left.left) throw Abandoned{};
        if (aside->failure) std::rethrow_exception(aside->failure);
    };
    // its pieces mapped here, before it starts: the reader maps no memory while the main loop runs
    for (; aside->pieces < kPieces; ++aside->pieces)
        aside->spare.push_back({std::make_unique_for_overwrite<char[]>(kPiece), 0});
    std::thread([aside, path] { read_aside(aside, path); }).detach();
    try {
        wait_for([&] { return aside->opened; });
    } catch (const TakesText&) {
        throw std::runtime_error(
            py::str(tr("{} gives each message to one reader only (the box's log daemon reads it): it was not read."))
                .attr("format")(shown_name(path))
                .cast<std::string>());
    }
    size_seen = aside->reported;
    id = aside->file;
    const unsigned long long bound = aside->reported + kPastReported;
    py::bytes data = fresh_bytes_for(ReadPlace::Aside, aside->reported);
    auto capacity = static_cast<Py_ssize_t>(aside->reported);
    Py_ssize_t got = 0;
    for (;;) {
        Piece piece;
        wait_for([&] { return !aside->read.empty(); });
        {
            std::lock_guard<std::mutex> lock(left.mutex);
            if (aside->read.empty()) break;  // done, all of it taken
            piece = std::move(aside->read.front());
            aside->read.pop_front();
        }
        const auto size = static_cast<Py_ssize_t>(piece.size);
        if (got + size > capacity) {
            capacity = std::max(got + size, grown_room(got, bound));
            resize_bytes_for(ReadPlace::Aside, data, capacity);
        }
        {
            // the bytes object is nobody else's yet
            host::Unlocked unlocked;
            std::memcpy(PyBytes_AS_STRING(data.ptr()) + got, piece.bytes.get(), piece.size);
            std::lock_guard<std::mutex> lock(left.mutex);
            aside->spare.push_back(std::move(piece));
        }
        got += size;
        left.changed.notify_all();
    }
    if (got < capacity) resize_bytes_for(ReadPlace::Aside, data, got);
    return data;
}

}  // namespace

py::bytes read_text_bytes(const std::string& path, ReadPlace place, const std::shared_ptr<Leaving>& leaving,
                          unsigned long long& size_seen, FileId& id, bool& no_telling_byte) {
    no_telling_byte = false;
    return place == ReadPlace::Aside ? bytes_read_aside(path, leaving, size_seen, id)
                                     : read_bytes(path, place, leaving, size_seen, id, no_telling_byte);
}

namespace {
struct Reads {
    std::mutex mutex;
    std::condition_variable none;
    int under_way = 0;
};
Reads& reads() {
    static auto* r = new Reads;  // outlives the workers at the interpreter's exit
    return *r;
}
}  // namespace

ReadUnderWay::ReadUnderWay() {
    std::lock_guard<std::mutex> lock(reads().mutex);
    ++reads().under_way;
}

ReadUnderWay::~ReadUnderWay() {
    {
        std::lock_guard<std::mutex> lock(reads().mutex);
        --reads().under_way;
    }
    reads().none.notify_all();
}

bool ReadUnderWay::any() {
    std::lock_guard<std::mutex> lock(reads().mutex);
    return reads().under_way > 0;
}

void ReadUnderWay::wait_for_none() {
    {
        std::lock_guard<std::mutex> lock(reads().mutex);
        if (reads().under_way == 0) return;
    }
    host::Unlocked unlocked;
    std::unique_lock<std::mutex> lock(reads().mutex);
    reads().none.wait(lock, [] { return reads().under_way == 0; });
}

struct MainLoopStep::State {
    std::mutex mutex;
    std::condition_variable changed;
    enum { queued, running, done } phase = queued;
    std::exception_ptr failure;
    std::function<bool()> step;  // true once the work is done: a plain step is one slice

    // Runs a slice where it was claimed (phase running): done once the step says so or threw,
    // queued for its next slice otherwise. True once done.
    bool run_slice() {
        std::exception_ptr failed;
        bool finished = true;
        try {
            finished = step();
        } catch (...) {
            failed = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            failure = failed;
            phase = finished ? done : queued;
        }
        if (finished) changed.notify_all();
        return finished;
    }
    bool claim() {
        std::lock_guard<std::mutex> lock(mutex);
        if (phase != queued) return false;
        phase = running;
        return true;
    }
};

namespace {

// A slice posted to the main loop; the next is posted from there, a step of its own after the
// loop's other work.
void post_slice(const std::shared_ptr<MainLoopStep::State>& state) {
    host::post([state] {
        if (state->claim() && !state->run_slice()) post_slice(state);
    });
}

}  // namespace

MainLoopStep::MainLoopStep(std::function<void()> step) : state_(std::make_shared<State>()) {
    state_->step = [step = std::move(step)] {
        step();
        return true;
    };
    if (host::on_main_thread() || host::main_loop_over()) {
        state_->phase = State::running;
        state_->run_slice();
        return;
    }
    post_slice(state_);
}

MainLoopStep MainLoopStep::in_slices(std::function<bool()> slice) {
    MainLoopStep made;
    made.state_ = std::make_shared<State>();
    made.state_->step = std::move(slice);
    if (host::on_main_thread() || host::main_loop_over()) {
        // no loop to come back to: to the end at once
        do {
            made.state_->phase = State::running;
        } while (!made.state_->run_slice());
        return made;
    }
    post_slice(made.state_);
    return made;
}

void MainLoopStep::wait() {
    for (;;) {
        bool mine = false, again = false;
        {
            host::Unlocked unlocked;
            std::unique_lock<std::mutex> lock(state_->mutex);
            const auto wake_again = std::chrono::steady_clock::now() + kWakeAgain;
            while (state_->phase != State::done) {
                if (state_->phase == State::queued && host::main_loop_over()) {
                    state_->phase = State::running;  // the main loop will not run it: this thread does
                    mine = true;
                    break;
                }
                if (state_->phase == State::queued && std::chrono::steady_clock::now() >= wake_again) {
                    again = true;
                    break;
                }
                state_->changed.wait_for(lock, kLookForExit);
            }
        }
        if (again) {
            host::post([] {});
        } else if (mine) {
            state_->run_slice();  // a slice at a time: the loop above looks again before the next
        } else {
            break;
        }
    }
    state_->step = nullptr;
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

Holder holder_of_file(const std::string& path) {
    // the kernel's own table, not a box path: the file is one of this machine's
    std::string table;
    try {
        table = kiv::files::read_file("/proc/self/mounts");
    } catch (const kiv::files::FsError&) {
        // no table (no /proc): every file counts as the box's own
    }
    Holder holder;
    if (const auto mount = kiv::mounts::holder_of(path, kiv::mounts::parse(table))) {
        holder.answers = kiv::mounts::answers_of(*mount);
        holder.mount_point = mount->mount_point;
    }
    return holder;
}

ReadPlace read_place(const std::string& path) {
    if (holder_of_file(path).answers != kiv::mounts::Answers::AtOnce) return ReadPlace::Aside;
    struct stat st {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > kReadAtOnce)
        return ReadPlace::Worker;
    return ReadPlace::MainLoop;
}

}  // namespace kiv::fm
