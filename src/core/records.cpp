#include "core/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/text.h"

namespace kiv::records {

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
    Fd in{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
        out.missing = errno == ENOENT;
        if (!out.missing) out.damage = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return out;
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

std::string append(const std::string& path, const std::string& line) {
    const std::string text = line + '\0';
    std::string damage;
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

}  // namespace kiv::records
