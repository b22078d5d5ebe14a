#include "core/filemanager/extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/files.h"
#include "core/panel/removal.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A folder's entry with its kind (S_IFREG, S_IFDIR, S_IFLNK ...): the listing's own where the
// file system gives it, which spares a stat of every file.
struct Entry {
    std::string name;
    mode_t kind;
};

mode_t kind_of(unsigned char type) {
    switch (type) {
        case DT_REG: return S_IFREG;
        case DT_DIR: return S_IFDIR;
        case DT_LNK: return S_IFLNK;
        case DT_FIFO: return S_IFIFO;
        case DT_CHR: return S_IFCHR;
        case DT_BLK: return S_IFBLK;
        case DT_SOCK: return S_IFSOCK;
        default: return 0;
    }
}

// Nothing when the folder cannot be listed.
std::optional<std::vector<Entry>> entries_of(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return std::nullopt;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::vector<Entry> entries;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        Entry entry{std::string(name), kind_of(e->d_type)};
        struct stat st {};
        if (entry.kind == 0 && ::fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) entry.kind = st.st_mode & S_IFMT;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

std::optional<std::string> link_text(int folder, const std::string& name) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    text.resize(static_cast<size_t>(n));
    return text;
}

// Where a path leads once every link on the way is followed, as the kernel would follow them;
// from a part that is not there on, the rest is taken as written. Nothing for a loop.
std::optional<std::string> followed(const std::string& path) {
    std::deque<std::string> todo;
    for (std::string& part : kiv::text::split(path, '/')) todo.push_back(std::move(part));
    std::vector<std::string> done;
    auto here = [&] {
        std::string out;
        for (const std::string& part : done) out += "/" + part;
        return out.empty() ? std::string("/") : out;
    };
    for (int hops = 0; !todo.empty();) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!done.empty()) done.pop_back();
            continue;
        }
        const std::string candidate = joined(here(), part);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            done.push_back(std::move(part));
            continue;
        }
        if (++hops > 40) return std::nullopt;
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(candidate.c_str(), text.data(), text.size());
        if (n < 0) {
            done.push_back(std::move(part));
            continue;
        }
        text.resize(static_cast<size_t>(n));
        if (!text.empty() && text.front() == '/') done.clear();
        auto parts = kiv::text::split(text, '/');
        todo.insert(todo.begin(), parts.begin(), parts.end());
    }
    return here();
}

bool inside(const std::string& path, const std::string& folder) {
    return folder == "/" || path == folder || kiv::text::starts_with(path, folder + "/");
}

class Mover {
public:
    Mover(Placement& report, const std::string& folder) : report_(report), folder_(folder) {}

    std::vector<std::string> landed_links;  // the archive's links now in the folder

    void merge(int from, int to, const std::string& rel_folder) {
        const auto ours = entries_of(from);
        const auto theirs = entries_of(to);
        if (!ours || !theirs) return failed(rel_folder.empty() ? "." : rel_folder);
        std::unordered_map<std::string, mode_t> there;
        there.reserve(theirs->size());
        for (const Entry& e : *theirs) there.emplace(e.name, e.kind);
        for (const Entry& entry : *ours) {
            const std::string& name = entry.name;
            const std::string rel = joined(rel_folder, name);
            const auto found = there.find(name);
            if (found == there.end()) {
                move(from, to, entry, rel);
                continue;
            }
            const mode_t theirs_kind = found->second;
            if (theirs_kind == S_IFLNK || theirs_kind == 0) {
                // never through, nor over, a link of the folder; the same link is there already
                if (entry.kind != S_IFLNK || link_text(from, name) != link_text(to, name)) report_.taken.push_back(rel);
                continue;
            }
            if ((entry.kind == S_IFDIR) != (theirs_kind == S_IFDIR)) {
                report_.taken.push_back(rel);
                continue;
            }
            if (entry.kind == S_IFDIR) {
                enter(from, to, name, rel);
                continue;
            }
            // A file replaces a file, as the tools overwrite it. In one step where the file system
            // can swap two names: the old one then waits in the unpacking folder, which goes later.
            if (::renameat2(from, name.c_str(), to, name.c_str(), RENAME_EXCHANGE) == 0) {
                if (entry.kind == S_IFLNK) landed_links.push_back(rel);
                continue;
            }
            if (!set_aside(to, name)) {
                failed(rel);
                continue;
            }
            move(from, to, entry, rel);
        }
    }

private:
    void failed(const std::string& rel) { report_.failures.push_back(rel + ": " + std::strerror(errno)); }

    // Into a folder of replaced files that goes later, off the main loop: deleting thousands of
    // files takes seconds, a rename does not. (A rename over the old file would not do either:
    // ext4 then writes the new one out at once, its guard for programs that save by renaming.)
    // Below a mount point the old file is deleted now.
    bool set_aside(int folder, const std::string& name) {
        if (replaced_.fd < 0 && !replaced_failed_) {
            try {
                const std::string path = make_unpacking_folder(folder_);
                replaced_.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                report_.leftovers.push_back(path);
            } catch (const kiv::files::FsError&) {
            }
            replaced_failed_ = replaced_.fd < 0;
        }
        if (replaced_.fd >= 0 &&
            ::renameat(folder, name.c_str(), replaced_.fd, std::to_string(++set_aside_).c_str()) == 0)
            return true;
        return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
    }

    void enter(int from, int to, const std::string& name, const std::string& rel) {
        Fd inner_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner_from.fd < 0) return failed(rel);
        Fd inner_to(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner_to.fd < 0) return failed(rel);
        merge(inner_from.fd, inner_to.fd, rel);
    }

    // The links in an entry that moves as a whole.
    void links_of(int from, const Entry& entry, const std::string& rel, std::vector<std::string>& out) {
        if (entry.kind == S_IFLNK) {
            out.push_back(rel);
            return;
        }
        if (entry.kind != S_IFDIR) return;
        Fd inner(::openat(from, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.fd < 0) return;
        if (const auto children = entries_of(inner.fd))
            for (const Entry& child : *children) links_of(inner.fd, child, joined(rel, child.name), out);
    }

    void move(int from, int to, const Entry& entry, const std::string& rel) {
        std::vector<std::string> links;
        links_of(from, entry, rel, links);
        if (::renameat(from, entry.name.c_str(), to, entry.name.c_str()) == 0) {
            landed_links.insert(landed_links.end(), links.begin(), links.end());
            return;
        }
        struct stat st {};
        if (errno == EXDEV && ::fstatat(from, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return copy(from, to, entry.name, rel, st);
        failed(rel);
    }

    // Owner, mode and times as the tool left them; only root may give an entry away.
    static void keep_attributes(int fd, const struct stat& st) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // not root: the entry stays with whoever unpacked it
        }
        ::fchmod(fd, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(fd, times);
    }

    // A folder of the chosen one that is another file system's mount point: the entry is written
    // there anew, a file under a passing name that then replaces the one it is for.
    void copy(int from, int to, const std::string& name, const std::string& rel, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(to, name.c_str(), 0700) != 0) return failed(rel);
            Fd inner_to(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner_to.fd < 0) return failed(rel);
            Fd inner_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner_from.fd < 0) return failed(rel);
            merge(inner_from.fd, inner_to.fd, rel);
            keep_attributes(inner_to.fd, st);
            return;
        }
        const std::string passing = ".kiv-copy-" + std::to_string(::getpid()) + "-" + std::to_string(++copies_);
        bool made = false;
        if (S_ISREG(st.st_mode)) {
            made = copy_file(from, name, to, passing, st);
        } else if (S_ISLNK(st.st_mode)) {
            const auto text = link_text(from, name);
            made = text && ::symlinkat(text->c_str(), to, passing.c_str()) == 0;
        } else {
            made = ::mknodat(to, passing.c_str(), st.st_mode, st.st_rdev) == 0;
        }
        if (!made) return failed(rel);
        if (!S_ISREG(st.st_mode)) ::fchownat(to, passing.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        if (::renameat(to, passing.c_str(), to, name.c_str()) != 0) {
            failed(rel);
            ::unlinkat(to, passing.c_str(), 0);
            return;
        }
        if (S_ISLNK(st.st_mode)) landed_links.push_back(rel);
    }

    bool copy_file(int from, const std::string& name, int to, const std::string& passing, const struct stat& st) {
        Fd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.fd < 0) return false;
        Fd out(::openat(to, passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) return false;
        std::string buffer(1 << 16, '\0');
        for (;;) {
            const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) break;
            bool written = got > 0;
            for (ssize_t done = 0; written && done < got;) {
                const ssize_t n = ::write(out.fd, buffer.data() + done, static_cast<size_t>(got - done));
                if (n < 0 && errno == EINTR) continue;
                written = n > 0;
                done += n > 0 ? n : 0;
            }
            if (!written) {
                const int error = errno;
                ::unlinkat(to, passing.c_str(), 0);
                errno = error;
                return false;
            }
        }
        keep_attributes(out.fd, st);
        return true;
    }

    unsigned long copies_ = 0;
    unsigned long set_aside_ = 0;
    Fd replaced_{-1};
    bool replaced_failed_ = false;
    Placement& report_;
    const std::string folder_;
};

}  // namespace

std::string make_unpacking_folder(const std::string& folder) {
    std::string path = joined(without_trailing_slashes(folder), std::string(kUnpackingPrefix) + "XXXXXX");
    if (path.find('\0') != std::string::npos) throw kiv::files::FsError(EINVAL, folder);
    if (!::mkdtemp(path.data())) kiv::files::fail(path);
    return path + "/";
}

Placement place_unpacked(const std::string& unpacked, const std::string& folder) {
    Placement report;
    report.leftovers.push_back(unpacked);
    const std::string from_path = without_trailing_slashes(unpacked);
    char real[PATH_MAX];
    Fd from(::open(from_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (from.fd < 0) report.failures.push_back(from_path + ": " + std::strerror(errno));
    Fd to(from.fd < 0 ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (from.fd >= 0 && (to.fd < 0 || !::realpath(folder.c_str(), real)))
        report.failures.push_back(folder + ": " + std::strerror(errno));
    if (from.fd >= 0 && to.fd >= 0 && report.failures.empty()) {
        Mover mover(report, folder);
        mover.merge(from.fd, to.fd, "");
        // Decided for all before any goes: a link may lead outside through another one.
        std::vector<std::string> outside;
        // (7za writes an absolute link as one into the folder it unpacks to: it would lead into
        // the unpacking folder, which goes.)
        const std::string unpacking_folders = joined(real, std::string(kUnpackingPrefix));
        for (const std::string& rel : mover.landed_links) {
            const auto where = followed(joined(real, rel));
            if (where && (!inside(*where, real) || kiv::text::starts_with(*where, unpacking_folders)))
                outside.push_back(rel);
        }
        for (const std::string& rel : outside) {
            struct stat st {};
            const std::string path = joined(real, rel);
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) == 0)
                report.outside_links.push_back(rel);
            else
                report.failures.push_back(rel + ": " + std::strerror(errno));
        }
    }
    return report;
}

std::vector<std::string> discard_unpacked(const std::string& unpacked) {
    const std::string path = without_trailing_slashes(unpacked);
    const std::string folder = kiv::files::folder_of(path);
    const auto report = kiv::panel::remove_folder(folder.empty() ? "." : folder, kiv::text::base_name(path));
    std::vector<std::string> failures = report.failures;
    for (const std::string& mount : report.kept_mounts) failures.push_back(mount + ": a mount point");
    return failures;
}

}  // namespace kiv::filemanager
