#include "core/records.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "core/files.h"
#include "core/mounts.h"
#include "core/paths.h"
#include "core/text.h"

namespace kiv::records {

std::string in_box(std::string_view name) { return kiv::paths::box(std::string(kFolder) + std::string(name)); }

bool is_ours(std::string_view name) {
    const std::string lower = kiv::text::ascii_lower(name);
    return lower == kSaveTemporaries || lower == kUnpacking || lower == kArchiveLinks || lower == kMark ||
           kiv::text::starts_with(lower, kStagingPrefix);
}

namespace {

using kiv::files::Fd;

// Why `st` is no record of ours (`adding` more bytes); "" when it may be one.
std::string judged(const struct stat& st, size_t limit, size_t adding = 0) {
    if (!S_ISREG(st.st_mode)) return kiv::files::kind_of(st.st_mode);
    if (st.st_nlink != 1) return "a file of " + std::to_string(st.st_nlink) + " names";
    if (static_cast<unsigned long long>(st.st_size) + adding > limit)
        return "larger than " + std::to_string(limit) + " bytes (" + std::to_string(st.st_size) + ")";
    return {};
}

}  // namespace

Contents read_at(int folder, const std::string& name, size_t limit) {
    Contents out;
    Fd in{-1};
    struct stat st {};
    // A file of no name is one a rewrite replaced between our open and our look (a read without
    // the lock): the name holds the record anew, so it is opened again.
    for (int opened = 0;; ++opened) {
        in = Fd{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
        if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
            out.missing = errno == ENOENT;
            if (!out.missing) out.damage = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
            return out;
        }
        if (st.st_nlink != 0 || opened == 1000) break;
    }
    if (out.damage = judged(st, limit); out.damaged()) return out;
    // what fstat said, at most: a record that grows meanwhile is no record of ours anyway
    out.bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.bytes.size()) {
        const ssize_t n = ::read(in.fd, out.bytes.data() + got, out.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.damage = std::strerror(errno);
            out.bytes.clear();
            return out;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.bytes.resize(got);
    return out;
}

Contents read(const std::string& path, size_t limit) { return read_at(AT_FDCWD, path, limit); }

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string file_line(const FileLine& line) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%llx", line.fsid);
    return std::string("F") + hex + " " + std::to_string(line.inode) + " " + line.path;
}

namespace {

std::optional<unsigned long long> number(std::string_view text, unsigned base) {
    if (text.empty()) return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        const unsigned digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : base;
        if (digit >= base || value > (~0ULL - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

}  // namespace

std::optional<FileLine> parse_file_line(const std::string& line) {
    if (line.empty() || line[0] != 'F') return std::nullopt;
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || second + 1 >= line.size()) return std::nullopt;
    const auto fsid = number(std::string_view(line).substr(1, first - 1), 16);
    const auto inode = number(std::string_view(line).substr(first + 1, second - first - 1), 10);
    if (!fsid || !inode) return std::nullopt;
    return FileLine{*fsid, *inode, line.substr(second + 1)};
}

std::string damage_note(const std::string& path, const std::string& why) {
    return path + ": damaged, not trusted: " + why;
}

void write(const std::string& path, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) kiv::files::fail(path);
        return;
    }
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += '\0';
    }
    if (content.size() > kLimit) throw kiv::files::FsError(EFBIG, path);
    kiv::files::replace_name(path, content, 0600);
}

namespace {

// One mutex per record, never freed: a worker may still hold one as the process ends.
std::mutex& mutex_of(const std::string& record) {
    static std::mutex guard;
    static auto* locks = new std::map<std::string, std::mutex>;
    std::lock_guard<std::mutex> hold(guard);
    return (*locks)[record];
}

}  // namespace

Lock::Lock(const std::string& record) : lock_(mutex_of(record)) {}

Lock::Lock(const std::string& record, std::try_to_lock_t) : lock_(mutex_of(record), std::try_to_lock) {}

std::string append(const std::string& path, const std::string& line) {
    const std::string text = line + '\0';
    std::string damage;
    const Lock lock(path);
    struct stat st {};
    Fd out{::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (out.fd < 0 && errno == ENOENT) {
        kiv::files::make_folders(kiv::files::folder_of(path));
        out.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out.fd < 0) kiv::files::fail(path);
    } else if (out.fd < 0) {
        // a link (ELOOP), a FIFO that nobody reads (ENXIO) ...
        damage = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
    } else {
        // a record that the line would take past the limit is replaced as well
        damage = ::fstat(out.fd, &st) == 0 ? judged(st, kLimit, text.size()) : std::strerror(errno);
    }
    if (!damage.empty()) {
        // whatever was there goes, not through a link: the temporary must be on record
        write(path, {line});
        return damage;
    }
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(out.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kiv::files::fail(path);
        done += static_cast<size_t>(n);
    }
    // written through, or not at all as far as the caller knows
    if (::fsync(out.fd) != 0) kiv::files::fail(path);
    const int closing = out.fd;
    out.fd = -1;
    if (::close(closing) != 0) kiv::files::fail(path);
    return {};
}

std::string add_lines(const std::string& path, const std::vector<std::string>& lines, Damaged damaged) {
    const Lock lock(path);
    const Contents now = read(path);
    if (now.damaged() && damaged == Damaged::Kept) return now.damage;
    std::vector<std::string> all = now.damaged() ? std::vector<std::string>() : lines_of(now.bytes);
    all.insert(all.end(), lines.begin(), lines.end());
    write(path, all);
    return now.damage;
}

std::string amend(const std::string& path, const Changes& changes, const std::vector<std::string>& once) {
    if (changes.empty() && once.empty()) return {};
    const Lock lock(path);
    const Contents now = read(path);
    if (now.damaged()) return now.damage;
    std::multimap<std::string, const std::optional<std::string>*> pending;
    for (const auto& [line, becomes] : changes) pending.emplace(line, &becomes);
    std::map<std::string, bool> single;  // whether it stands in the record already
    for (const std::string& line : once) single.emplace(line, false);
    std::vector<std::string> lines;
    bool changed = false;
    for (std::string& line : lines_of(now.bytes)) {
        const auto found = pending.find(line);
        if (found == pending.end()) {
            const auto repeat = single.find(line);
            if (repeat != single.end() && std::exchange(repeat->second, true)) {
                changed = true;
                continue;
            }
            lines.push_back(std::move(line));
            continue;
        }
        changed = true;
        if (*found->second) lines.push_back(**found->second);
        pending.erase(found);
    }
    if (changed) write(path, lines);
    return {};
}

namespace {

std::mutex claims_mutex;
std::set<std::pair<std::string, std::string>>& claims() {
    static auto* taken = new std::set<std::pair<std::string, std::string>>;
    return *taken;
}

}  // namespace

bool claim(const std::string& path, const std::string& line) {
    std::lock_guard<std::mutex> hold(claims_mutex);
    return claims().emplace(path, line).second;
}

void release(const std::string& path, const std::string& line) {
    std::lock_guard<std::mutex> hold(claims_mutex);
    claims().erase({path, line});
}

bool Walk::take(const std::string& line) {
    const auto [at, first] = met_.emplace(line, false);
    if (first) return at->second = claim(record_, line);
    // a repeat: dropped once by the pass that holds the line, never by another
    if (at->second) repeated_.push_back(line);
    return false;
}

std::vector<std::vector<size_t>> by_mount(const std::vector<std::string>& paths) {
    std::vector<kiv::mounts::Mount> table;
    try {
        table = kiv::mounts::parse(kiv::files::read_file("/proc/self/mounts"));
    } catch (const kiv::files::FsError&) {
        // no table: one group, as before
    }
    std::vector<std::vector<size_t>> groups;
    std::map<std::string, size_t> group_of;
    for (size_t i = 0; i < paths.size(); ++i) {
        // a relative path (a damaged line) lies on no mount
        const bool absolute = !paths[i].empty() && paths[i][0] == '/';
        const kiv::mounts::Mount* on = absolute ? kiv::mounts::mount_at(paths[i], table) : nullptr;
        const std::string key = on ? on->mount_point : std::string();
        const auto [at, added] = group_of.emplace(key, groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

bool is_rewrite_temporary(std::string_view name, std::string_view record_name) {
    const auto file = kiv::files::file_of_temporary(name);
    return file && *file == record_name;
}

std::vector<std::string> remove_rewrite_leftovers(const std::string& path) {
    std::vector<std::string> said;
    const std::string folder = kiv::files::folder_of(path);
    const std::string record_name(kiv::text::base_name(path));
    Fd at{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (at.fd < 0) return said;  // no folder, no leftovers
    std::vector<std::string> names;
    {
        const int listing = ::dup(at.fd);
        DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
        if (!dir) {
            if (listing >= 0) ::close(listing);
            said.push_back(folder + ": " + std::strerror(errno));
            return said;
        }
        while (dirent* e = ::readdir(dir))
            if (is_rewrite_temporary(e->d_name, record_name)) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    if (names.empty()) return said;
    // a rewrite under way: its own temporary is among them, and they wait for a later start
    const Lock lock(path, std::try_to_lock);
    if (!lock.held()) return said;
    for (const std::string& name : names) {
        struct stat st {};
        // a link, a FIFO, a second name of a file: not what a rewrite made
        if (::fstatat(at.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
            continue;
        if (::unlinkat(at.fd, name.c_str(), 0) != 0 && errno != ENOENT)
            said.push_back(kiv::files::joined(folder, name) + ": " + std::strerror(errno));
    }
    return said;
}

}  // namespace kiv::records
