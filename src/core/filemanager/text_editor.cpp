#include "core/filemanager/text_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/files.h"

namespace kiv::filemanager {

LineReader::LineReader(std::string_view text)
    : base_(text.data()), end_(text.data() + text.size()), at_(base_), newline_(find(base_, '\n')),
      return_(find(base_, '\r')) {}

const char* LineReader::find(const char* from, char c) const {
    if (from >= end_) return end_;
    const void* hit = std::memchr(from, c, static_cast<size_t>(end_ - from));  // much faster than a byte loop
    return hit ? static_cast<const char*>(hit) : end_;
}

bool LineReader::next(LineSpan& line) {
    if (at_ >= end_) return false;
    if (newline_ < at_) newline_ = find(at_, '\n');
    if (return_ < at_) return_ = find(at_, '\r');
    const char* stop = return_ < newline_ ? return_ : newline_;
    line = {static_cast<size_t>(at_ - base_), static_cast<size_t>(stop - at_), stop != end_};
    if (stop == end_) {
        at_ = end_;
        return true;
    }
    at_ = stop + 1;
    if (*stop == '\r' && at_ < end_ && *at_ == '\n') ++at_;
    return true;
}

std::vector<LineSpan> split_lines(std::string_view text) {
    std::vector<LineSpan> lines;
    LineReader reader(text);
    for (LineSpan line{}; reader.next(line);) lines.push_back(line);
    return lines;
}

std::string row_of(std::string_view text, const LineSpan& line) {
    std::string row(text.substr(line.start, line.length));
    if (line.ended) row += '\n';
    return row;
}

std::string edit_text(std::string_view row) {
    std::string out(row);
    if (!row.empty() && row.back() == '\n') std::erase(out, '\n');
    return out;
}

size_t insert_position(long index, size_t count) {
    if (index < 0) return 0;
    return static_cast<size_t>(index) > count ? count : static_cast<size_t>(index);
}

bool names_a_row(long index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

namespace {

bool all_zero(const char* bytes, size_t length) {
    return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// pread(2) of up to `length` bytes at `at`, fewer only at the end of the file.
size_t read_at(int fd, char* into, size_t length, off_t at, const std::string& path) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kiv::files::fail(path);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void write_at(int fd, const char* bytes, size_t length, off_t at, const std::string& path) {
    for (size_t done = 0; done < length;) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kiv::files::fail(path);
        done += static_cast<size_t>(n);
    }
}

// The stretches of a file that hold data, as the file system tells them; the whole file where
// it cannot (every stretch then counts as data).
std::vector<std::pair<off_t, off_t>> data_of(int fd, off_t size) {
    std::vector<std::pair<off_t, off_t>> data;
    for (off_t at = 0; at < size;) {
        const off_t start = ::lseek(fd, at, SEEK_DATA);
        if (start < 0) {
            if (errno == ENXIO) break;  // a hole to the end
            return {{0, size}};
        }
        off_t end = ::lseek(fd, start, SEEK_HOLE);
        if (end < 0) return {{0, size}};
        if (end > size) end = size;
        data.emplace_back(start, end);
        at = end;
    }
    return data;
}

struct Range {
    off_t start;
    off_t end;
};

// Writes `content` over the file in place, block by block: a block whose bytes stay is not
// written, so a sparse file keeps its holes where its zeros stay. Blocks that take new room
// (over a hole or past the end) are reserved first, and given back when that fails: a full
// disk leaves the file and the free space as they were. Where the file system reserves nothing,
// the free space must cover them, or nothing is written.
void write_in_place(const std::string& path, std::string_view content) {
    Fd f{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    if (f.fd < 0) kiv::files::fail(path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) kiv::files::fail(path);
    const off_t old_size = st.st_size;
    const auto new_size = static_cast<off_t>(content.size());
    const size_t block = st.st_blksize >= 512 && st.st_blksize <= (1 << 20) ? static_cast<size_t>(st.st_blksize) : 4096;
    // holes somewhere, though the file system may not say where: a block of zeros may be one
    const bool sparse = static_cast<unsigned long long>(st.st_blocks) * 512 < static_cast<unsigned long long>(old_size);
    const auto data = data_of(f.fd, old_size);

    std::vector<Range> writes, room;
    auto add = [](std::vector<Range>& ranges, off_t start, off_t end) {
        if (!ranges.empty() && ranges.back().end == start)
            ranges.back().end = end;
        else
            ranges.push_back({start, end});
    };
    std::vector<char> old(block);
    size_t in_data = 0;
    for (off_t at = 0; at < new_size; at += static_cast<off_t>(block)) {
        const size_t length = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(block), new_size - at));
        const char* bytes = content.data() + at;
        const size_t got = at < old_size ? read_at(f.fd, old.data(), length, at, path) : 0;
        // past the old end a file reads zeros once it is made longer
        if (std::memcmp(old.data(), bytes, got) == 0 && all_zero(bytes + got, length - got)) continue;
        add(writes, at, at + static_cast<off_t>(length));
        while (in_data < data.size() && data[in_data].second <= at) ++in_data;
        const bool hole = in_data == data.size() || data[in_data].first >= at + static_cast<off_t>(length);
        if (at + static_cast<off_t>(length) > old_size || hole || (sparse && all_zero(old.data(), got)))
            add(room, at, at + static_cast<off_t>(length));
    }

    off_t needed = 0;
    for (const Range& r : room) needed += r.end - r.start;
    size_t reserved = 0;
    auto give_back = [&] {
        // zeros read as zeros with or without their blocks; what lay past the end goes with a
        // cut (a file system may keep it through a cut to the same size)
        bool past_end = false;
        for (size_t i = 0; i < reserved; ++i) {
            ::fallocate(f.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, room[i].start, room[i].end - room[i].start);
            past_end = past_end || room[i].end > old_size;
        }
        if (past_end && (::ftruncate(f.fd, old_size + 1) != 0 || ::ftruncate(f.fd, old_size) != 0)) {
            // the size is the old one all the same: the failure that brought us here is told
        }
    };
    for (; reserved < room.size(); ++reserved) {
        const Range& r = room[reserved];
        if (::fallocate(f.fd, FALLOC_FL_KEEP_SIZE, r.start, r.end - r.start) == 0) continue;
        const int error = errno;
        if (reserved == 0 && (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)) {
            struct statvfs fs {};
            if (::fstatvfs(f.fd, &fs) != 0) kiv::files::fail(path);
            // a little more for the blocks that index the new ones; no blocks at all: no bound (ramfs)
            const auto left = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
            const auto want = static_cast<unsigned long long>(needed);
            if (fs.f_blocks > 0 && want > 0 && want + want / 128 + 16 * block > left) throw kiv::files::FsError(ENOSPC, path);
            break;
        }
        give_back();
        throw kiv::files::FsError(error, path);
    }
    for (const Range& r : writes) write_at(f.fd, content.data() + r.start, static_cast<size_t>(r.end - r.start), r.start, path);
    if (new_size != old_size && ::ftruncate(f.fd, new_size) != 0) kiv::files::fail(path);
    if (::fsync(f.fd) != 0) kiv::files::fail(path);
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) kiv::files::fail(path);
}

// A new file beside `near`, "." + its name + ".XXXXXX" (a short name where that is too long).
std::pair<int, std::string> temporary_beside(const std::string& near) {
    const std::string dir = kiv::files::folder_of(near);
    const std::string in_dir = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    const size_t slash = near.rfind('/');
    std::string tmp = in_dir + "." + (slash == std::string::npos ? near : near.substr(slash + 1)) + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0 && errno == ENAMETOOLONG) {
        tmp = in_dir + ".kiv-save.XXXXXX";
        fd = ::mkstemp(tmp.data());
    }
    if (fd < 0) kiv::files::fail(tmp);
    return {fd, tmp};
}

}  // namespace

void write_text_file(const std::string& path, std::string_view content, unsigned new_mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        write_in_place(path, content);
        return;
    }
    kiv::files::replace_file(path, content, new_mode);
}

Backup::Backup(const std::string& path) : name_(path + ".bak") {
    Fd from{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (from.fd < 0) kiv::files::fail(path);
    struct stat st {};
    if (::fstat(from.fd, &st) != 0) kiv::files::fail(path);
    auto [fd, tmp] = temporary_beside(kiv::files::resolve_links(name_));
    Fd to{fd};
    temporary_ = tmp;
    try {
        copy(from.fd, to.fd, path, st.st_mode & 07777);
        const int closing = to.fd;
        to.fd = -1;
        if (::close(closing) != 0) kiv::files::fail(temporary_);
    } catch (...) {
        ::unlink(temporary_.c_str());  // a constructor that throws has no destructor run
        throw;
    }
}

void Backup::copy(int from, int to, const std::string& path, unsigned mode) {
    // a block of zeros is skipped, so the copy of a sparse file takes no more room than it
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
        const size_t got = read_at(from, buffer.data(), buffer.size(), at, path);
        for (size_t done = 0; done < got; done += 4096) {
            const size_t length = std::min<size_t>(4096, got - done);
            if (!all_zero(buffer.data() + done, length))
                write_at(to, buffer.data() + done, length, at + static_cast<off_t>(done), temporary_);
        }
        at += static_cast<off_t>(got);
        if (got < buffer.size()) break;
    }
    if (::ftruncate(to, at) != 0 || ::fchmod(to, mode) != 0 || ::fsync(to) != 0) kiv::files::fail(temporary_);
}

Backup::~Backup() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void Backup::keep() {
    const std::string target = kiv::files::resolve_links(name_);
    if (::rename(temporary_.c_str(), target.c_str()) != 0) kiv::files::fail(target);
    temporary_.clear();
}

void write_backup(const std::string& path) { Backup(path).keep(); }

}  // namespace kiv::filemanager
