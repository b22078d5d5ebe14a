#include "core/filemanager/extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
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
    Mover(Placement& report, const std::set<std::pair<dev_t, ino_t>>& archive_links)
        : report_(report), archive_links_(archive_links) {}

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
            if (theirs_kind == S_IFLNK && entry.kind == S_IFDIR && leads_to_folder(to, name) &&
                !archive_link(to, name)) {
                // The user's own link to a folder (this archive's links are still in the
                // unpacking folder; an earlier one's are on record): its entries land where it
                // leads, as the box's tools put them.
                enter_link(from, to, name, rel);
                continue;
            }
            if (theirs_kind == S_IFLNK || theirs_kind == 0) {
                // never over a link of the folder; the same link is there already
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
            // A file replaces a file, as the tools overwrite it, and never goes before its
            // replacement is whole. In one step where the file system can swap two names: the old
            // one then waits in the unpacking folder, which goes later (off the main loop).
            if (::renameat2(from, name.c_str(), to, name.c_str(), RENAME_EXCHANGE) == 0) {
                if (entry.kind == S_IFLNK) landed_links.push_back(rel);
                continue;
            }
            if (errno == EXDEV) {
                // another file system (a mount point, a user's link): a whole copy replaces it
                struct stat st {};
                if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    failed(rel);
                    continue;
                }
                copy(from, to, name, rel, st);
                continue;
            }
            // a file system that cannot swap: the rename replaces the old file in one step
            if (::renameat(from, name.c_str(), to, name.c_str()) != 0) {
                failed(rel);
                continue;
            }
            if (entry.kind == S_IFLNK) landed_links.push_back(rel);
        }
    }

    // Real paths of the folders that the user's links led the entries into.
    std::vector<std::string> linked_folders;

private:
    void failed(const std::string& rel) {
        report_.failures.push_back(rel + ": " + std::strerror(errno));
        report_.kept.push_back(rel);
    }

    bool archive_link(int folder, const std::string& name) const {
        struct stat st {};
        return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               archive_links_.count({st.st_dev, st.st_ino}) > 0;
    }

    static bool leads_to_folder(int folder, const std::string& name) {
        struct stat st {};
        return ::fstatat(folder, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

    void enter_link(int from, int to, const std::string& name, const std::string& rel) {
        Fd inner_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner_from.fd < 0) return failed(rel);
        Fd inner_to(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (inner_to.fd < 0) return failed(rel);
        char real[PATH_MAX];
        const std::string there = "/proc/self/fd/" + std::to_string(inner_to.fd);
        const ssize_t n = ::readlink(there.c_str(), real, sizeof real - 1);
        if (n > 0) linked_folders.emplace_back(real, static_cast<size_t>(n));
        merge(inner_from.fd, inner_to.fd, rel);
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
        // whole on the disk before it takes the old one's name
        if (::fsync(out.fd) != 0) {
            const int error = errno;
            ::unlinkat(to, passing.c_str(), 0);
            errno = error;
            return false;
        }
        return true;
    }

    unsigned long copies_ = 0;
    Placement& report_;
    const std::set<std::pair<dev_t, ino_t>>& archive_links_;
};

std::mutex held_mutex;
std::set<std::string>& held() {
    static std::set<std::string> folders;
    return folders;
}

bool is_held(const std::string& path) { return held().count(without_trailing_slashes(path)) > 0; }

bool our_unpacking_folder(const std::string& path) {
    struct stat st {};
    return kiv::text::starts_with(kiv::text::base_name(path), kUnpackingPrefix) &&
           ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

std::vector<std::string> read_record(const std::string& record) {
    std::ifstream in(record, std::ios::binary);
    std::vector<std::string> out;
    for (std::string path; std::getline(in, path, '\0');)
        if (!path.empty()) out.push_back(path);
    return out;
}

// A lost record only loses the clean-up at a later start.
void write_record(const std::string& record, const std::vector<std::string>& paths) {
    if (paths.empty()) {
        ::unlink(record.c_str());
        return;
    }
    const std::string passing = record + ".new";
    {
        std::ofstream out(passing, std::ios::binary | std::ios::trunc);
        for (const std::string& path : paths) out << path << '\0';
        if (!out) return;
    }
    ::rename(passing.c_str(), record.c_str());
}

}  // namespace

ExtractionPlan plan_extraction(const std::string& chosen, const std::optional<std::vector<Member>>& members,
                               const std::string& spare) {
    const std::string folder = without_trailing_slashes(chosen);
    char real[PATH_MAX];
    struct stat top {};
    if (!::realpath(folder.c_str(), real) || ::stat(real, &top) != 0) kiv::files::fail(folder);
    ExtractionPlan plan{folder, std::nullopt};
    if (!members) return plan;

    // Where the members of a folder of the archive land: the file system and real folder of the
    // deepest part that is there now (`whole` when every part is).
    struct Landing {
        dev_t dev;
        std::string real;
        bool whole;
    };
    std::unordered_map<std::string, Landing> landings;
    landings.emplace("", Landing{top.st_dev, real, true});
    std::function<Landing(const std::string&)> land = [&](const std::string& rel) -> Landing {
        if (const auto found = landings.find(rel); found != landings.end()) return found->second;
        const size_t slash = rel.rfind('/');
        const Landing parent = land(slash == std::string::npos ? "" : rel.substr(0, slash));
        Landing here = parent;
        here.whole = false;
        if (parent.whole) {
            const std::string path = joined(parent.real, slash == std::string::npos ? rel : rel.substr(slash + 1));
            struct stat st {};
            char resolved[PATH_MAX];
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::realpath(path.c_str(), resolved))
                here = Landing{st.st_dev, resolved, true};
        }
        landings.emplace(rel, here);
        return here;
    };

    struct FileSystem {
        std::string folder;
        long long growth = 0;
        unsigned long long bytes = 0;
        unsigned long long largest_replacing = 0;
        std::optional<unsigned long long> available;
    };
    std::map<dev_t, FileSystem> systems;
    systems[top.st_dev].folder = folder;
    unsigned long long total = 0;
    for (const Member& m : *members) {
        if (m.folder) continue;
        const auto parts = kiv::text::split(m.path, '/');
        bool climbs = false;
        for (const std::string& part : parts) climbs = climbs || part == "..";
        if (climbs || m.path.empty()) continue;  // the tools leave these out
        const size_t slash = m.path.rfind('/');
        const Landing at = land(slash == std::string::npos ? "" : m.path.substr(0, slash));
        unsigned long long old = 0;
        const unsigned long long size = std::min<unsigned long long>(m.size, 1ULL << 62);
        FileSystem& fs = systems[at.dev];
        if (at.whole) {
            struct stat st {};
            const std::string path = joined(at.real, slash == std::string::npos ? m.path : m.path.substr(slash + 1));
            if (::lstat(path.c_str(), &st) == 0) {
                if (!S_ISREG(st.st_mode)) continue;  // a link or a folder keeps its name: left out
                old = static_cast<unsigned long long>(st.st_size);
                fs.largest_replacing = std::max(fs.largest_replacing, size);
            }
        }
        if (fs.folder.empty()) fs.folder = at.real;
        fs.growth += static_cast<long long>(size) - static_cast<long long>(old);
        fs.bytes += size;
        total += size;
    }
    auto available = [&](FileSystem& fs) {
        if (!fs.available) fs.available = kiv::files::space_of(fs.folder).available;
        return *fs.available;
    };
    // Where the tool unpacks holds every member until the placement, and the files they replace
    // until then too; elsewhere a copy under a passing name replaces each old file, so the
    // growth and the largest of those copies must fit.
    auto needed_beside = [&](dev_t unpacking) {
        for (auto& [dev, fs] : systems) {
            if (dev == unpacking) continue;
            const unsigned long long needed =
                (fs.growth > 0 ? static_cast<unsigned long long>(fs.growth) : 0) + fs.largest_replacing;
            if (needed && needed > available(fs))
                return std::optional<RoomShortage>(RoomShortage{fs.folder, needed, *fs.available});
        }
        return std::optional<RoomShortage>();
    };
    std::vector<dev_t> order;
    for (const auto& [dev, fs] : systems) order.push_back(dev);
    // the file system that receives the most bytes first: the fewest copies; the chosen one on a tie
    std::stable_sort(order.begin(), order.end(), [&](dev_t a, dev_t b) {
        if (systems[a].bytes != systems[b].bytes) return systems[a].bytes > systems[b].bytes;
        return a == top.st_dev && b != top.st_dev;
    });
    std::optional<RoomShortage> first;
    auto judge = [&](dev_t dev, FileSystem& fs) {
        std::optional<RoomShortage> shortage;
        if (total > available(fs)) shortage = RoomShortage{fs.folder, total, *fs.available};
        if (!shortage) shortage = needed_beside(dev);
        if (!shortage) plan.unpack_in = fs.folder;
        if (shortage && !first) first = shortage;
        return !shortage;
    };
    for (dev_t dev : order)
        if (judge(dev, systems[dev])) return plan;
    // a spare file system (the box's temporary folder) when no destination can hold it all
    struct stat st {};
    if (!spare.empty() && ::stat(spare.c_str(), &st) == 0 && !systems.count(st.st_dev)) {
        FileSystem fs;
        fs.folder = without_trailing_slashes(spare);
        const auto remembered = first;
        if (judge(st.st_dev, fs)) return plan;
        first = remembered;
    }
    plan.unpack_in = folder;
    plan.shortage = first;
    return plan;
}

void hold_unpacking(const std::string& unpacking) {
    std::lock_guard<std::mutex> lock(held_mutex);
    held().insert(without_trailing_slashes(unpacking));
}

void release_unpacking(const std::string& unpacking) {
    std::lock_guard<std::mutex> lock(held_mutex);
    held().erase(without_trailing_slashes(unpacking));
}

std::vector<std::string> leftover_unpacking_folders(const std::string& chosen) {
    const std::string folder = without_trailing_slashes(chosen);
    std::vector<std::string> out;
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return out;
    const auto entries = entries_of(dir.fd);
    if (!entries) return out;
    std::lock_guard<std::mutex> lock(held_mutex);
    for (const Entry& e : *entries) {
        const std::string path = joined(folder, e.name);
        if (kiv::text::starts_with(e.name, kUnpackingPrefix) && !is_held(path) && our_unpacking_folder(path))
            out.push_back(path);
    }
    return out;
}

void record_unpacking(const std::string& record, const std::string& unpacking, bool exists) {
    std::lock_guard<std::mutex> lock(held_mutex);
    std::vector<std::string> paths = read_record(record);
    const std::string path = without_trailing_slashes(unpacking);
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    if (exists) paths.push_back(path);
    write_record(record, paths);
}

std::vector<std::string> recorded_leftovers(const std::string& record) {
    std::lock_guard<std::mutex> lock(held_mutex);
    std::vector<std::string> kept, out;
    for (const std::string& path : read_record(record)) {
        if (is_held(path))
            kept.push_back(path);
        else if (our_unpacking_folder(path))
            out.push_back(path);
    }
    write_record(record, kept);
    return out;
}

std::string make_unpacking_folder(const std::string& folder) {
    std::string path = joined(without_trailing_slashes(folder), std::string(kUnpackingPrefix) + "XXXXXX");
    if (path.find('\0') != std::string::npos) throw kiv::files::FsError(EINVAL, folder);
    if (!::mkdtemp(path.data())) kiv::files::fail(path);
    return path + "/";
}

namespace {

// The archives' links to folders that placements left: "<dev> <inode> <path>" each, NUL-ended.
struct LinkRecord {
    std::set<std::pair<dev_t, ino_t>> links;
    std::vector<std::string> lines;
    bool changed = false;

    // Only entries whose path is still that link stay.
    void read(const std::string& record) {
        for (const std::string& line : read_record(record)) {
            std::istringstream in(line);
            unsigned long long dev = 0, ino = 0;
            in >> dev >> ino;
            std::string path;
            std::getline(in >> std::ws, path, '\0');
            struct stat st {};
            if (in.fail() && path.empty()) {
                changed = true;
                continue;
            }
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_dev == dev && st.st_ino == ino) {
                links.emplace(st.st_dev, st.st_ino);
                lines.push_back(line);
            } else {
                changed = true;
            }
        }
    }

    void add(const std::string& path) {
        struct stat st {}, target {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || ::stat(path.c_str(), &target) != 0 ||
            !S_ISDIR(target.st_mode) || !links.emplace(st.st_dev, st.st_ino).second)
            return;
        lines.push_back(std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + path);
        changed = true;
    }
};

}  // namespace

Placement place_unpacked(const std::string& unpacked, const std::string& folder, const std::string& links_record) {
    // placements one at a time where they keep a record
    static std::mutex record_mutex;
    std::unique_lock<std::mutex> lock(record_mutex, std::defer_lock);
    LinkRecord record;
    if (!links_record.empty()) {
        lock.lock();
        record.read(links_record);
    }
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
        Mover mover(report, record.links);
        mover.merge(from.fd, to.fd, "");
        // Decided for all before any goes: a link may lead outside through another one.
        std::vector<std::string> outside;
        // (7za writes an absolute link as one into the folder it unpacks to: it would lead into
        // the unpacking folder, which goes.)
        const std::string unpacking_folders = joined(real, std::string(kUnpackingPrefix));
        char real_unpacked[PATH_MAX];
        const std::string into_unpacked = ::realpath(from_path.c_str(), real_unpacked) ? real_unpacked : from_path;
        auto allowed = [&](const std::string& where) {
            if (kiv::text::starts_with(where, unpacking_folders) || inside(where, into_unpacked)) return false;
            if (inside(where, real)) return true;
            for (const std::string& linked : mover.linked_folders)
                if (inside(where, linked)) return true;
            return false;
        };
        for (const std::string& rel : mover.landed_links) {
            const auto where = followed(joined(real, rel));
            if (where && !allowed(*where)) outside.push_back(rel);
        }
        for (const std::string& rel : outside) {
            struct stat st {};
            const std::string path = joined(real, rel);
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) == 0)
                report.outside_links.push_back(rel);
            else
                report.failures.push_back(rel + ": " + std::strerror(errno));
        }
        // The archive's links to folders that stay are never taken for the user's later.
        if (!links_record.empty()) {
            const std::set<std::string> gone(outside.begin(), outside.end());
            for (const std::string& rel : mover.landed_links)
                if (!gone.count(rel)) record.add(joined(real, rel));
        }
    }
    if (record.changed) write_record(links_record, record.lines);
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
