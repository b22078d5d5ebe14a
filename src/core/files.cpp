/*
 * Reads, opens, replaces and lists files straight through Linux system calls. Failures that throw
 * pass errno into an FsError with the path, whose text is built once in the constructor. The
 * opening functions share one check of the file type, made on the open descriptor and, in
 * open_regular, on the path beforehand too. Replacement goes through a temporary in the target's
 * folder that is filled, synced, closed and only then renamed, and each failure on that way
 * removes it. Paths that may hold a NUL are tested first, since c_str() would end there and name
 * another file.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/paths.h"
#include "core/sysinfo/texts.h"

namespace kiv::files {

FsError::FsError(int err, std::string path) : FsError(err, std::move(path), std::strerror(err)) {}

// The base class is built before the members, so it copies `path` while that still holds its text;
// only then is it moved into path_. text_ is put together from the members, not from the emptied
// parameters.
FsError::FsError(int err, std::string path, std::string reason)
    : std::system_error(err, std::generic_category(), path), path_(std::move(path)), reason_(std::move(reason)) {
    text_ = "[Errno " + std::to_string(err) + "] " + reason_ + ": '" + path_ + "'";
}

namespace {
constexpr std::string_view kNotRegular = "Not a regular file (";
}  // namespace

// The base is built from `kind` before kind_ takes it by move. The reason uses the same prefix and
// closing bracket that refused_kind strips again, so the two must change together.
NotRegular::NotRegular(std::string path, std::string kind)
    : FsError(EINVAL, std::move(path), std::string(kNotRegular) + kind + ")"), kind_(std::move(kind)) {}

std::optional<std::string> refused_kind(std::string_view reason) {
    // The "+ 1" is for the closing bracket: with nothing between the brackets there is no kind to
    // give back.
    if (reason.size() <= kNotRegular.size() + 1 || reason.substr(0, kNotRegular.size()) != kNotRegular ||
        reason.back() != ')')
        return std::nullopt;
    // "Not a regular file (a FIFO)" has 27 characters and the prefix 20, so 27 - 20 - 1 = 6 are
    // taken: "a FIFO".
    return std::string(reason.substr(kNotRegular.size(), reason.size() - kNotRegular.size() - 1));
}

// Reads errno, so it must be called right after the call that failed, before another one can
// change it.
void fail(const std::string& path) { throw FsError(errno, path); }

Fd::~Fd() {
    if (fd >= 0) ::close(fd);
}

// Reads until read gives 0 and does not ask for the size first, so kernel files that report a size
// of 0 come out whole. The Fd closes the descriptor on a throw as well.
std::string read_file(const std::string& path) {
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) fail(path);
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path);
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}

std::string read_file_or_empty(const std::string& path) {
    try {
        return read_file(path);
    } catch (const FsError& e) {
        // Only ENOENT means an empty file; a refused permission or a failed read still reaches the
        // caller, who would otherwise take an unreadable file for an empty one.
        if (e.error_number() == ENOENT) return {};
        throw;
    }
}

namespace {

// stat(2) of a path that may hold a NUL byte (a name from outside), which no file has.
bool stat_of(const std::string& path, struct stat& st) {
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st {};
    return stat_of(path, st);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return stat_of(path, st) && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return stat_of(path, st) && S_ISDIR(st.st_mode);
}

std::string kind_of(unsigned mode) {
    // Only the type bits count. A symbolic link can show up here only with a mode from lstat, as
    // stat follows links.
    switch (mode & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFLNK: return "a symbolic link";
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO";
        case S_IFSOCK: return "a socket";
        case S_IFCHR:
        case S_IFBLK: return "a device";
        default: return "not a regular file";
    }
}

namespace {

// Refuses what is not a regular file, in words the user can act on.
void want_regular(mode_t mode, const std::string& path) {
    if (S_ISREG(mode)) return;
    if (S_ISDIR(mode)) throw FsError(EISDIR, path);
    throw NotRegular(path, kind_of(mode));
}

}  // namespace

// Looks before it opens, because opening a device or a FIFO can already have an effect. The file
// may be exchanged between the two steps, so open_if_regular checks again on the descriptor.
int open_regular(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw FsError(ENOENT, path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail(path);
    want_regular(st.st_mode, path);
    return open_if_regular(path);
}

namespace {

// The file `path` opened with `flags`, kept only when it is a regular file.
int open_as_regular(const std::string& path, int flags) {
    if (path.find('\0') != std::string::npos) throw FsError(ENOENT, path);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) fail(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so it is kept for the exception.
        const int error = errno;
        ::close(fd);
        throw FsError(error, path);
    }
    // The descriptor is a plain int that nothing else closes, so a refusal has to close it before
    // the exception goes on.
    try {
        want_regular(st.st_mode, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

}  // namespace

int open_regular_path(const std::string& path) { return open_as_regular(path, O_PATH | O_CLOEXEC); }

int open_if_regular(const std::string& path) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the process's controlling one. Both matter only until want_regular
    // has refused such a file.
    return open_as_regular(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

Space space_of(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw FsError(EINVAL, path);
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) fail(path);
    // Block counts are in units of f_frsize and are widened before the product. f_bavail leaves
    // out the blocks reserved for root: 1000 of them at 4096 bytes give 4096000 bytes, which
    // free_kb turns into 4000.
    return {static_cast<unsigned long long>(st.f_blocks) * st.f_frsize,
            static_cast<unsigned long long>(st.f_bavail) * st.f_frsize};
}

double free_kb(const std::string& path) { return static_cast<double>(space_of(path).available) / 1024.0; }

std::optional<unsigned long long> fsid_of(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return std::nullopt;
    // Each half goes through unsigned int first; a negative value would otherwise extend its sign
    // into the upper 32 bits and spoil the other half.
    const auto low = static_cast<unsigned int>(fs.f_fsid.__val[0]);
    const auto high = static_cast<unsigned int>(fs.f_fsid.__val[1]);
    return static_cast<unsigned long long>(low) | static_cast<unsigned long long>(high) << 32;
}

Stretch read_stretch(int fd, char* buffer, size_t room, size_t& got, unsigned long long gave,
                     const std::string& path) {
    while (got < room) {
        const ssize_t n = ::read(fd, buffer + got, room - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Counts the earlier stretches too: a file that gave text before and now has none
            // ready has ended, while one that never gave a byte is reported as waiting.
            if (gave + got == 0) throw WouldWait{};
            return Stretch::Ended;
        }
        if (n < 0) fail(path);
        if (n == 0) return Stretch::Ended;
        got += static_cast<size_t>(n);
    }
    return Stretch::Full;
}

bool read_takes_text(int fd) {
    constexpr long kProc = 0x9fa0, kTrace = 0x74726163, kDebug = 0x64626720;  // statfs's f_type
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    const auto real = real_path_of(fd);
    if (!real) return false;
    const std::string_view name = std::string_view(*real).substr(real->rfind('/') + 1);
    const auto type = static_cast<long>(fs.f_type);
    // The name decides only together with the file system's type, so an ordinary file called
    // "kmsg" on a disk is not held for the kernel's.
    if (type == kProc) return name == "kmsg";
    return (type == kTrace || type == kDebug) && (name == "trace_pipe" || name == "trace_pipe_raw");
}

std::optional<std::string> real_path_of(int fd) {
    char real[PATH_MAX];
    const std::string there = "/proc/self/fd/" + std::to_string(fd);
    // readlink writes no closing NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink(there.c_str(), real, sizeof real - 1);
    if (n <= 0) return std::nullopt;
    return std::string(real, static_cast<size_t>(n));
}

std::string read_box_file(const std::string& box_path) {
    try {
        return read_file(paths::box(box_path));
    } catch (const FsError& e) {
        // Thrown anew with the same error number, so that the message shows the box path and not
        // the mapped one.
        throw FsError(e.error_number(), box_path);
    }
}

std::optional<std::string> read_box_text(const std::string& box_path) {
    std::string content;
    try {
        content = read_box_file(box_path);
    } catch (const FsError&) {
        return std::nullopt;
    }
    if (!sysinfo::valid_utf8(content)) return std::nullopt;
    return sysinfo::universal_newlines(content);
}

std::string folder_of(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string joined(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    if (folder != "/") out += '/';
    out += name;
    return out;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Follows the last part of the path one link at a time; links in the folders before it are left to
// the kernel. With 40 looks a chain of 39 links still resolves, and a longer one or a loop ends in
// ELOOP.
std::string resolve_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Some links, such as those in /proc, report a size of 0; PATH_MAX then makes the room.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) fail(current);
        target.resize(static_cast<size_t>(n));
        if (target.empty() || target[0] != '/') {
            std::string dir = folder_of(current);
            // "/a/b" pointing to "../c" becomes "/a/../c": the parts are joined, not tidied up.
            target = dir.empty() ? target : (dir == "/" ? "/" + target : dir + "/" + target);
        }
        current = target;
    }
    throw FsError(ELOOP, path);
}

int rename_new(int from, const std::string& name, int to, const std::string& target) {
    if (::renameat2(from, name.c_str(), to, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only EINVAL leads to the look by hand; other errors, EEXIST among them, go back as they are.
    if (errno != EINVAL) return -1;
    struct stat st {};
    // Links are not followed, so a link that leads nowhere also counts as an entry in the way.
    if (::fstatat(to, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from, name.c_str(), to, target.c_str());
}

std::optional<std::string_view> file_of_temporary(std::string_view name) {
    // Nine is the shortest such name: dot, one character, dot, six letters. ".a.AbC123" has its
    // second dot at 9 - 7 = 2 and gives "a".
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return std::nullopt;
    for (char c : name.substr(name.size() - 6))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    return name.substr(1, name.size() - 8);
}

namespace {

// `keep`: the file there keeps its mode, owner and group (a link followed to it).
void replace_at(const std::string& target, std::string_view content, unsigned new_mode, const TemporaryMade& made,
                bool keep) {
    const std::string dir = folder_of(target);
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary must lie in the target's own folder, since rename cannot move a file to
    // another file system.
    const std::string in_dir = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    std::string tmp = in_dir + "." + base + ".XXXXXX";

    struct stat st {};
    const bool had_original = keep && ::stat(target.c_str(), &st) == 0;

    int fd = ::mkstemp(tmp.data());
    if (fd < 0 && errno == ENAMETOOLONG) {
        // a name near the file system's limit leaves no room for the suffix: a short one serves
        tmp = in_dir + ".kiv-save.XXXXXX";
        fd = ::mkstemp(tmp.data());
    }
    if (fd < 0) fail(tmp);
    // Needs errno from the call that just failed. It always throws, so no step after it runs with
    // a failed result.
    auto abandon = [&](const std::string& what) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw FsError(e, what);
    };
    if (made) {
        try {
            made(tmp, fd);
        } catch (...) {
            ::close(fd);
            ::unlink(tmp.c_str());
            throw;
        }
    }
    for (size_t done = 0; done < content.size();) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(tmp);
        }
        done += static_cast<size_t>(n);
    }
    if (::fchmod(fd, had_original ? (st.st_mode & 07777) : new_mode) != 0) abandon(tmp);
    // Only root may give a file away; anyone else keeps what the file system allows.
    if (had_original && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        abandon(tmp);
    // Synced before the rename, so that a crash cannot leave the new name on data that never
    // reached the disk.
    if (::fsync(fd) != 0) abandon(tmp);
    // close can report a late write error. It is not left to `abandon`, which would close the
    // descriptor a second time.
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw FsError(e, tmp);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw FsError(e, target);
    }
}

}  // namespace

void replace_file(const std::string& path, std::string_view content, unsigned new_mode, const TemporaryMade& made) {
    // The links are resolved first, so the rename lands on the file they lead to and the link
    // itself stays.
    replace_at(resolve_links(path), content, new_mode, made, true);
}

void replace_name(const std::string& path, std::string_view content, unsigned mode) {
    replace_at(path, content, mode, {}, false);
}

void make_folders(const std::string& folder) {
    std::string running;
    size_t start = folder.empty() || folder[0] != '/' ? 0 : 1;
    while (start <= folder.size()) {
        size_t slash = folder.find('/', start);
        std::string piece = folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // "/a/b" runs through "/a" and "/a/b", while "a/b" starts with "a" without a slash. An
        // empty piece from a doubled slash only adds a slash and makes no folder.
        running += (running.empty() && (folder.empty() || folder[0] != '/')) ? piece : "/" + piece;
        struct stat st {};
        if (!piece.empty() && ::stat(running.c_str(), &st) != 0 && ::mkdir(running.c_str(), 0777) != 0 &&
            errno != EEXIST)
            fail(running);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

// The listing offset belongs to the descriptor, so two listings must not run on it at once. `each`
// is called while reading goes on, so false may come after some entries were already given.
bool list_folder(int folder, const std::function<void(std::string_view name, unsigned char type)>& each) {
    if (::lseek(folder, 0, SEEK_SET) != 0) return false;
    // the kernel's record of an entry (getdents64)
    struct Record {
        unsigned long long inode;
        long long next;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    alignas(Record) char buffer[32 << 10];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (long at = 0; at < got;) {
            const auto* r = reinterpret_cast<const Record*>(buffer + at);
            // Records differ in length, and the kernel's own length leads to the next one;
            // sizeof(Record) would not. `name` points into the buffer and holds only during the
            // call.
            at += r->length;
            const std::string_view name(r->name);
            if (name != "." && name != "..") each(name, r->type);
        }
    }
}

}  // namespace kiv::files
