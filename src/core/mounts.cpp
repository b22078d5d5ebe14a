/*
 * Reads the mount table and tells which mount holds a path without touching a file system that
 * might not answer. parse splits the lines and decodes the device and mount point; answers_of
 * sorts a mount by its type; mount_at compares path text alone. holder_of joins them: it walks a
 * path part by part, asks mount_at and answers_of about the next part, and calls lstat or readlink
 * only if the mount there answers at once.
 */
#include "core/mounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>

#include "core/text.h"

namespace kiv::mounts {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

bool on_local_block_device(const Mount& m) {
    return text::starts_with(m.device, "/dev/") && answers_of(m) != Answers::ByOthers;
}

// Names are compared whole, so "fuse" catches neither "fuseblk" nor "fusectl"; subtypes such as
// "fuse.sshfs" are caught by the prefix test. A type in neither list, the empty one included,
// counts as AtOnce.
Answers answers_of(const Mount& m) {
    // fuseblk is a local device's (ntfs-3g); autofs waits for the mount it makes
    static constexpr std::string_view kOthers[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p",
                                                     "ceph", "glusterfs", "afs", "coda", "fuse", "autofs"};
    static constexpr std::string_view kKernel[] = {"proc", "sysfs", "debugfs", "tracefs", "configfs",
                                                     "securityfs", "pstore", "efivarfs", "bpf", "cgroup",
                                                     "cgroup2", "binfmt_misc", "fusectl"};
    for (std::string_view type : kOthers)
        if (m.type == type) return Answers::ByOthers;
    if (text::starts_with(m.type, "fuse.")) return Answers::ByOthers;
    for (std::string_view type : kKernel)
        if (m.type == type) return Answers::ByKernel;
    return Answers::AtOnce;
}

// The result points into `table` and is valid only as long as its elements stay in place.
const Mount* mount_at(const std::string& path, const std::vector<Mount>& table) {
    const Mount* found = nullptr;
    for (const Mount& m : table) {
        const std::string& point = m.mount_point;
        // The character after the point must be a slash or the end: "/mnt/a" holds "/mnt/a/x" but
        // not "/mnt/ab". The root needs its own case, since it already ends in the slash.
        const bool inside = point == "/" || (text::starts_with(path, point) &&
                                             (path.size() == point.size() || path[point.size()] == '/'));
        if (inside && (!found || point.size() >= found->mount_point.size())) found = &m;
    }
    return found;
}

namespace {

// Empty parts vanish, so "/a//b/" gives "a" and "b"; "." and ".." stay for holder_of to interpret.
std::deque<std::string> parts_of(std::string_view path) {
    std::deque<std::string> parts;
    for (size_t at = 0; at <= path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > at) parts.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

}  // namespace

std::optional<Mount> holder_of(const std::string& path, const std::vector<Mount>& table) {
    auto answer = [&](const std::string& at) -> std::optional<Mount> {
        const Mount* m = mount_at(at, table);
        return m ? std::optional<Mount>(*m) : std::nullopt;
    };
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) whole = std::string(cwd) + "/" + whole;
    }
    std::deque<std::string> parts = parts_of(whole);
    // Holds the part of the path already walked: absolute, free of links and dot parts, and
    // without a trailing slash unless it is the root.
    std::string resolved = "/";
    for (int links = 0; !parts.empty();) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == ".") continue;
        // Links before this part are already followed, so the parent is the one of the real
        // folder: "/a/b" becomes "/a", "/a" becomes "/", and the root stays the root.
        if (part == "..") {
            const size_t slash = resolved.rfind('/');
            resolved = slash == 0 ? "/" : resolved.substr(0, slash);
            continue;
        }
        const std::string next = resolved == "/" ? "/" + part : resolved + "/" + part;
        const Mount* m = mount_at(next, table);
        // Must come before lstat, which would itself wait for a server that has gone.
        if (m && answers_of(*m) != Answers::AtOnce) return *m;
        struct stat st {};
        // A NUL would end the C string early and have lstat look at a different path. For a part
        // that does not exist the walk ends, and the mount its name would lie in is the answer.
        if (next.find('\0') != std::string::npos || ::lstat(next.c_str(), &st) != 0) return answer(next);
        if (!S_ISLNK(st.st_mode)) {
            resolved = next;
            continue;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n <= 0 || ++links > 40) return answer(next);  // the open that follows says why
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the folder that holds the link, which `resolved` still
        // names because `next` was not taken over. With "/media/usb" pointing to "../mnt/d", the
        // walk goes from "/media" to "/", "/mnt" and "/mnt/d".
        if (target[0] == '/') resolved = "/";
        std::deque<std::string> more = parts_of(target);
        // The target's parts go before those still waiting, since the rest of the path lies below
        // the target.
        parts.insert(parts.begin(), more.begin(), more.end());
    }
    return answer(resolved);
}

std::string decode_escapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            is_octal(field[i + 1]) && is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a blank. Decoded bytes are not scanned
            // again, so "\134040" yields a backslash followed by "040".
            int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(v));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<Mount> parse(std::string_view table, const std::function<bool(std::string_view type)>& keep) {
    std::vector<Mount> out;
    for (std::string_view line : text::Lines(table)) {
        std::string_view fields[4];
        size_t count = 0, i = 0;
        // Goes on where the previous call stopped, since `i` and `count` live outside it: take(3)
        // followed by take(4) reads just one more field.
        auto take = [&](size_t upto) {
            while (i < line.size() && count < upto) {
                while (i < line.size() && is_blank(line[i])) ++i;
                const size_t start = i;
                while (i < line.size() && !is_blank(line[i])) ++i;
                if (i > start) fields[count++] = line.substr(start, i - start);
            }
        };
        // the type decides before the options are read: most lines of a large table are dropped
        take(3);
        // `keep` sees the type undecoded, as a view into `table`, and "" if the line has only two
        // fields.
        if (count < 2 || (keep && !keep(fields[2]))) continue;
        take(4);
        out.push_back(Mount{decode_escapes(fields[0]), decode_escapes(fields[1]), std::string(fields[2]),
                            std::string(fields[3])});
    }
    return out;
}

std::vector<Mount> parse(std::string_view table) { return parse(table, nullptr); }

}  // namespace kiv::mounts
