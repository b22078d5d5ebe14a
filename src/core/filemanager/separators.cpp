#include "core/filemanager/separators.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/files.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

using kiv::files::Fd;
using kiv::files::rename_new;

// The systems of the zip's "version made by" whose names take "\" for a separator.
constexpr unsigned kFat = 0, kNtfs = 11, kVfat = 14;
constexpr unsigned kMsDosFolder = 0x10;

unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }
unsigned long long le32(const unsigned char* p) { return le16(p) | static_cast<unsigned long long>(le16(p + 2)) << 16; }
unsigned long long le64(const unsigned char* p) { return le32(p) | le32(p + 4) << 32; }

bool read_exactly(FileBytes& file, unsigned long long at, unsigned char* into, size_t n) { return file.read(at, into, n); }

bool signature(const unsigned char* p, unsigned char a, unsigned char b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

bool signature_at(FileBytes& fd, unsigned long long at, unsigned char a, unsigned char b) {
    unsigned char bytes[4];
    return read_exactly(fd, at, bytes, 4) && signature(bytes, a, b);
}

Fd folder_at(int at, const std::string& name) {
    return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder `parts` below `top`, made where it is not there; never through a link.
Fd made_folder(int top, const std::vector<std::string>& parts, size_t count) {
    Fd into(::dup(top));
    for (size_t i = 0; i < count && into.fd >= 0; ++i) {
        if (::mkdirat(into.fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) return Fd(-1);
        Fd inner = folder_at(into.fd, parts[i]);
        const int error = errno;
        into = std::move(inner);
        errno = error;
    }
    return into;
}

}  // namespace

std::vector<WindowsName> windows_names(int archive) {
    FileBytes file = FileBytes::read_here(archive);
    return windows_names(file);
}

std::vector<WindowsName> windows_names(FileBytes& archive) {
    std::vector<WindowsName> out;
    const auto known = archive.size();
    if (!known || *known < 22) return out;
    const unsigned long long size = *known;
    // the end record is in the last 22 bytes and a comment of at most 65 535
    const size_t tail_size = static_cast<size_t>(std::min<unsigned long long>(size, 22 + 0xFFFF));
    const unsigned long long tail_at = size - tail_size;
    std::vector<unsigned char> tail(tail_size);
    if (!read_exactly(archive, tail_at, tail.data(), tail_size)) return out;
    // Where the directory of the end record at `end` (in the tail) lies, when it is where the
    // record says: right before the end records (bytes before the zip, a self-extractor's, shift
    // its own offsets) or at its offset, with an entry's mark at its start.
    struct Directory {
        unsigned long long at, size;
    };
    auto directory_of = [&](size_t end) -> std::optional<Directory> {
        unsigned long long directory_size = le32(&tail[end + 12]);
        unsigned long long directory_at = le32(&tail[end + 16]);
        unsigned long long directory_end = tail_at + end;
        const bool zip64 = le16(&tail[end + 10]) == 0xFFFF || directory_size == 0xFFFFFFFF || directory_at == 0xFFFFFFFF;
        if (zip64 && end >= 20 && signature(&tail[end - 20], 6, 7)) {
            // where its locator says, or right before the locator (behind bytes before the zip)
            const unsigned long long locator = tail_at + end - 20;
            for (unsigned long long at : {le64(&tail[end - 12]), locator >= 56 ? locator - 56 : 0ULL}) {
                unsigned char record[56];
                if (!read_exactly(archive, at, record, sizeof record) || !signature(record, 6, 6)) continue;
                directory_size = le64(record + 40);
                directory_at = le64(record + 48);
                directory_end = at;
                break;
            }
        }
        if (directory_size < 46) return std::nullopt;  // no entry: no directory the tools read names from
        if (directory_size <= directory_end && signature_at(archive, directory_end - directory_size, 1, 2))
            return Directory{directory_end - directory_size, directory_size};
        if (signature_at(archive, directory_at, 1, 2)) return Directory{directory_at, directory_size};
        return std::nullopt;
    };
    // The last record whose directory is where it says, as 7za takes it: a comment may hold
    // bytes that look like an end record (one crafted so, or an archive kept in a comment).
    std::optional<Directory> directory;
    for (size_t end = tail_size - 22 + 1; end-- > 0 && !directory;)
        if (signature(&tail[end], 5, 6) && end + 22 + le16(&tail[end + 20]) <= tail_size) directory = directory_of(end);
    if (!directory) return out;
    unsigned long long next = directory->at;
    unsigned long long left = directory->size;

    // the entries, read a MiB at a time
    std::vector<unsigned char> buffer;
    size_t pos = 0;
    auto have = [&](size_t n) {
        if (buffer.size() - pos >= n) return true;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(pos));
        pos = 0;
        const size_t missing = n - buffer.size();
        const size_t want = static_cast<size_t>(std::min<unsigned long long>(left, std::max<size_t>(missing, 1 << 20)));
        if (want < missing) return false;
        const size_t had = buffer.size();
        buffer.resize(had + want);
        if (!read_exactly(archive, next, buffer.data() + had, want)) return false;
        next += want;
        left -= want;
        return true;
    };
    while (have(46) && signature(&buffer[pos], 1, 2)) {
        const unsigned host = buffer[pos + 5];
        const size_t name_size = le16(&buffer[pos + 28]);
        const size_t whole = 46 + name_size + le16(&buffer[pos + 30]) + le16(&buffer[pos + 32]);
        const unsigned long long attributes = le32(&buffer[pos + 38]);
        if (!have(whole)) break;
        // the name as the tools read it: a NUL byte ends it for them and for the kernel
        const std::string_view name =
            as_read(std::string_view(reinterpret_cast<const char*>(&buffer[pos + 46]), name_size));
        if ((host == kFat || host == kNtfs || host == kVfat) && name.find('\\') != std::string_view::npos)
            out.push_back({member_path(name), name.back() == '\\' || name.back() == '/' || (attributes & kMsDosFolder)});
        pos += whole;
    }
    return out;
}

std::string windows_path(const WindowsName& name) {
    std::string out;
    for (const std::string& part : path_parts(name.name, "\\/").parts) out += (out.empty() ? "" : "/") + part;
    if (!out.empty() && name.folder) out += '/';
    return out;
}

void mean_windows_names(std::vector<Member>& members, const std::vector<WindowsName>& names) {
    if (names.empty()) return;
    std::unordered_map<std::string_view, const WindowsName*> by_name;
    for (const WindowsName& name : names) by_name.emplace(name.name, &name);
    for (Member& m : members) {
        const auto found = by_name.find(m.path);
        if (found == by_name.end()) continue;
        const std::string path = windows_path(*found->second);
        if (path.empty()) continue;
        m.path = path;
        m.folder = found->second->folder;
        if (m.folder) m.size = 0;
    }
}

std::vector<std::string> mend_separators(const std::string& folder, std::vector<WindowsName> names) {
    std::vector<std::string> failures;
    if (names.empty()) return failures;
    // a folder's name is a start of its members' names
    std::sort(names.begin(), names.end(), [](const WindowsName& a, const WindowsName& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    Fd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.fd < 0) {
        failures.push_back(folder + ": " + std::strerror(errno));
        return failures;
    }
    // the folders a tool made of a name's "\" parts, once what they held has moved out
    std::vector<std::string> emptied;
    for (const WindowsName& entry : names) {
        // where the tool wrote it: up to a NUL byte, at its "/" (a trailing one only said
        // "folder"), without its "" and "." parts, as the kernel takes them, and without its ".."
        // parts, as Info-ZIP and 7za leave them out: never above the folder
        std::string_view name = entry.name;
        while (!name.empty() && name.back() == '/') name.remove_suffix(1);
        const std::vector<std::string> written = path_parts(name, "/").parts;
        const std::string path = windows_path(entry);
        const std::vector<std::string> meant = path_parts(path, "/").parts;
        if (written.empty() || written == meant) continue;
        Fd holder(::dup(top.fd));
        for (size_t i = 0; i + 1 < written.size() && holder.fd >= 0; ++i) holder = folder_at(holder.fd, written[i]);
        struct stat st {};
        if (holder.fd < 0 || ::fstatat(holder.fd, written.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string& from = written.back();
        if (meant.empty()) {
            failures.push_back(entry.name + ": it names no path");
            continue;
        }
        Fd into = made_folder(top.fd, meant, meant.size() - 1);
        int moved = into.fd < 0 ? -1 : 0;
        if (moved == 0 && entry.folder && S_ISREG(st.st_mode) && st.st_size == 0) {
            // a folder that the tool wrote as an empty file
            Fd made = made_folder(into.fd, {meant.back()}, 1);
            moved = made.fd < 0 ? -1 : ::unlinkat(holder.fd, from.c_str(), 0);
        } else if (moved == 0) {
            moved = rename_new(holder.fd, from, into.fd, meant.back());
            // the folder's own entry, once a member's path has made it
            if (moved != 0 && errno == EEXIST && S_ISDIR(st.st_mode)) {
                const int error = errno;
                moved = ::unlinkat(holder.fd, from.c_str(), AT_REMOVEDIR);
                if (moved != 0) errno = error;
            }
        }
        if (moved != 0) {
            failures.push_back(entry.name + ": " + std::strerror(errno));
            continue;
        }
        std::string above;
        for (size_t i = 0; i + 1 < written.size(); ++i) {
            above += (i ? "/" : "") + written[i];
            if (written[i].find('\\') != std::string::npos) emptied.push_back(above);
        }
    }
    // the deepest first; one that still holds anything stays
    std::sort(emptied.begin(), emptied.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    emptied.erase(std::unique(emptied.begin(), emptied.end()), emptied.end());
    for (const std::string& path : emptied) {
        const size_t slash = path.rfind('/');
        Fd holder(::dup(top.fd));
        if (slash != std::string::npos)
            for (const std::string& part : kiv::text::split(path.substr(0, slash), '/'))
                if (holder.fd >= 0) holder = folder_at(holder.fd, part);
        if (holder.fd >= 0) ::unlinkat(holder.fd, path.substr(slash + 1).c_str(), AT_REMOVEDIR);
    }
    return failures;
}

}  // namespace kiv::filemanager
