#include "core/filemanager/extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/filemanager/sizes.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/records.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

using kiv::files::Fd;
using kiv::files::joined;
using kiv::files::without_trailing_slashes;

Fd open_folder(int at, const std::string& name, bool follow = false) {
    return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
}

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
    std::vector<Entry> entries;
    const bool listed = kiv::files::list_folder(folder, [&](std::string_view name, unsigned char type) {
        Entry entry{std::string(name), kind_of(type)};
        struct stat st {};
        if (entry.kind == 0 && ::fstatat(folder, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            entry.kind = st.st_mode & S_IFMT;
        entries.push_back(std::move(entry));
    });
    if (!listed) return std::nullopt;
    return entries;
}

std::optional<std::string> link_text(int folder, const std::string& name) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string size_text(unsigned long long bytes) { return human_size(bytes); }

// ---------------------------------------------------------------- room

// The UI's own memory, which an unpacking in RAM must leave it: the box plays, records and
// draws its screens beside it.
constexpr unsigned long long kMemoryOfTheUi = 64ULL << 20;

std::optional<unsigned long long> memory_available() {
    const std::string info = kiv::files::read_file_or_empty(kiv::paths::box("/proc/meminfo"));
    for (std::string_view line : kiv::text::Lines(info)) {
        if (!kiv::text::starts_with(line, "MemAvailable:")) continue;
        const std::string_view value = kiv::text::trim(line.substr(13));
        unsigned long long kb = 0;
        size_t i = 0;
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) kb = kb * 10 + (value[i] - '0');
        if (i == 0) return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- links

// Where a path leads once every link on the way is followed, as the kernel would follow them;
// from a part that is not there on, the rest is taken as written. `pending` holds links that are
// about to land (path -> text) and count as there. Nothing for a loop.
std::optional<std::string> followed(const std::string& path,
                                    const std::unordered_map<std::string, std::string>* pending = nullptr) {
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
        std::string text;
        const auto waiting = pending ? pending->find(candidate) : std::unordered_map<std::string, std::string>::const_iterator();
        if (pending && waiting != pending->end()) {
            text = waiting->second;
        } else {
            struct stat st {};
            std::string buffer(PATH_MAX, '\0');
            ssize_t n = -1;
            if (::lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                n = ::readlink(candidate.c_str(), buffer.data(), buffer.size());
            if (n < 0) {
                done.push_back(std::move(part));
                continue;
            }
            text = buffer.substr(0, static_cast<size_t>(n));
        }
        if (++hops > 40) return std::nullopt;
        if (!text.empty() && text.front() == '/') done.clear();
        auto parts = kiv::text::split(text, '/');
        todo.insert(todo.begin(), parts.begin(), parts.end());
    }
    return here();
}

bool inside(const std::string& path, const std::string& folder) {
    return folder == "/" || path == folder || kiv::text::starts_with(path, folder + "/");
}

// A link on record: its file system's id (files::fsid_of) and its inode.
using LinkKey = std::pair<unsigned long long, unsigned long long>;

using kiv::files::fsid_of;
using kiv::files::real_path_of;

std::string link_line(const LinkKey& key, const std::string& path) {
    return kiv::records::file_line({key.first, key.second, path});
}

// Whether the deepest folder of `path` that is there now is on the file system a line names (its
// id, or its device number in a line of the earlier form).
bool on_its_file_system(const std::string& path, unsigned long long id, bool current) {
    std::string folder = kiv::files::folder_of(path);
    for (;;) {
        Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.fd >= 0) {
            struct stat st {};
            const auto fsid = fsid_of(fd.fd);
            return current ? fsid && *fsid == id : ::fstat(fd.fd, &st) == 0 && st.st_dev == id;
        }
        if (folder.empty() || folder == "/") return false;
        folder = kiv::files::folder_of(folder);
    }
}

// A line of the earlier form, "<st_dev> <inode> <path>" (decimal), as a FileLine whose `fsid` is
// the device number.
std::optional<kiv::records::FileLine> earlier_line(const std::string& line) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const std::string device = line.substr(0, first), inode = line.substr(first + 1, second - first - 1);
    char* end = nullptr;
    errno = 0;
    const unsigned long long dev = std::strtoull(device.c_str(), &end, 10);
    const bool dev_ok = !device.empty() && end && *end == '\0' && errno == 0;
    const unsigned long long ino = std::strtoull(inode.c_str(), &end, 10);
    const bool ino_ok = !inode.empty() && end && *end == '\0' && errno == 0;
    if (!dev_ok || !ino_ok) return std::nullopt;
    return kiv::records::FileLine{dev, ino, line.substr(second + 1)};
}

// The archives' links that placements left, as keys, read without a look at the paths they name
// (a share may sleep): a line whose link has gone stays until a start's pass drops it, and till
// then at worst takes a user's link that got its inode for an archive's, which is left alone.
// Lines of an earlier form ("<st_dev> <inode> <path>") are keyed by the device number.
struct LinkRecord {
    std::string path;  // none: no record
    std::set<LinkKey> keys;
    std::set<LinkKey> earlier_keys;
    bool readable = true;
    std::string damage;

    void read(const std::string& record) {
        path = record;
        keys.clear();
        earlier_keys.clear();
        // A damaged record is never written over: what it held is not known, and every link to a
        // folder then counts as an archive's, and none more can go on record.
        const kiv::records::Contents contents = kiv::records::read(record);
        damage = contents.damage;
        readable = !contents.damaged();
        if (!readable) return;
        for (const std::string& line : kiv::records::lines_of(contents.bytes)) {
            const bool current = !line.empty() && line[0] == 'F';
            if (const auto parsed = current ? kiv::records::parse_file_line(line) : earlier_line(line))
                (current ? keys : earlier_keys).insert({parsed->fsid, parsed->inode});
        }
    }

    bool holds(unsigned long long fsid, const struct stat& st) const {
        return keys.count({fsid, st.st_ino}) > 0 || earlier_keys.count({st.st_dev, st.st_ino}) > 0;
    }
};

// ---------------------------------------------------------------- placement

// The archive's links wait in the unpacking folder until every other entry is in: where they
// lead is judged then, and the record is written before any lands.
struct HeldLink {
    std::string rel;        // relative to the chosen folder
    std::string dir;        // real path of the folder it lands in
    std::string name;
    std::string text;
    std::string held_name;  // in the unpacking folder's held/
    bool replaces = false;  // a file of the folder by that name goes
};

// A folder of ours on a file system the copies go to.
struct CopyFolder {
    std::string path;
    Fd fd{-1};
    unsigned long count = 0;
};

class Mover {
public:
    Mover(Placement& report, LinkRecord& record, int held_folder, dev_t unpacking_dev,
          const std::string& folders_record)
        : report_(report),
          record_(record),
          held_folder_(held_folder),
          unpacking_dev_(unpacking_dev),
          folders_record_(folders_record) {}

    std::vector<HeldLink> held_links;
    // Real paths of the folders that the user's links led the entries into.
    std::vector<std::string> linked_folders;

    void merge(int from, int to, const std::string& rel_folder) {
        const auto ours = entries_of(from);
        const auto theirs = entries_of(to);
        if (!ours || !theirs) return failed(rel_folder.empty() ? "." : rel_folder);
        std::unordered_map<std::string, mode_t> there;
        there.reserve(theirs->size());
        for (const Entry& e : *theirs) there.emplace(e.name, e.kind);
        std::optional<std::string> to_real;
        auto real_to = [&]() -> const std::string& {
            if (!to_real) to_real = real_path_of(to).value_or(std::string());
            return *to_real;
        };
        for (const Entry& entry : *ours) {
            const std::string& name = entry.name;
            const std::string rel = joined(rel_folder, name);
            const auto found = there.find(name);
            if (found == there.end()) {
                if (entry.kind == S_IFLNK)
                    hold(from, name, rel, real_to(), false);
                else
                    move(from, to, entry, rel, real_to());
                continue;
            }
            const mode_t theirs_kind = found->second;
            if (theirs_kind == S_IFLNK && entry.kind == S_IFDIR && leads_to_folder(to, name) &&
                !archive_link(to, name)) {
                // The user's own link to a folder (this archive's links are still held back; an
                // earlier one's are on record): its entries land where it leads, as the box's
                // tools put them.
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
            if (entry.kind == S_IFLNK) {
                hold(from, name, rel, real_to(), true);
                continue;
            }
            // A file replaces a file, as the tools overwrite it, and never goes before its
            // replacement is whole. In one step where the file system can swap two names: the old
            // one then waits in the unpacking folder, which goes later (off the main loop).
            if (::renameat2(from, name.c_str(), to, name.c_str(), RENAME_EXCHANGE) == 0) continue;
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
            if (::renameat(from, name.c_str(), to, name.c_str()) == 0) continue;
            struct stat st {};
            if (errno == EXDEV && ::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                copy(from, to, name, rel, st);
            else
                failed(rel);
        }
    }

    // A folder of ours on the file system of `to` for its copies, made (and put on record) at the
    // first copy there. Nothing when it cannot be made or recorded.
    CopyFolder* copy_folder(int to, std::string& why) {
        struct stat st {};
        if (::fstat(to, &st) != 0) {
            why = std::strerror(errno);
            return nullptr;
        }
        if (const auto found = copy_folders_.find(st.st_dev); found != copy_folders_.end()) {
            why = copy_folder_failure_;
            return found->second.fd.fd < 0 ? nullptr : &found->second;
        }
        CopyFolder& folder = copy_folders_[st.st_dev];
        try {
            const auto real = real_path_of(to);
            if (!real) throw kiv::files::FsError(errno, "/proc/self/fd/" + std::to_string(to));
            folder.path = without_trailing_slashes(make_unpacking_folder(*real, folders_record_, &report_.damaged_records));
            folder.fd = Fd(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            report_.leftovers.push_back(folder.path);
            if (folder.fd.fd < 0) throw kiv::files::FsError(errno, folder.path);
        } catch (const RecordError& e) {
            copy_folder_failure_ = std::string("the folder for its copies cannot be put on record: ") + e.what();
        } catch (const kiv::files::FsError& e) {
            copy_folder_failure_ = std::string("no folder for its copies: ") + e.what();
        }
        why = copy_folder_failure_;
        return folder.fd.fd < 0 ? nullptr : &folder;
    }

    void failed(const std::string& rel, const std::string& why = {}) {
        report_.failures.push_back(rel + ": " + (why.empty() ? std::string(std::strerror(errno)) : why));
        report_.kept.push_back(rel);
    }

private:
    bool archive_link(int folder, const std::string& name) {
        // a record that cannot be read takes no link for the user's
        if (!record_.readable) return true;
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        const auto fsid = fsid_of(folder);
        if (!fsid || record_.holds(*fsid, st)) return true;
        if (record_.path.empty()) return false;
        // Landed by a placement beside this one since the record was read? It was on record
        // before it landed: the record as it is now knows it.
        record_.read(record_.path);
        return !record_.readable || record_.holds(*fsid, st);
    }

    static bool leads_to_folder(int folder, const std::string& name) {
        struct stat st {};
        return ::fstatat(folder, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }

    void enter_link(int from, int to, const std::string& name, const std::string& rel) {
        Fd inner_from = open_folder(from, name);
        if (inner_from.fd < 0) return failed(rel);
        Fd inner_to = open_folder(to, name, true);
        if (inner_to.fd < 0) return failed(rel);
        if (const auto real = real_path_of(inner_to.fd)) linked_folders.push_back(*real);
        merge(inner_from.fd, inner_to.fd, rel);
    }

    void enter(int from, int to, const std::string& name, const std::string& rel) {
        Fd inner_from = open_folder(from, name);
        if (inner_from.fd < 0) return failed(rel);
        Fd inner_to = open_folder(to, name);
        if (inner_to.fd < 0) return failed(rel);
        merge(inner_from.fd, inner_to.fd, rel);
    }

    void hold(int from, const std::string& name, const std::string& rel, const std::string& dir, bool replaces) {
        auto text = link_text(from, name);
        if (!text) return failed(rel);
        HeldLink link{rel, dir, name, std::move(*text), std::to_string(held_links.size()), replaces};
        if (::renameat(from, name.c_str(), held_folder_, link.held_name.c_str()) != 0) return failed(rel);
        held_links.push_back(std::move(link));
    }

    // The links inside a folder that moves as a whole.
    void hold_links_in(int folder, const std::string& rel, const std::string& dir) {
        const auto children = entries_of(folder);
        if (!children) return;
        for (const Entry& child : *children) {
            if (child.kind == S_IFLNK) {
                hold(folder, child.name, joined(rel, child.name), dir, false);
            } else if (child.kind == S_IFDIR) {
                Fd inner = open_folder(folder, child.name);
                if (inner.fd >= 0) hold_links_in(inner.fd, joined(rel, child.name), joined(dir, child.name));
            }
        }
    }

    void move(int from, int to, const Entry& entry, const std::string& rel, const std::string& real_to) {
        const size_t held_before = held_links.size();
        if (entry.kind == S_IFDIR) {
            Fd inner = open_folder(from, entry.name);
            if (inner.fd >= 0) hold_links_in(inner.fd, rel, joined(real_to, entry.name));
        }
        int moved = ::renameat2(from, entry.name.c_str(), to, entry.name.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) moved = ::renameat(from, entry.name.c_str(), to, entry.name.c_str());
        if (moved == 0) return;
        struct stat st {};
        if (errno == EXDEV && ::fstatat(from, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return copy(from, to, entry.name, rel, st);
        // the folder did not go in: neither do its links
        const int error = errno;
        held_links.resize(held_before);
        errno = error;
        if (errno == EEXIST) return report_.taken.push_back(rel);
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

    // A folder of the chosen one on another file system (a mount point, where a user's link
    // leads): a folder is made there anew, a file is written into our folder on that file system
    // and then replaces the one it is for.
    void copy(int from, int to, const std::string& name, const std::string& rel, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(to, name.c_str(), 0700) != 0) return failed(rel);
            Fd inner_to = open_folder(to, name);
            if (inner_to.fd < 0) return failed(rel);
            Fd inner_from = open_folder(from, name);
            if (inner_from.fd < 0) return failed(rel);
            merge(inner_from.fd, inner_to.fd, rel);
            keep_attributes(inner_to.fd, st);
            return;
        }
        std::string why;
        CopyFolder* folder = copy_folder(to, why);
        if (!folder) return failed(rel, why);
        const std::string passing = "c" + std::to_string(++folder->count);
        bool made = false;
        const LinkKey source{st.st_dev, st.st_ino};
        struct stat to_st {};
        ::fstat(to, &to_st);
        if (S_ISREG(st.st_mode)) {
            // the archive's hard links land as links: one copy on each file system
            const auto placed = st.st_nlink > 1 ? copied_.find({source, to_st.st_dev}) : copied_.end();
            made = placed != copied_.end() &&
                   ::linkat(AT_FDCWD, placed->second.c_str(), folder->fd.fd, passing.c_str(), 0) == 0;
            if (!made) made = copy_file(from, name, folder->fd.fd, passing, st, why);
        } else {
            // left out before (leave_out): only files, folders and links land
            why = "not a file, folder or link";
        }
        if (!made) return failed(rel, why);
        if (::renameat(folder->fd.fd, passing.c_str(), to, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(folder->fd.fd, passing.c_str(), 0);
            errno = error;
            return failed(rel);
        }
        if (S_ISREG(st.st_mode) && st.st_nlink > 1)
            copied_.emplace(std::make_pair(source, to_st.st_dev), joined(real_path_of(to).value_or("."), name));
    }

    // Written within the room of its file system, looked at before it starts and after every
    // step: a writer beside it cannot make it take the last bytes either.
    static bool copy_file(int from, const std::string& name, int to, const std::string& passing, const struct stat& st,
                          std::string& why) {
        Fd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.fd < 0) return false;
        const auto size = static_cast<unsigned long long>(st.st_size);
        auto no_room = [&](unsigned long long remaining, int folder, bool new_file) {
            try {
                const Room room = room_of(folder);
                if (new_file && room.usable_files() == 0) {
                    why = "no inode may be taken there (" + std::to_string(room.files_kept) + " stay free)";
                    return true;
                }
                if (remaining <= room.usable()) return false;
                why = "needs " + size_text(size) + ", " + size_text(room.usable()) + " may be written there (" +
                      size_text(room.kept) + " stay free)";
            } catch (const kiv::files::FsError& e) {
                why = e.what();
            }
            return true;
        };
        if (no_room(size, to, true)) return false;
        Fd out(::openat(to, passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) return false;
        auto abandon = [&](int error) {
            ::unlinkat(to, passing.c_str(), 0);
            errno = error;
            return false;
        };
        constexpr unsigned long long kStep = 1ULL << 20;
        std::string buffer(1 << 16, '\0');
        unsigned long long written = 0, next_look = kStep;
        for (;;) {
            const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return abandon(errno);
            if (got == 0) break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t n = ::write(out.fd, buffer.data() + done, static_cast<size_t>(got - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return abandon(n < 0 ? errno : ENOSPC);
                done += n;
            }
            written += static_cast<unsigned long long>(got);
            if (written >= next_look) {
                next_look = written + kStep;
                if (no_room(size > written ? size - written : 0, out.fd, false)) return abandon(ENOSPC);
            }
        }
        keep_attributes(out.fd, st);
        // whole on the disk before it takes the old one's name
        if (::fsync(out.fd) != 0) return abandon(errno);
        return true;
    }

    Placement& report_;
    LinkRecord& record_;
    int held_folder_;
    dev_t unpacking_dev_;
    std::string folders_record_;
    std::map<dev_t, CopyFolder> copy_folders_;
    std::string copy_folder_failure_;
    // where a file with several names was copied to, on each file system: its real path
    std::map<std::pair<LinkKey, dev_t>, std::string> copied_;

public:
    dev_t unpacking_dev() const { return unpacking_dev_; }
};

// What never lands, anywhere: an entry by the name of one of our records, marks or staging
// folders (an archive unpacked into /etc/enigma2, or beside a folder of ours); a member that is no
// file, folder or link (a FIFO, a device, a socket); and an entry (of any kind but a folder) with
// more names than the tree holds, a second name of a file outside the archive. The first two wait
// in `aside` (in the unpacking folder, which goes); the names of the last go. `one_name_each`: the
// tool made no hard link, so no entry has a second name and none is looked at for one.
void leave_out(int root, int aside, Placement& report, bool one_name_each) {
    struct Names {
        nlink_t count = 0;
        std::vector<std::string> rels;
    };
    std::map<std::pair<dev_t, ino_t>, Names> several;
    std::vector<std::string> setting_aside;
    std::set<std::string> set_aside;
    std::function<void(int, const std::string&)> walk = [&](int folder, const std::string& rel) {
        const auto entries = entries_of(folder);
        if (!entries) return;
        for (const Entry& e : *entries) {
            const std::string path = joined(rel, e.name);
            const bool ours = kiv::records::is_ours(e.name);
            if (ours || (e.kind != S_IFREG && e.kind != S_IFDIR && e.kind != S_IFLNK)) {
                (ours ? report.ours : report.special).push_back(path);
                setting_aside.push_back(path);
                set_aside.insert(path);
                if (e.kind == S_IFDIR) continue;
            } else if (e.kind == S_IFDIR) {
                Fd inner = open_folder(folder, e.name);
                if (inner.fd >= 0) walk(inner.fd, path);
                continue;
            }
            if (one_name_each) continue;
            // an entry left out is still one of its file's names in the tree
            struct stat st {};
            if (::fstatat(folder, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) ||
                st.st_nlink < 2)
                continue;
            Names& names = several[{st.st_dev, st.st_ino}];
            names.count = st.st_nlink;
            names.rels.push_back(path);
        }
    };
    walk(root, "");
    for (size_t i = 0; i < setting_aside.size(); ++i) {
        const std::string& rel = setting_aside[i];
        const std::string name = "out" + std::to_string(i);
        if (::renameat(root, rel.c_str(), aside, name.c_str()) != 0 && ::unlinkat(root, rel.c_str(), 0) != 0)
            report.failures.push_back(rel + ": " + std::strerror(errno));
    }
    for (auto& [inode, names] : several) {
        if (names.count <= names.rels.size()) continue;
        for (const std::string& rel : names.rels) {
            if (set_aside.count(rel)) continue;
            if (::unlinkat(root, rel.c_str(), 0) == 0)
                report.shared.push_back(rel);
            else
                report.failures.push_back(rel + ": " + std::strerror(errno));
        }
    }
    std::sort(report.shared.begin(), report.shared.end());
    std::sort(report.ours.begin(), report.ours.end());
    std::sort(report.special.begin(), report.special.end());
}

}  // namespace

unsigned long long kept_free(unsigned long long total) { return std::clamp(total / 100, 256ULL << 10, 8ULL << 20); }

unsigned long long kept_free_files(unsigned long long total) { return std::clamp(total / 100, 16ULL, 4096ULL); }

Room room_of(int folder) {
    struct statvfs vfs {};
    struct statfs fs {};
    struct stat st {};
    if (::fstatvfs(folder, &vfs) != 0 || ::fstatfs(folder, &fs) != 0 || ::fstat(folder, &st) != 0)
        throw kiv::files::FsError(errno, real_path_of(folder).value_or(std::string()));
    Room room;
    room.free = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    room.kept = kept_free(static_cast<unsigned long long>(vfs.f_blocks) * vfs.f_frsize);
    if (vfs.f_frsize) room.block = vfs.f_frsize;
    room.folder = static_cast<unsigned long long>(st.st_blocks) * 512;
    // FAT, btrfs and many FUSE mounts say 0: no number of inodes to run out of
    room.counts_files = vfs.f_files != 0;
    room.files = vfs.f_favail;
    room.files_kept = kept_free_files(vfs.f_files);
    room.links_take_files = static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC;
    if (static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC || static_cast<unsigned long>(fs.f_type) == RAMFS_MAGIC) {
        if (const auto memory = memory_available()) {
            const unsigned long long usable = *memory > kMemoryOfTheUi ? *memory - kMemoryOfTheUi : 0;
            if (usable < room.free) {
                room.free = usable;
                room.memory = true;
            }
        }
    }
    return room;
}

Room room_at(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) kiv::files::fail(folder);
    return room_of(fd.fd);
}

RoomWatch::RoomWatch(const Room& start, unsigned long long declared)
    : start_(start.free),
      last_(start.free),
      // the file system's blocks round each file up: what was declared, and some
      declared_(declared + declared / 16 + (1ULL << 20)),
      last_files_(start.files) {}

bool RoomWatch::stops(const Room& now) {
    const unsigned long long step = last_ > now.free ? last_ - now.free : 0;
    const unsigned long long written = start_ > now.free ? start_ - now.free : 0;
    last_ = now.free;
    largest_ = std::max(largest_, step);
    const unsigned long long files_step = last_files_ > now.files ? last_files_ - now.files : 0;
    last_files_ = now.files;
    largest_files_ = std::max(largest_files_, files_step);
    if (now.free < now.kept) return true;
    if (now.counts_files && now.files < now.files_kept) return true;
    const unsigned long long room = now.free - now.kept;
    const unsigned long long pace = written > declared_ ? largest_ : step;
    if (room / 2 < pace) return true;
    // no listing counts a tool's files: its most between two looks
    const unsigned long long files_room = now.usable_files();
    if (now.counts_files && files_room / 2 < largest_files_) return true;
    // at this pace the reserve is room / step looks away: look again within a quarter of that
    double looks = step ? static_cast<double>(room) / static_cast<double>(step) : 1e9;
    if (now.counts_files && files_step)
        looks = std::min(looks, static_cast<double>(files_room) / static_cast<double>(files_step));
    const double next = static_cast<double>(next_.count()) * looks / 4;
    next_ = std::chrono::milliseconds(static_cast<long long>(
        std::clamp(next, static_cast<double>(kSoonest.count()), static_cast<double>(kLook.count()))));
    return false;
}

namespace {

unsigned long long sum(unsigned long long a, unsigned long long b) { return a > ~0ULL - b ? ~0ULL : a + b; }

// What a Landings keeps: the landings of this many folders (then it starts again), and this many
// names that may replace a file on each file system before their old files are looked at.
constexpr size_t kLandingsKept = 4096;
constexpr size_t kNamesKept = 4096;

}  // namespace

struct Landings::State {
    // Where the members of a folder of the archive land: the file system and real folder of the
    // deepest part that is there now (`whole` when every part is).
    struct Landing {
        dev_t dev;
        std::string real;
        bool whole;
    };
    struct Landed {
        std::string path;  // a name that may be there now
        unsigned long long size;
    };
    struct FileSystem {
        std::string folder;
        unsigned long long bytes = 0;
        unsigned long long new_bytes = 0;  // into folders that are not there now
        std::vector<Landed> landed;        // not looked at yet
        // of those looked at: their sizes, the old files' they replace, the largest replacing one
        unsigned long long added = 0, replaced = 0, largest_replacing = 0;
        std::optional<unsigned long long> needed;  // beside the unpacking one
        std::optional<Room> room;
    };

    std::string folder;
    Landing top;
    std::unordered_map<std::string, Landing> landings;
    std::map<dev_t, FileSystem> systems;
    unsigned long long total = 0;

    // `rel`: a folder of the archive, its parts joined by "/" ("" for the chosen folder).
    Landing land(const std::string& rel) {
        if (landings.size() > kLandingsKept) {
            landings.clear();
            landings.emplace("", top);
        }
        // up to the deepest folder whose landing is known, then down again (a name may have
        // thousands of parts)
        std::vector<size_t> ends;
        size_t end = rel.size();
        auto known = landings.find(rel);
        while (known == landings.end()) {
            ends.push_back(end);
            const size_t slash = rel.rfind('/', end - 1);
            end = slash == std::string::npos ? 0 : slash;
            known = landings.find(rel.substr(0, end));
        }
        Landing at = known->second;
        for (auto below = ends.rbegin(); below != ends.rend(); ++below) {
            const size_t start = end == 0 ? 0 : end + 1;
            Landing here = at;
            here.whole = false;
            if (at.whole) {
                const std::string path = joined(at.real, rel.substr(start, *below - start));
                struct stat st {};
                char resolved[PATH_MAX];
                // the parent's path is real already: only a link here has another
                if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    here = Landing{st.st_dev, path, true};
                else if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                         ::realpath(path.c_str(), resolved))
                    here = Landing{st.st_dev, resolved, true};
            }
            landings.emplace(rel.substr(0, *below), here);
            at = std::move(here);
            end = *below;
        }
        return at;
    }

    static void look_at_landed(FileSystem& fs) {
        for (const Landed& l : fs.landed) {
            struct stat st {};
            unsigned long long old = 0;
            if (::lstat(l.path.c_str(), &st) == 0) {
                if (!S_ISREG(st.st_mode)) continue;  // a link or a folder keeps its name: left out
                old = static_cast<unsigned long long>(st.st_size);
                fs.largest_replacing = std::max(fs.largest_replacing, l.size);
            }
            fs.added = sum(fs.added, l.size);
            fs.replaced = sum(fs.replaced, old);
        }
        fs.landed.clear();
    }

    // What a file system beside the unpacking one needs: each member that replaces a file there
    // brings only what it adds, and the largest of them is copied in beside its old file first.
    // Looked at only when such a file system is judged: the names of a large archive unpacked
    // where it lands are not looked at one by one before its console.
    static unsigned long long needed_there(FileSystem& fs) {
        if (fs.needed) return *fs.needed;
        look_at_landed(fs);
        const unsigned long long added = sum(fs.new_bytes, fs.added);
        fs.needed = sum(added > fs.replaced ? added - fs.replaced : 0, fs.largest_replacing);
        return *fs.needed;
    }
};

Landings::Landings(const std::string& chosen) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.folder = without_trailing_slashes(chosen);
    // every look below would take the name up to its NUL: another folder
    if (s.folder.find('\0') != std::string::npos) throw kiv::files::FsError(EINVAL, s.folder);
    char real[PATH_MAX];
    struct stat top {};
    if (!::realpath(s.folder.c_str(), real) || ::stat(real, &top) != 0) kiv::files::fail(s.folder);
    s.top = State::Landing{top.st_dev, real, true};
    s.landings.emplace("", s.top);
    s.systems[top.st_dev].folder = s.folder;
}

Landings::~Landings() = default;

void Landings::add(const Member& m) {
    State& s = *state_;
    if (m.folder) return;
    const PathParts path = path_parts(m.path);
    // a name that climbs lands too, without its ".." (busybox's tar and unzip, Info-ZIP, 7za;
    // GNU tar alone leaves it out, and fails): only a name of no part at all takes no room
    if (path.parts.empty()) return;
    std::string above;
    for (size_t i = 0; i + 1 < path.parts.size(); ++i) above += (i ? "/" : "") + path.parts[i];
    const State::Landing at = s.land(above);
    const unsigned long long size = std::min<unsigned long long>(m.size, 1ULL << 62);
    State::FileSystem& fs = s.systems[at.dev];
    fs.needed.reset();
    if (at.whole) {
        fs.landed.push_back({joined(at.real, path.parts.back()), size});
        if (fs.landed.size() >= kNamesKept) State::look_at_landed(fs);
    } else {
        fs.new_bytes = sum(fs.new_bytes, size);
    }
    if (fs.folder.empty()) fs.folder = at.real;
    fs.bytes = sum(fs.bytes, size);
    s.total = sum(s.total, size);
}

ExtractionPlan Landings::plan(const std::string& spare, std::optional<unsigned long long> whole) {
    State& s = *state_;
    auto& systems = s.systems;
    ExtractionPlan plan{s.folder, whole.value_or(0), std::nullopt, std::nullopt};
    // what the tool writes where it unpacks: the members, or the stream's own figure when the
    // members listed are only the first ones
    const unsigned long long unpacked = std::max(s.total, whole.value_or(0));
    plan.unpacked = unpacked;
    auto room = [&](State::FileSystem& fs) -> const Room& {
        if (!fs.room) fs.room = room_at(fs.folder);
        return *fs.room;
    };
    // Where the tool unpacks holds every member until the placement, and the files they replace
    // until then too; elsewhere a copy under a passing name replaces each old file, so the
    // growth and the largest of those copies must fit.
    auto needed_beside = [&](dev_t unpacking) {
        for (auto& [dev, fs] : systems) {
            if (dev == unpacking) continue;
            const unsigned long long needed = State::needed_there(fs);
            if (needed && needed > room(fs).usable())
                return std::optional<RoomShortage>(RoomShortage{fs.folder, needed, *fs.room});
        }
        return std::optional<RoomShortage>();
    };
    std::vector<dev_t> order;
    for (const auto& [dev, fs] : systems) order.push_back(dev);
    // the file system that receives the most bytes first: the fewest copies; the chosen one on a tie
    const dev_t chosen = s.top.dev;
    std::stable_sort(order.begin(), order.end(), [&](dev_t a, dev_t b) {
        if (systems[a].bytes != systems[b].bytes) return systems[a].bytes > systems[b].bytes;
        return a == chosen && b != chosen;
    });
    std::optional<RoomShortage> first;
    auto judge = [&](dev_t dev, State::FileSystem& fs) {
        std::optional<RoomShortage> shortage;
        if (unpacked > room(fs).usable()) shortage = RoomShortage{fs.folder, unpacked, *fs.room};
        if (!shortage) shortage = needed_beside(dev);
        if (!shortage) {
            plan.unpack_in = fs.folder;
            plan.room = *fs.room;
        }
        if (shortage && !first) first = shortage;
        return !shortage;
    };
    for (dev_t dev : order)
        if (judge(dev, systems[dev])) return plan;
    // a spare file system (the box's temporary folder) when no destination can hold it all
    struct stat st {};
    if (!spare.empty() && ::stat(spare.c_str(), &st) == 0 && !systems.count(st.st_dev)) {
        State::FileSystem fs;
        fs.folder = without_trailing_slashes(spare);
        const auto remembered = first;
        if (judge(st.st_dev, fs)) return plan;
        first = remembered;
    }
    plan.unpack_in = s.folder;
    plan.shortage = first;
    return plan;
}

ExtractionPlan plan_extraction(const std::string& chosen, const std::optional<std::vector<Member>>& members,
                               const std::string& spare, std::optional<unsigned long long> whole) {
    if (members) {
        Landings landings(chosen);
        for (const Member& m : *members) landings.add(m);
        return landings.plan(spare, whole);
    }
    const std::string folder = without_trailing_slashes(chosen);
    // every look below would take the name up to its NUL: another folder
    if (folder.find('\0') != std::string::npos) throw kiv::files::FsError(EINVAL, folder);
    char real[PATH_MAX];
    struct stat top {};
    if (!::realpath(folder.c_str(), real) || ::stat(real, &top) != 0) kiv::files::fail(folder);
    ExtractionPlan plan{folder, whole.value_or(0), std::nullopt, std::nullopt};
    if (whole) {
        const Room room = room_at(folder);
        plan.room = room;
        if (*whole > room.usable()) plan.shortage = RoomShortage{folder, *whole, room};
    }
    return plan;
}

bool count_before_console(const ExtractionPlan& sampled, bool sampled_whole, std::optional<unsigned long long> whole,
                          unsigned long long compressed) {
    if (sampled_whole) return false;
    if (sampled.shortage) return true;
    if (whole || !sampled.room) return false;
    return sampled.room->usable() / kStreamPerByte < compressed;
}

std::vector<std::vector<std::string>> claim_link_lines(const std::string& record, Notes* notes) {
    const kiv::records::Contents contents = kiv::records::read(record);
    if (contents.damaged()) {
        if (notes) notes->push_back(kiv::records::damage_note(record, contents.damage));
        return {};
    }
    std::vector<std::string> claimed, paths;
    kiv::records::Walk walk(record);
    kiv::records::Changes damaged;
    for (const std::string& line : kiv::records::lines_of(contents.bytes)) {
        const bool current = !line.empty() && line[0] == 'F';
        const auto parsed = current ? kiv::records::parse_file_line(line) : earlier_line(line);
        if (!parsed) {
            damaged.emplace_back(line, std::nullopt);  // names no link
            continue;
        }
        if (!walk.take(line)) continue;  // another pass looks at it, or said again
        claimed.push_back(line);
        paths.push_back(parsed->path);
    }
    try {
        kiv::records::amend(record, damaged, walk.repeated());
    } catch (const kiv::files::FsError& e) {
        if (notes) notes->push_back(e.what());
    }
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : kiv::records::by_mount(paths)) {
        groups.emplace_back();
        for (size_t i : group) groups.back().push_back(claimed[i]);
    }
    return groups;
}

Notes judge_link_lines(const std::string& record, const std::vector<std::string>& lines) {
    Notes notes;
    kiv::records::Changes changes;
    std::set<std::string> kept;
    for (const std::string& line : lines) {
        const bool current = !line.empty() && line[0] == 'F';
        const auto parsed = current ? kiv::records::parse_file_line(line) : earlier_line(line);
        if (!parsed) continue;
        const std::string& path = parsed->path;
        struct stat st {};
        Fd parent(::open(kiv::files::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto fsid = parent.fd < 0 ? std::nullopt : fsid_of(parent.fd);
        const bool there = ::lstat(path.c_str(), &st) == 0;
        // its disk is not there now (unplugged, not mounted yet): the line waits for it
        if (!there && !on_its_file_system(path, parsed->fsid, current)) continue;
        const bool same = there && fsid && S_ISLNK(st.st_mode) && st.st_ino == parsed->inode &&
                          (current ? *fsid == parsed->fsid : st.st_dev == parsed->fsid);
        const std::string now = same ? link_line({*fsid, st.st_ino}, path) : std::string();
        if (!same || !kept.insert(now).second)
            changes.emplace_back(line, std::nullopt);  // gone, or said already
        else if (now != line)
            changes.emplace_back(line, now);  // the earlier form, said as a line of now
    }
    try {
        const std::string damage = kiv::records::amend(record, changes);
        if (!damage.empty()) notes.push_back(kiv::records::damage_note(record, damage));
    } catch (const kiv::files::FsError& e) {
        // the lines stay: a later start drops them
        notes.push_back(e.what());
    }
    for (const std::string& line : lines) kiv::records::release(record, line);
    return notes;
}

Placement place_unpacked(const std::string& unpacking, const std::string& folder, const Records& records,
                         bool one_name_each) {
    // No lock is held while entries move: a placement onto a share that sleeps holds no other
    // one. The records are read, and lines added, each under its own lock (core/records.h).
    LinkRecord record;
    Placement report;
    if (!records.links.empty()) record.read(records.links);
    if (!record.damage.empty()) report.damaged_records.push_back(kiv::records::damage_note(records.links, record.damage));
    const std::string ours = without_trailing_slashes(unpacking);
    report.leftovers.push_back(ours);
    Fd top(::open(ours.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd from(::open(tool_folder(ours).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.fd < 0 || from.fd < 0) {
        report.failures.push_back(ours + ": " + std::strerror(errno));
        return report;
    }
    const std::string held_name(held_folder_name());
    if (::mkdirat(top.fd, held_name.c_str(), 0700) != 0 && errno != EEXIST) {
        report.failures.push_back(ours + ": " + std::strerror(errno));
        return report;
    }
    Fd held_folder = open_folder(top.fd, held_name);
    char real[PATH_MAX];
    // (a name with a NUL byte would be opened up to it: another folder)
    Fd to(folder.find('\0') == std::string::npos ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                                  : (errno = EINVAL, -1));
    if (held_folder.fd < 0 || to.fd < 0 || !::realpath(folder.c_str(), real)) {
        report.failures.push_back(folder + ": " + std::strerror(errno));
        return report;
    }
    struct stat unpacking_st {};
    ::fstat(top.fd, &unpacking_st);

    leave_out(from.fd, held_folder.fd, report, one_name_each);
    Mover mover(report, record, held_folder.fd, unpacking_st.st_dev, records.folders);
    mover.merge(from.fd, to.fd, "");

    // The archive's links: where each leads is judged with all of them in place (a link may
    // lead outside through another one). (7za writes an absolute link as one into the folder it
    // unpacks to: it would lead into the unpacking folder, which goes.)
    std::unordered_map<std::string, std::string> pending;
    for (const HeldLink& link : mover.held_links) pending[joined(link.dir, link.name)] = link.text;
    const std::string unpacking_folders = joined(real, std::string(kUnpackingPrefix));
    std::vector<std::string> ours_real;
    for (const std::string& leftover : report.leftovers) {
        char resolved[PATH_MAX];
        ours_real.push_back(::realpath(leftover.c_str(), resolved) ? resolved : leftover);
    }
    auto allowed = [&](const std::string& where) {
        if (kiv::text::starts_with(where, unpacking_folders)) return false;
        for (const std::string& folder_of_ours : ours_real)
            if (inside(where, folder_of_ours)) return false;
        if (inside(where, real)) return true;
        for (const std::string& linked : mover.linked_folders)
            if (inside(where, linked)) return true;
        return false;
    };
    struct Landing {
        const HeldLink* link;
        int from;  // the folder it waits in: held/, or our folder for copies on its file system
        std::string name;
        std::optional<LinkKey> key;  // when it goes on record
    };
    std::vector<Landing> landing;
    std::vector<std::string> lines;
    for (const HeldLink& link : mover.held_links) {
        const auto where = followed(joined(link.dir, link.name), &pending);
        if (where && !allowed(*where)) {
            report.outside_links.push_back(link.rel);
            continue;
        }
        struct stat target {};
        // a link to a file takes no later extraction anywhere; one to a folder, or to nothing
        // yet, goes on record
        const bool to_record = !where || ::stat(where->c_str(), &target) != 0 || S_ISDIR(target.st_mode);
        Fd dir(::open(link.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat dir_st {};
        if (dir.fd < 0 || ::fstat(dir.fd, &dir_st) != 0) {
            mover.failed(link.rel);
            continue;
        }
        Landing entry{&link, held_folder.fd, link.held_name, std::nullopt};
        if (dir_st.st_dev != mover.unpacking_dev()) {
            std::string why;
            CopyFolder* copies = mover.copy_folder(dir.fd, why);
            if (!copies) {
                mover.failed(link.rel, why);
                continue;
            }
            entry.from = copies->fd.fd;
            entry.name = "l" + std::to_string(++copies->count);
            if (::symlinkat(link.text.c_str(), entry.from, entry.name.c_str()) != 0) {
                mover.failed(link.rel);
                continue;
            }
        }
        struct stat st {};
        const auto fsid = fsid_of(entry.from);
        if (::fstatat(entry.from, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !fsid) {
            mover.failed(link.rel);
            continue;
        }
        if (to_record) {
            entry.key = LinkKey{*fsid, st.st_ino};
            lines.push_back(link_line(*entry.key, joined(link.dir, link.name)));
        }
        landing.push_back(std::move(entry));
    }
    // The lines are taken until their links have landed: a start pass meanwhile (the file manager
    // opened again) would find no link there yet and drop them.
    struct Taken {
        const std::string& record;
        std::vector<std::string> lines;
        ~Taken() {
            for (const std::string& line : lines) kiv::records::release(record, line);
        }
    } taken{records.links, {}};
    bool recorded = record.readable;
    if (!records.links.empty() && recorded && !lines.empty()) {
        for (const std::string& line : lines)
            if (kiv::records::claim(records.links, line)) taken.lines.push_back(line);
        try {
            // a record damaged since it was read stays as it is: these links stay out
            recorded = kiv::records::add_lines(records.links, lines, kiv::records::Damaged::Kept).empty();
        } catch (const kiv::files::FsError&) {
            recorded = false;
        }
    }
    for (const Landing& entry : landing) {
        const HeldLink& link = *entry.link;
        if (entry.key && !recorded && !records.links.empty()) {
            // not on record, it would pass for the user's own: it stays out
            report.unrecorded.push_back(link.rel);
            continue;
        }
        Fd dir(::open(link.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int moved = -1;
        if (dir.fd >= 0 && link.replaces) {
            moved = ::renameat2(entry.from, entry.name.c_str(), dir.fd, link.name.c_str(), RENAME_EXCHANGE);
            if (moved != 0 && errno != EXDEV) moved = ::renameat(entry.from, entry.name.c_str(), dir.fd, link.name.c_str());
        } else if (dir.fd >= 0) {
            moved = kiv::files::rename_new(entry.from, entry.name, dir.fd, link.name);
        }
        if (moved == 0) continue;
        if (errno == EEXIST)
            report.taken.push_back(link.rel);
        else
            mover.failed(link.rel);
    }
    std::sort(report.outside_links.begin(), report.outside_links.end());
    std::sort(report.unrecorded.begin(), report.unrecorded.end());
    return report;
}

}  // namespace kiv::filemanager
