#include "core/filemanager/staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "core/files.h"
#include "core/panel/removal.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

using kiv::files::Fd;
using kiv::files::joined;
using kiv::files::without_trailing_slashes;

constexpr std::string_view kMark = kiv::records::kMark;
constexpr const char* kToolFolder = "unpacked";
constexpr const char* kHeldFolder = "held";
constexpr size_t kTokenLength = 32;

// The folders of the extractions of this process, and the record of all of ours: one thread at a
// time (workers only: the main loop never waits here).
std::mutex held_mutex;
std::set<std::string>& held() {
    static std::set<std::string> folders;
    return folders;
}

bool is_held(const std::string& path) { return held().count(without_trailing_slashes(path)) > 0; }

// The record's lines; nothing, and a note, when it is damaged.
std::optional<std::vector<std::string>> read_record(const std::string& record, Notes* notes) {
    const kiv::records::Contents contents = kiv::records::read(record);
    if (!contents.damaged()) return kiv::records::lines_of(contents.bytes);
    if (notes) notes->push_back(kiv::records::damage_note(record, contents.damage));
    return std::nullopt;
}

// Whole or not at all: a failed write leaves the record as it was. Throws RecordError.
void write_record(const std::string& record, const std::vector<std::string>& lines) {
    try {
        kiv::records::write(record, lines);
    } catch (const kiv::files::FsError& e) {
        throw RecordError(e.error_number(), record);
    }
}

std::string random_text(size_t bytes, std::string_view alphabet) {
    std::string raw(bytes, '\0');
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::getrandom(raw.data() + done, bytes - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw kiv::files::FsError(errno, "getrandom");
        done += static_cast<size_t>(n);
    }
    std::string out;
    for (char c : raw) out += alphabet[static_cast<unsigned char>(c) % alphabet.size()];
    return out;
}

// "<token> <path>": a folder of ours, its mark's token first.
struct FolderLine {
    std::string token;
    std::string path;
};

std::optional<FolderLine> folder_line(const std::string& line) {
    if (line.size() < kTokenLength + 2 || line[kTokenLength] != ' ') return std::nullopt;
    const std::string token = line.substr(0, kTokenLength);
    if (token.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    return FolderLine{token, line.substr(kTokenLength + 1)};
}

// What a recorded folder is now.
enum class Found {
    marked,    // ours: named like ours, ours, and its mark holds the token
    unmarked,  // made and left before its mark was whole: nothing in it but such a mark, if any
    gone,      // not there
    away,      // not there, nor the folder above it (a disk not mounted yet)
    other,     // not ours
};

Found look_at(const FolderLine& line) {
    if (!kiv::text::starts_with(kiv::text::base_name(line.path), kUnpackingPrefix)) return Found::other;
    Fd folder(::open(line.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (folder.fd < 0) {
        if (errno != ENOENT) return Found::other;
        const std::string above = kiv::files::folder_of(line.path);
        return kiv::files::is_folder(above.empty() ? "." : above) ? Found::gone : Found::away;
    }
    if (::fstat(folder.fd, &st) != 0 || st.st_uid != ::geteuid()) return Found::other;
    // read by the rule of every record: no link followed, no FIFO waited on
    const kiv::records::Contents mark = kiv::records::read_at(folder.fd, std::string(kMark), kTokenLength);
    if (!mark.damaged() && !mark.missing && mark.bytes == line.token) return Found::marked;
    if (mark.damaged() || line.token.compare(0, mark.bytes.size(), mark.bytes) != 0) return Found::other;
    // an empty folder, or a mark cut short: nothing else may be in it
    const int listing = ::dup(folder.fd);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return Found::other;
    }
    bool alone = true;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != ".." && name != kMark) alone = false;
    }
    ::closedir(dir);
    return alone ? Found::unmarked : Found::other;
}

}  // namespace

std::string make_unpacking_folder(const std::string& in, const std::string& record, Notes* notes) {
    const std::string parent = without_trailing_slashes(in);
    if (parent.find('\0') != std::string::npos) throw kiv::files::FsError(EINVAL, in);
    std::lock_guard<std::mutex> lock(held_mutex);
    for (int attempt = 0;; ++attempt) {
        const std::string path = joined(parent, std::string(kUnpackingPrefix) +
                                                    random_text(6, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        const std::string token = random_text(kTokenLength, "0123456789abcdef");
        // (no record: a folder for a test of its own)
        std::vector<std::string> before;
        if (!record.empty()) {
            // a damaged record is replaced: what it said is not ours to act on anyway
            before = read_record(record, attempt == 0 ? notes : nullptr).value_or(std::vector<std::string>());
            std::vector<std::string> lines = before;
            lines.push_back(token + " " + path);
            write_record(record, lines);
        }
        auto take_back = [&] {
            try {
                if (!record.empty()) write_record(record, before);
            } catch (const RecordError&) {
                // a later start drops a line whose folder is not there
            }
        };
        if (::mkdir(path.c_str(), 0700) != 0) {
            const int error = errno;
            take_back();
            if (error == EEXIST && attempt < 3) continue;
            throw kiv::files::FsError(error, parent);
        }
        Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Fd mark(folder.fd < 0 ? -1
                              : ::openat(folder.fd, std::string(kMark).c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        const bool written = mark.fd >= 0 && ::write(mark.fd, token.data(), token.size()) == static_cast<ssize_t>(token.size()) &&
                             ::fsync(mark.fd) == 0 && ::mkdirat(folder.fd, kToolFolder, 0700) == 0;
        if (!written) {
            const int error = errno ? errno : EIO;
            if (folder.fd >= 0) {
                ::unlinkat(folder.fd, kToolFolder, AT_REMOVEDIR);
                ::unlinkat(folder.fd, std::string(kMark).c_str(), 0);
            }
            ::rmdir(path.c_str());
            take_back();
            throw kiv::files::FsError(error, path);
        }
        held().insert(path);
        return path + "/";
    }
}

std::string tool_folder(const std::string& unpacking) {
    return joined(without_trailing_slashes(unpacking), kToolFolder) + "/";
}

std::string_view held_folder_name() { return kHeldFolder; }

void hold_unpacking(const std::string& unpacking) {
    std::lock_guard<std::mutex> lock(held_mutex);
    held().insert(without_trailing_slashes(unpacking));
}

void release_unpacking(const std::string& unpacking) {
    std::lock_guard<std::mutex> lock(held_mutex);
    held().erase(without_trailing_slashes(unpacking));
}

std::vector<std::string> recorded_leftovers(const std::string& record, Notes* notes) {
    std::lock_guard<std::mutex> lock(held_mutex);
    const auto lines = read_record(record, notes);
    if (!lines) return {};
    std::vector<std::string> kept, out;
    for (const std::string& line : *lines) {
        const auto parsed = folder_line(line);
        if (!parsed) continue;  // damaged: names nothing we may remove
        if (is_held(parsed->path)) {
            kept.push_back(line);
            continue;
        }
        switch (look_at(*parsed)) {
            case Found::marked:
                kept.push_back(line);
                out.push_back(parsed->path);
                break;
            case Found::unmarked: {
                // nothing in it but a mark of ours cut short
                Fd folder(::open(parsed->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (folder.fd >= 0) ::unlinkat(folder.fd, std::string(kMark).c_str(), 0);
                if (::rmdir(parsed->path.c_str()) != 0 && errno != ENOENT) kept.push_back(line);
                break;
            }
            case Found::away: kept.push_back(line); break;
            case Found::gone:
            case Found::other: break;
        }
    }
    if (kept.size() != lines->size()) {
        try {
            write_record(record, kept);
        } catch (const RecordError& e) {
            // the lines dropped name nothing to remove: a later start drops them again
            if (notes) notes->push_back(e.what());
        }
    }
    return out;
}

std::vector<std::string> discard_unpacked(const std::string& unpacked) {
    const std::string path = without_trailing_slashes(unpacked);
    std::vector<std::string> failures;
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0) {
        if (errno != ENOENT) failures.push_back(path + ": " + std::strerror(errno));
        return failures;
    }
    std::vector<std::pair<std::string, bool>> entries;  // name, a folder
    {
        const int listing = ::dup(folder.fd);
        DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
        if (!dir) {
            failures.push_back(path + ": " + std::strerror(errno));
            if (listing >= 0) ::close(listing);
            return failures;
        }
        while (dirent* e = ::readdir(dir)) {
            const std::string_view name = e->d_name;
            if (name == "." || name == ".." || name == kMark) continue;
            struct stat st {};
            const bool is_folder = e->d_type == DT_DIR ||
                                   (e->d_type == DT_UNKNOWN && ::fstatat(folder.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                    S_ISDIR(st.st_mode));
            entries.emplace_back(e->d_name, is_folder);
        }
        ::closedir(dir);
    }
    for (const auto& [name, is_folder] : entries) {
        if (!is_folder) {
            if (::unlinkat(folder.fd, name.c_str(), 0) != 0 && errno != ENOENT)
                failures.push_back(joined(path, name) + ": " + std::strerror(errno));
            continue;
        }
        const auto report = kiv::panel::remove_folder(path, name);
        for (const std::string& failure : report.failures) failures.push_back(failure);
        for (const std::string& mount : report.kept_mounts) failures.push_back(mount + ": a mount point");
    }
    // what stayed keeps the mark, for the next start to try again
    if (!failures.empty()) return failures;
    if (::unlinkat(folder.fd, std::string(kMark).c_str(), 0) != 0 && errno != ENOENT)
        failures.push_back(joined(path, kMark) + ": " + std::strerror(errno));
    else if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        failures.push_back(path + ": " + std::strerror(errno));
    return failures;
}

Notes discard_folders(const std::string& record, const std::vector<std::string>& folders) {
    Notes notes;
    std::set<std::string> gone;
    for (const std::string& folder : folders) {
        for (std::string& failure : discard_unpacked(folder)) notes.push_back(std::move(failure));
        struct stat st {};
        const std::string path = without_trailing_slashes(folder);
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) gone.insert(path);
        release_unpacking(folder);
    }
    if (gone.empty() || record.empty()) return notes;
    std::lock_guard<std::mutex> lock(held_mutex);
    const auto lines = read_record(record, &notes);
    if (!lines) return notes;
    std::vector<std::string> kept;
    for (const std::string& line : *lines) {
        const auto parsed = folder_line(line);
        if (parsed && !gone.count(parsed->path)) kept.push_back(line);
    }
    if (kept.size() == lines->size()) return notes;
    try {
        write_record(record, kept);
    } catch (const RecordError& e) {
        // the next start drops lines whose folders are gone
        notes.push_back(e.what());
    }
    return notes;
}

}  // namespace kiv::filemanager
