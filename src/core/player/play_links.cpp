#include "core/player/play_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/filemanager/opening.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/text.h"

namespace kiv::play_links {
namespace {

constexpr const char* kBase = "/tmp/kiv-play";  // as the box names it, also in the words

std::string base() { return paths::box(kBase); }

std::string decimal(unsigned long long n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + n % 10));
        n /= 10;
    } while (n);
    return digits;
}

std::string hex64(uint64_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, n >>= 4) out[size_t(i)] = kDigits[n & 15];
    return out;
}

// FNV-1a: a name that stays with the file, short and of plain letters.
uint64_t fingerprint(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool plain_extension(std::string_view ext) {
    if (ext.empty() || ext.size() > 16) return false;
    for (unsigned char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A process that still runs; a number beyond any process's is none.
bool runs(std::string_view pid_text) {
    if (pid_text.size() > 9) return false;
    long pid = 0;
    for (char c : pid_text) pid = pid * 10 + (c - '0');
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

std::string own_name() { return decimal(static_cast<unsigned long long>(::getpid())); }

std::string octal(unsigned n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + n % 8));
        n /= 8;
    } while (n);
    return std::string(4 - std::min<size_t>(4, digits.size()), '0') + digits;
}

[[noreturn]] void unavailable(const std::string& what, const std::string& why) {
    throw Unavailable(what + " " + why);
}

// `name` in the folder `at` (AT_FDCWD: a full path), opened as a folder of this user's with mode
// 0700, judged on what was opened. With `make` it is made first when it is not there (and its
// mode set, whatever the umask); else none is -1 when it is not there. `shown` names it in words.
files::Fd open_ours(int at, const std::string& name, const std::string& shown, bool make) {
    bool made = false;
    if (make) {
        if (::mkdirat(at, name.c_str(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            unavailable(shown, std::string("cannot be made: ") + std::strerror(errno));
    }
    files::Fd fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
        const int err = errno;
        if (err == ENOENT && !make) return fd;
        struct stat st {};
        // O_NOFOLLOW refuses a link as ELOOP, or with O_DIRECTORY as ENOTDIR: the words tell which
        const bool link = err == ELOOP || (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
        if (link) unavailable(shown, "is a link, not a folder of its own");
        if (err == ENOTDIR) unavailable(shown, "is not a folder");
        unavailable(shown, std::string("cannot be opened: ") + std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) unavailable(shown, std::string("cannot be read: ") + std::strerror(errno));
    if (st.st_uid != ::geteuid()) unavailable(shown, "belongs to another user");
    if (made && (st.st_mode & 07777) != 0700 && ::fchmod(fd.fd, 0700) == 0) st.st_mode = S_IFDIR | 0700;
    if ((st.st_mode & 07777) != 0700)
        unavailable(shown, "is open to others (mode " + octal(st.st_mode & 07777) + ", not 0700)");
    return fd;
}

files::Fd open_base(bool make) {
    if (make) {
        // the box always has it; a root of tests may not
        const std::string tmp = paths::box("/tmp");
        if (::mkdir(tmp.c_str(), 01777) != 0 && errno != EEXIST)
            unavailable(kBase, std::string("cannot be made: ") + std::strerror(errno));
    }
    return open_ours(AT_FDCWD, base(), kBase, make);
}

// The names a folder holds, read through its descriptor.
std::vector<std::string> names_in(int dir) {
    std::vector<std::string> names;
    const int copy = ::dup(dir);
    if (copy < 0) return names;
    DIR* d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}

}  // namespace

bool host_takes(std::string_view path) { return text::is_valid_utf8(path); }

std::string folder() { return base() + "/" + own_name(); }

bool is_ours(std::string_view path) {
    const std::string own = folder() + "/";
    if (path.size() <= own.size() || path.substr(0, own.size()) != own) return false;
    const std::string_view leaf = path.substr(own.size());
    return leaf.find('/') == std::string_view::npos && leaf != "." && leaf != "..";
}

void remove_leftovers() {
    try {
        const files::Fd root = open_base(false);
        if (root.fd < 0) return;
        const std::string own = own_name();
        for (const std::string& name : names_in(root.fd)) {
            if (!all_digits(name) || name == own || runs(name)) continue;
            try {
                const files::Fd dir = open_ours(root.fd, name, std::string(kBase) + "/" + name, false);
                if (dir.fd < 0) continue;
                // each link itself, never what it leads to
                for (const std::string& entry : names_in(dir.fd)) ::unlinkat(dir.fd, entry.c_str(), 0);
            } catch (const Unavailable&) {
                continue;  // not a folder of ours: left as it is
            }
            ::unlinkat(root.fd, name.c_str(), AT_REMOVEDIR);
        }
    } catch (const Unavailable&) {
        // not ours: nothing there is cleaned
    }
}

std::string make(std::string_view path) {
    // the kernel reads a name up to its first NUL
    const std::string target(path.substr(0, path.find('\0')));
    const files::Fd root = open_base(true);
    const std::string own = own_name();
    const files::Fd dir = open_ours(root.fd, own, std::string(kBase) + "/" + own, true);
    const std::string ext = filemanager::extension_of(target);
    std::string name = hex64(fingerprint(target));
    if (plain_extension(ext)) name += "." + ext;
    // in place of one of the same name, at once: a player of the same file keeps its way to it
    const std::string fresh = name + ".new";
    ::unlinkat(dir.fd, fresh.c_str(), 0);
    if (::symlinkat(target.c_str(), dir.fd, fresh.c_str()) != 0 ||
        ::renameat(dir.fd, fresh.c_str(), dir.fd, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir.fd, fresh.c_str(), 0);
        unavailable("the link in " + std::string(kBase) + "/" + own, std::string("cannot be made: ") + std::strerror(err));
    }
    return folder() + "/" + name;
}

void remove(std::string_view link) {
    if (!is_ours(link)) return;
    try {
        const files::Fd root = open_base(false);
        if (root.fd < 0) return;
        const std::string own = own_name();
        const files::Fd dir = open_ours(root.fd, own, std::string(kBase) + "/" + own, false);
        if (dir.fd < 0) return;
        ::unlinkat(dir.fd, std::string(link.substr(folder().size() + 1)).c_str(), 0);
        ::unlinkat(root.fd, own.c_str(), AT_REMOVEDIR);  // only when it is empty
    } catch (const Unavailable&) {
        // no longer ours: nothing there is touched
    }
}

}  // namespace kiv::play_links
