/*
 * Puts planned faults and byte counts between the loader and three C library calls. One
 * process-wide state holds the watched file's identity, the plan and the counters; a Watch fills
 * it and switches it off again, so only one can be in use at a time. Each wrapper first compares
 * its source descriptor with that state, then applies the plan through admit, forwards the call
 * and adds up the bytes that really moved.
 */
#include "io_faults.h"

#include <dlfcn.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace io_faults {
namespace {

// Only `active` is atomic. The counters are plain numbers, so the watched file must be read by one
// thread at a time.
struct State {
    std::atomic<bool> active{false};
    dev_t dev = 0;
    ino_t ino = 0;
    Plan plan;
    Moved moved;
} state;

// Compares device and inode, so the file is recognised through any descriptor or hard link.
bool watched(int fd) {
    struct stat st;
    return state.active && ::fstat(fd, &st) == 0 && st.st_dev == state.dev && st.st_ino == state.ino;
}

// For a call about to read `*count` bytes of the watched file at its offset: false with errno
// set when it must fail; otherwise the count is cut so that no call runs past a planned fault,
// and `*at_end` tells that the file must look ended.
bool admit(int fd, size_t* count, bool* at_end) {
    const Plan& p = state.plan;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    *at_end = p.end_from >= 0 && at >= p.end_from;
    // Tested before the caller looks at *at_end, so an error wins where both faults apply.
    if (p.fail_from >= 0 && at >= p.fail_from) {
        errno = EIO;
        return false;
    }
    // With end_from = 150000, a call for 65536 bytes at offset 131072 is cut to 18928; the next
    // call then starts exactly at the fault. An unset limit of -1 is below any offset and cuts
    // nothing.
    for (off_t limit : {p.fail_from, p.end_from})
        if (limit > at) *count = std::min<size_t>(*count, static_cast<size_t>(limit - at));
    return true;
}

template <class F>
F real(const char* name) {
    // RTLD_NEXT skips this program's own definition; calling the function by its plain name would
    // lead back into the wrapper.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

Watch::Watch(const std::string& path, const Plan& plan) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    state.dev = st.st_dev;
    state.ino = st.st_ino;
    state.plan = plan;
    state.moved = {};
    // Comes last, when identity, plan and counters are in place.
    state.active = true;
}

Watch::~Watch() { state.active = false; }

Moved Watch::moved() const { return state.moved; }

}  // namespace io_faults

using io_faults::state;

extern "C" ssize_t read(int fd, void* buf, size_t count) {
    static auto next = io_faults::real<ssize_t (*)(int, void*, size_t)>("read");
    if (!io_faults::watched(fd)) return next(fd, buf, count);
    bool at_end;
    if (!io_faults::admit(fd, &count, &at_end)) return -1;
    if (at_end) return 0;
    ssize_t n = next(fd, buf, count);
    if (n > 0) state.moved.read += n;
    return n;
}

extern "C" ssize_t sendfile(int out, int in, off_t* offset, size_t count) noexcept {
#ifdef __USE_FILE_OFFSET64
    // With 64-bit file offsets the C library's header maps sendfile to the symbol sendfile64, so
    // the lookup must ask for that name.
    static auto next = io_faults::real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile64");
#else
    static auto next = io_faults::real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
#endif
    if (!io_faults::watched(in)) return next(out, in, offset, count);
    // Refused before any byte moves, so the file offset stays put and a fallback can carry on from
    // there.
    if (state.plan.no_sendfile) {
        errno = EINVAL;
        return -1;
    }
    bool at_end;
    if (!io_faults::admit(in, &count, &at_end)) return -1;
    if (at_end) return 0;
    ssize_t n = next(out, in, offset, count);
    if (n > 0) state.moved.sendfile += n;
    return n;
}

extern "C" ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t count,
                                   unsigned flags) {
    static auto next =
        io_faults::real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    if (!io_faults::watched(in)) return next(in, in_offset, out, out_offset, count, flags);
    if (state.plan.no_copy_file_range) {
        errno = ENOSYS;
        return -1;
    }
    bool at_end;
    if (!io_faults::admit(in, &count, &at_end)) return -1;
    if (at_end) return 0;
    ssize_t n = next(in, in_offset, out, out_offset, count, flags);
    if (n > 0) state.moved.copy_file_range += n;
    return n;
}
