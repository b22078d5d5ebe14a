// Reading a file for the text viewer: straight into the bytes the screen keeps, on the main loop
// for a small file, on a worker for a larger one, and by a thread of its own for a file that the
// kernel or another program answers for (its read may wait for ever).
#include "text_reading.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/filemanager/properties.h"
#include "core/files.h"
#include "core/mounts.h"

namespace kiv::fm {

// Fresh memory that is written next. Its first touch is what such a read costs most (a fault a
// page; several µs each in a virtual machine, where Python's reader, reusing memory the process
// already holds, pays none): the whole 2 MiB stretches in it are asked for as huge pages, where
// the kernel gives them, then the rest faulted in where the kernel can (5.14 on), a stretch at a
// time: the process's map stays locked for the time of one (the main loop's own allocations that
// map memory wait for it). Elsewhere the writes fault it in as before.
void prefault(void* start, size_t length) {
#ifdef __linux__
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, older headers lack it
    constexpr uintptr_t kHuge = 2 * 1024 * 1024;
    const auto first = reinterpret_cast<uintptr_t>(start), last = first + length;
    const uintptr_t huge_from = (first + kHuge - 1) & ~(kHuge - 1), huge_to = last & ~(kHuge - 1);
    if (huge_to > huge_from) ::madvise(reinterpret_cast<void*>(huge_from), huge_to - huge_from, MADV_HUGEPAGE);
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (first + page - 1) & ~(page - 1), to = last & ~(page - 1);
    for (uintptr_t at = from; at < to; at += kHuge)
        ::madvise(reinterpret_cast<void*>(at), std::min(kHuge, to - at), kPopulateWrite);
#endif
}

namespace {

// How far a read goes past the size the kernel reports: a kernel file reports none (0), a log
// being written less than it holds by the time it is read. No further than the size above which
// the file manager asks before it opens a text: nobody was asked about what the kernel did not
// report.
constexpr unsigned long long kPastReported = kiv::filemanager::kLargeTextFile;

[[noreturn]] void read_failed(const std::string& path, int error) {
    if (error == EAGAIN || error == EWOULDBLOCK) throw WouldWait{};
    throw kiv::files::FsError(error, path);
}

// Opens a file to read (kiv::files::open_regular: a FIFO or a device would block the box): the
// descriptor and the size the kernel reports for it.
kiv::files::Fd open_to_read(const std::string& path, unsigned long long& reported) {
    kiv::files::Fd file{kiv::files::open_regular(path)};
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) kiv::files::fail(path);
    reported = static_cast<unsigned long long>(st.st_size);
    return file;
}

// A file of a disk or the memory of the box, read to its end whatever size was reported, straight
// into the bytes object that the screen keeps for a save. On the main loop no more than a small
// file (MoreThanAtOnce), on a worker no more than kPastReported past the reported size (TooLarge).
py::bytes read_bytes(const std::string& path, ReadPlace place, unsigned long long& size_seen) {
    std::optional<kiv::files::Fd> file;
    std::exception_ptr refused;
    {
        host::Unlocked unlocked;
        try {
            file.emplace(open_to_read(path, size_seen));
        } catch (...) {
            refused = std::current_exception();
        }
    }
    if (refused) std::rethrow_exception(refused);
    const unsigned long long bound = place == ReadPlace::MainLoop ? kReadAtOnce : size_seen + kPastReported;
    if (place == ReadPlace::MainLoop && size_seen > bound) throw MoreThanAtOnce{};
    // more than this build can hold in one piece (a 32-bit box and a file of 2 GiB or more)
    if (size_seen > static_cast<unsigned long long>(PY_SSIZE_T_MAX)) throw std::bad_alloc();
    auto capacity = static_cast<Py_ssize_t>(size_seen);
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, capacity);
    if (!raw) throw py::error_already_set();
    py::bytes data = py::reinterpret_steal<py::bytes>(raw);
    Py_ssize_t got = 0;
    for (;;) {
        int error = 0;
        bool ended = false;
        char more[16384];
        ssize_t past = 0;  // bytes found past a full buffer
        {
            host::Unlocked unlocked;
            char* buffer = PyBytes_AS_STRING(data.ptr());
            if (got == 0) prefault(buffer, static_cast<size_t>(capacity));
            while (got < capacity && !ended && !error) {
                const ssize_t n = ::read(file->fd, buffer + got, static_cast<size_t>(capacity - got));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) error = errno;
                if (n == 0) ended = true;
                if (n > 0) got += n;
            }
            // a full buffer: one more look for what the reported size left out
            while (!ended && !error) {
                past = ::read(file->fd, more, sizeof more);
                if (past < 0 && errno == EINTR) continue;
                if (past < 0) error = errno;
                if (past == 0) ended = true;
                break;
            }
        }
        if (error != 0) read_failed(path, error);
        if (ended) break;
        if (static_cast<unsigned long long>(got + past) > bound) {
            if (place == ReadPlace::MainLoop) throw MoreThanAtOnce{};
            throw TooLarge{bound};
        }
        // room for the rest, as a text that goes on is likely to: doubled, up to the bound
        const auto grown = static_cast<Py_ssize_t>(
            std::min<unsigned long long>(bound, std::max<unsigned long long>(2 * got, got + 65536)));
        PyObject* resized = data.release().ptr();
        if (_PyBytes_Resize(&resized, grown) != 0) throw py::error_already_set();
        data = py::reinterpret_steal<py::bytes>(resized);
        std::memcpy(PyBytes_AS_STRING(data.ptr()) + got, more, static_cast<size_t>(past));
        got += past;
        capacity = grown;
    }
    if (got < capacity) {  // it held less than reported (sysfs reports a page), or shrank meanwhile
        PyObject* resized = data.release().ptr();
        if (_PyBytes_Resize(&resized, got) != 0) throw py::error_already_set();
        data = py::reinterpret_steal<py::bytes>(resized);
    }
    return data;
}

// A read by a thread of its own, for a file that the kernel or another program answers for: its
// read may wait for ever (a server gone, a driver waiting for its device) or never end. The worker
// waits for it only while the screen is open; left to itself, the reader ends when its read does,
// holding nothing of the interpreter.
struct Aside {
    std::shared_ptr<Leaving> leaving;  // its mutex guards the rest
    bool done = false;
    std::string data;
    unsigned long long reported = 0;
    std::exception_ptr failure;
};

void read_aside(const std::shared_ptr<Aside>& aside, const std::string& path) {
    std::string data;
    unsigned long long reported = 0;
    std::exception_ptr failure;
    auto left = [&aside] {
        std::lock_guard<std::mutex> lock(aside->leaving->mutex);
        return aside->leaving->left;
    };
    try {
        const kiv::files::Fd file = open_to_read(path, reported);
        const unsigned long long bound = reported + kPastReported;
        data.reserve(static_cast<size_t>(std::min<unsigned long long>(reported, bound)));
        std::vector<char> piece(65536);
        while (!left()) {
            const ssize_t n = ::read(file.fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) read_failed(path, errno);
            if (n == 0) break;
            if (data.size() + static_cast<size_t>(n) > bound) throw TooLarge{bound};
            data.append(piece.data(), static_cast<size_t>(n));
        }
    } catch (...) {
        failure = std::current_exception();
        std::string().swap(data);
    }
    {
        std::lock_guard<std::mutex> lock(aside->leaving->mutex);
        aside->data.swap(data);
        aside->reported = reported;
        aside->failure = failure;
        aside->done = true;
    }
    aside->leaving->changed.notify_all();
}

// The bytes of a file read aside; Abandoned once the screen has closed before they came.
py::bytes bytes_read_aside(const std::string& path, const std::shared_ptr<Leaving>& leaving,
                           unsigned long long& size_seen) {
    auto aside = std::make_shared<Aside>();
    aside->leaving = leaving ? leaving : std::make_shared<Leaving>();
    std::string data;
    {
        host::Unlocked unlocked;
        std::thread([aside, path] { read_aside(aside, path); }).detach();
        std::unique_lock<std::mutex> lock(aside->leaving->mutex);
        aside->leaving->changed.wait(lock, [&] { return aside->done || aside->leaving->left; });
        if (!aside->done) throw Abandoned{};
        size_seen = aside->reported;
        if (aside->failure) std::rethrow_exception(aside->failure);
        data.swap(aside->data);
    }
    PyObject* raw = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(data.size()));
    if (!raw) throw py::error_already_set();
    {
        // the bytes object is nobody else's yet
        host::Unlocked unlocked;
        std::memcpy(PyBytes_AS_STRING(raw), data.data(), data.size());
        std::string().swap(data);
    }
    return py::reinterpret_steal<py::bytes>(raw);
}

}  // namespace

py::bytes read_text_bytes(const std::string& path, ReadPlace place, const std::shared_ptr<Leaving>& leaving,
                          unsigned long long& size_seen) {
    return place == ReadPlace::Aside ? bytes_read_aside(path, leaving, size_seen) : read_bytes(path, place, size_seen);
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

void ReadUnderWay::wait_for_none() {
    {
        std::lock_guard<std::mutex> lock(reads().mutex);
        if (reads().under_way == 0) return;
    }
    host::Unlocked unlocked;
    std::unique_lock<std::mutex> lock(reads().mutex);
    reads().none.wait(lock, [] { return reads().under_way == 0; });
}

std::function<bool()> lock_turns() {
    const auto turn = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(py::module_::import("sys").attr("getswitchinterval")().cast<double>()));
    // the first pause ends a turn: the thread that started the worker goes on first
    auto start = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() - turn);
    return [turn, start] {
        if (std::chrono::steady_clock::now() - *start < turn) return false;
        {
            host::Unlocked unlocked;
            std::this_thread::sleep_for(turn / 5);
        }
        *start = std::chrono::steady_clock::now();
        return true;
    };
}

ReadPlace read_place(const std::string& path) {
    // the kernel's own table, not a box path: the file is one of this machine's
    std::string table;
    try {
        table = kiv::files::read_file("/proc/self/mounts");
    } catch (const kiv::files::FsError&) {
        // no table (no /proc): every file counts as the box's own
    }
    const auto holder = kiv::mounts::holder_of(path, kiv::mounts::parse(table));
    if (holder && kiv::mounts::answers_of(*holder) != kiv::mounts::Answers::AtOnce) return ReadPlace::Aside;
    struct stat st {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > kReadAtOnce)
        return ReadPlace::Worker;
    return ReadPlace::MainLoop;
}

}  // namespace kiv::fm
