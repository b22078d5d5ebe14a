// A library the tests preload (LD_PRELOAD) into a fresh interpreter that runs the file manager, for
// what this machine's file systems and processes do not do on their own:
//   KIV_SHIM_NO_EXCHANGE=1  a rename that swaps two names (RENAME_EXCHANGE) fails with EINVAL, as
//                           on a file system without it (vfat on the box's kernel);
//   KIV_SHIM_END_AT=N       the Nth rename between two open folders ends the process (SIGTERM)
//                           before it happens, as a GUI restart in the middle of a placement.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> renames{0};

void count(int from_folder) {
    if (from_folder == AT_FDCWD) return;
    static const long end_at = [] {
        const char* value = getenv("KIV_SHIM_END_AT");
        return value ? atol(value) : 0L;
    }();
    if (end_at > 0 && ++renames == end_at) {
        kill(getpid(), SIGTERM);
        for (;;) pause();
    }
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if ((flags & RENAME_EXCHANGE) && getenv("KIV_SHIM_NO_EXCHANGE")) {
        errno = EINVAL;
        return -1;
    }
    count(from_folder);
    return real(from_folder, from, to_folder, to, flags);
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    count(from_folder);
    return real(from_folder, from, to_folder, to);
}
