/*
 * Gives byte ranges of a file from one of two sources: an open descriptor, or a path that a child
 * process reads with dd. A descriptor is read directly on each call, and nothing is kept. By path,
 * whole stretches of kStretch bytes are copied into memory, and later reads are served from them.
 * A read gives the full range or fails.
 */
#include "core/filemanager/file_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/process.h"

namespace kiv::filemanager {

FileBytes FileBytes::read_here(int fd) {
    FileBytes bytes;
    bytes.fd_ = fd;
    return bytes;
}

FileBytes FileBytes::by_children(std::string path, unsigned long long size) {
    FileBytes bytes;
    bytes.path_ = std::move(path);
    bytes.size_ = size;
    return bytes;
}

// A descriptor's size is asked anew each time, and only a regular file has one; by path it is the
// figure given at the start.
std::optional<unsigned long long> FileBytes::size() const {
    if (fd_ < 0) return size_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return static_cast<unsigned long long>(st.st_size);
}

bool FileBytes::read(unsigned long long at, void* into, size_t n) {
    auto* out = static_cast<unsigned char*>(into);
    if (fd_ >= 0) {
        for (size_t done = 0; done < n;) {
            const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) continue;
            // Zero is the file's end before `n` bytes: a failure, though `into` may be partly
            // filled.
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }
    if (n == 0) return at <= size_;
    // Subtracting after the first test avoids the overflow that `at + n` could have.
    if (at >= size_ || n > size_ - at) return false;
    // With stretches of 100 bytes, 100 bytes at 250 need stretches 2 and 3.
    const unsigned long long first = at / kStretch, last = (at + n - 1) / kStretch;
    // the stretches not copied yet, in one child's read from the first of them to the last
    unsigned long long from = first;
    while (from <= last && copied_.count(from)) ++from;
    unsigned long long to = last;
    while (to > from && copied_.count(to)) --to;
    // Only held stretches at either end are spared; one in the middle is read and counted again.
    if (from <= to) {
        const unsigned long long wanted = std::min(size_, (to + 1) * kStretch) - from * kStretch;
        if (copied_bytes_ + wanted > kMostCopied) return false;
        const auto run = kiv::process::run_program(
            {"dd", "if=" + path_, "bs=" + std::to_string(kStretch), "skip=" + std::to_string(from),
             "count=" + std::to_string(to - from + 1)},
            kiv::process::kNoLimit);
        // A file that no longer matches `size_` can give another length, and nothing of it is
        // kept.
        if (!run.ok() || run.out.size() != wanted) return false;
        copied_bytes_ += wanted;
        for (unsigned long long i = from; i <= to; ++i) {
            const size_t start = static_cast<size_t>((i - from) * kStretch);
            copied_[i] = run.out.substr(start, static_cast<size_t>(std::min<unsigned long long>(kStretch, wanted - start)));
        }
    }
    for (unsigned long long i = first; i <= last; ++i) {
        const auto found = copied_.find(i);
        if (found == copied_.end()) return false;
        // In that example stretch 2 gives bytes 250 to 299, stretch 3 gives 300 to 349.
        const unsigned long long begin = std::max(at, i * kStretch), end = std::min(at + n, i * kStretch + found->second.size());
        if (end <= begin) return false;
        std::memcpy(out + (begin - at), found->second.data() + (begin - i * kStretch), static_cast<size_t>(end - begin));
    }
    return true;
}

}  // namespace kiv::filemanager
