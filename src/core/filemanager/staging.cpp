#include "core/filemanager/staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// The folders of this process's extractions, and of its start passes while they look at them:
// one thread at a time, and never for longer than a look into the set.
std::mutex held_mutex;
std::set<std::string>& held() {
    static auto* folders = new std::set<std::string>;
    return *folders;
}

// False when the folder is held already.
bool take(const std::string& path) {
    std::lock_guard<std::mutex> lock(held_mutex);
    return held().insert(without_trailing_slashes(path)).second;
}

void give_back(const std::string& path) {
    std::lock_guard<std::mutex> lock(held_mutex);
    held().erase(without_trailing_slashes(path));
}

// The record's lines; nothing, and a note, when it is damaged.
std::optional<std::vector<std::string>> read_record(const std::string& record, Notes* notes) {
    const kiv::records::Contents contents = kiv::records::read(record);
    if (!contents.damaged()) return kiv::records::lines_of(contents.bytes);
    if (notes) notes->push_back(kiv::records::damage_note(record, contents.damage));
    return std::nullopt;
}

// Lines go from the record as it is now; a failure is said (a later start drops them again).
void drop_lines(const std::string& record, const kiv::records::Changes& gone, Notes* notes) {
    try {
        const std::string damage = kiv::records::amend(record, gone);
        if (!damage.empty() && notes) notes->push_back(kiv::records::damage_note(record, damage));
    } catch (const kiv::files::FsError& e) {
        if (notes) notes->push_back(e.what());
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
    if (in.find('\0') != std::string::npos) throw kiv::files::FsError(EINVAL, in);
    // On record by its real path: a start pass groups the lines by the mount that holds each, and
    // one reached through a link onto a share must wait with that share, not with the disk of the
    // link. (A look that may wait on a share, as the mkdir below is: no lock is held.)
    char real[PATH_MAX];
    if (!::realpath(in.c_str(), real)) throw kiv::files::FsError(errno, in);
    const std::string parent = real;
    for (int attempt = 0;; ++attempt) {
        const std::string path = joined(parent, std::string(kUnpackingPrefix) +
                                                    random_text(6, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        const std::string token = random_text(kTokenLength, "0123456789abcdef");
        const std::string line = token + " " + path;
        // held before its line is on record, and on record before it exists: no start pass takes
        // its line for one of a folder that is gone
        if (!take(path)) continue;
        // (no record: a folder for a test of its own)
        if (!record.empty()) {
            try {
                // a damaged record is replaced: what it said is not ours to act on anyway
                const std::string damage = kiv::records::add_lines(record, {line}, kiv::records::Damaged::Replaced);
                if (!damage.empty() && notes && attempt == 0) notes->push_back(kiv::records::damage_note(record, damage));
            } catch (const kiv::files::FsError& e) {
                give_back(path);
                throw RecordError(e.error_number(), record);
            }
        }
        auto take_back = [&] {
            // a line left behind names a folder that is not there: a later start drops it
            if (!record.empty()) drop_lines(record, {{line, std::nullopt}}, nullptr);
            give_back(path);
        };
        // made without any lock: the folder may be on a share that does not answer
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
        return path + "/";
    }
}

std::string tool_folder(const std::string& unpacking) {
    return joined(without_trailing_slashes(unpacking), kToolFolder) + "/";
}

std::string_view held_folder_name() { return kHeldFolder; }


void release_unpacking(const std::string& unpacking) { give_back(unpacking); }

std::vector<std::vector<std::string>> claim_leftovers(const std::string& record, Notes* notes) {
    // Read without the lock: a line of a folder in use is held before it is written, and goes
    // before it is given back.
    const auto lines = read_record(record, notes);
    if (!lines) return {};
    std::vector<std::string> claimed, paths;
    kiv::records::Changes damaged;
    for (const std::string& line : *lines) {
        const auto parsed = folder_line(line);
        if (!parsed) {
            damaged.emplace_back(line, std::nullopt);  // names nothing we may remove
            continue;
        }
        if (!take(parsed->path)) continue;  // an extraction's, or another pass's
        claimed.push_back(line);
        paths.push_back(parsed->path);
    }
    drop_lines(record, damaged, notes);
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : kiv::records::by_mount(paths)) {
        groups.emplace_back();
        for (size_t i : group) groups.back().push_back(claimed[i]);
    }
    return groups;
}

std::vector<std::string> judge_leftovers(const std::string& record, const std::vector<std::string>& lines, Notes* notes) {
    std::vector<std::string> out, released;
    kiv::records::Changes gone;
    for (const std::string& line : lines) {
        const auto parsed = folder_line(line);
        if (!parsed) continue;
        switch (look_at(*parsed)) {
            case Found::marked:
                out.push_back(parsed->path);  // held until discard_folders
                continue;
            case Found::unmarked: {
                // nothing in it but a mark of ours cut short
                Fd folder(::open(parsed->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (folder.fd >= 0) ::unlinkat(folder.fd, std::string(kMark).c_str(), 0);
                if (::rmdir(parsed->path.c_str()) == 0 || errno == ENOENT) gone.emplace_back(line, std::nullopt);
                break;
            }
            case Found::away: break;
            case Found::gone:
            case Found::other: gone.emplace_back(line, std::nullopt); break;
        }
        released.push_back(parsed->path);
    }
    // the lines go before their folders are given back: no other pass takes them meanwhile
    drop_lines(record, gone, notes);
    for (const std::string& path : released) give_back(path);
    return out;
}

std::vector<std::string> recorded_leftovers(const std::string& record, Notes* notes) {
    std::vector<std::string> out;
    for (const auto& group : claim_leftovers(record, notes))
        for (std::string& folder : judge_leftovers(record, group, notes)) out.push_back(std::move(folder));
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
    const bool listed = kiv::files::list_folder(folder.fd, [&](std::string_view name, unsigned char type) {
        if (name == kMark) return;
        std::string entry(name);
        struct stat st {};
        const bool is_folder = type == DT_DIR || (type == DT_UNKNOWN &&
                                                  ::fstatat(folder.fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                                                  S_ISDIR(st.st_mode));
        entries.emplace_back(std::move(entry), is_folder);
    });
    if (!listed) {
        failures.push_back(path + ": " + std::strerror(errno));
        return failures;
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
    }
    if (!gone.empty() && !record.empty()) {
        kiv::records::Changes dropped;
        if (const auto lines = read_record(record, &notes))
            for (const std::string& line : *lines)
                if (const auto parsed = folder_line(line); parsed && gone.count(parsed->path))
                    dropped.emplace_back(line, std::nullopt);
        // the next start drops lines whose folders are gone
        drop_lines(record, dropped, &notes);
    }
    // given back once their lines are gone: no start pass of this process looks at them meanwhile
    for (const std::string& folder : folders) give_back(folder);
    return notes;
}

}  // namespace kiv::filemanager
