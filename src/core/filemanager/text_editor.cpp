#include "core/filemanager/text_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/text.h"

namespace kiv::filemanager {

LineReader::LineReader(std::string_view text)
    : base_(text.data()), end_(text.data() + text.size()), at_(base_), newline_(find(base_, '\n')),
      return_(find(base_, '\r')) {}

const char* LineReader::find(const char* from, char c) const {
    if (from >= end_) return end_;
    const void* hit = std::memchr(from, c, static_cast<size_t>(end_ - from));  // much faster than a byte loop
    return hit ? static_cast<const char*>(hit) : end_;
}

bool LineReader::next(LineSpan& line) {
    if (at_ >= end_) return false;
    if (newline_ < at_) newline_ = find(at_, '\n');
    if (return_ < at_) return_ = find(at_, '\r');
    const char* stop = return_ < newline_ ? return_ : newline_;
    line = {static_cast<size_t>(at_ - base_), static_cast<size_t>(stop - at_), stop != end_};
    if (stop == end_) {
        at_ = end_;
        return true;
    }
    at_ = stop + 1;
    if (*stop == '\r' && at_ < end_ && *at_ == '\n') ++at_;
    return true;
}

std::vector<LineSpan> split_lines(std::string_view text) {
    std::vector<LineSpan> lines;
    LineReader reader(text);
    for (LineSpan line{}; reader.next(line);) lines.push_back(line);
    return lines;
}

std::string row_of(std::string_view text, const LineSpan& line) {
    std::string row(text.substr(line.start, line.length));
    if (line.ended) row += '\n';
    return row;
}

std::string edit_text(std::string_view row) {
    std::string out(row);
    if (!row.empty() && row.back() == '\n') std::erase(out, '\n');
    return out;
}

size_t insert_position(long index, size_t count) {
    if (index < 0) return 0;
    return static_cast<size_t>(index) > count ? count : static_cast<size_t>(index);
}

bool names_a_row(long index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

namespace {

bool all_zero(const char* bytes, size_t length) {
    return length == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, length - 1) == 0);
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// pread(2) of up to `length` bytes at `at`, fewer only at the end of the file.
size_t read_at(int fd, char* into, size_t length, off_t at, const std::string& path) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kiv::files::fail(path);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void write_at(int fd, const char* bytes, size_t length, off_t at, const std::string& path) {
    for (size_t done = 0; done < length;) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kiv::files::fail(path);
        done += static_cast<size_t>(n);
    }
}

// The stretches of a file that hold data, as the file system tells them; the whole file where
// it cannot (every stretch then counts as data).
std::vector<std::pair<off_t, off_t>> data_of(int fd, off_t size) {
    std::vector<std::pair<off_t, off_t>> data;
    for (off_t at = 0; at < size;) {
        const off_t start = ::lseek(fd, at, SEEK_DATA);
        if (start < 0) {
            if (errno == ENXIO) break;  // a hole to the end
            return {{0, size}};
        }
        off_t end = ::lseek(fd, start, SEEK_HOLE);
        if (end < 0) return {{0, size}};
        if (end > size) end = size;
        data.emplace_back(start, end);
        at = end;
    }
    return data;
}

struct Range {
    off_t start;
    off_t end;
};

// Writes `content` over the file in place, block by block: a block whose bytes stay is not
// written, so a sparse file keeps its holes where its zeros stay. Blocks that take new room
// (over a hole or past the end) are reserved first, and given back when that fails: a full
// disk leaves the file and the free space as they were. Where the file system reserves nothing,
// the free space must cover them, or nothing is written.
void write_in_place(const std::string& path, std::string_view content) {
    Fd f{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    if (f.fd < 0) kiv::files::fail(path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) kiv::files::fail(path);
    const off_t old_size = st.st_size;
    const auto new_size = static_cast<off_t>(content.size());
    const size_t block = st.st_blksize >= 512 && st.st_blksize <= (1 << 20) ? static_cast<size_t>(st.st_blksize) : 4096;
    // holes somewhere, though the file system may not say where: a block of zeros may be one
    const bool sparse = static_cast<unsigned long long>(st.st_blocks) * 512 < static_cast<unsigned long long>(old_size);
    const auto data = data_of(f.fd, old_size);

    // A stretch of room to reserve. `zeros`: it read zeros before (a hole, or a block of zeros
    // in a file that has holes), so punching it again changes no byte; a block with data that
    // the file grows past takes room only from the old end on, which a cut gives back.
    struct Reservation {
        off_t start;
        off_t end;
        bool zeros;
    };
    std::vector<Range> writes;
    std::vector<Reservation> room;
    auto reserve = [&room](off_t start, off_t end, bool zeros) {
        if (!room.empty() && room.back().end == start && room.back().zeros == zeros)
            room.back().end = end;
        else
            room.push_back({start, end, zeros});
    };
    std::vector<char> old(block);
    size_t in_data = 0;
    for (off_t at = 0; at < new_size; at += static_cast<off_t>(block)) {
        const size_t length = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(block), new_size - at));
        const off_t end = at + static_cast<off_t>(length);
        const char* bytes = content.data() + at;
        const size_t got = at < old_size ? read_at(f.fd, old.data(), length, at, path) : 0;
        // past the old end a file reads zeros once it is made longer
        if (std::memcmp(old.data(), bytes, got) == 0 && all_zero(bytes + got, length - got)) continue;
        if (!writes.empty() && writes.back().end == at)
            writes.back().end = end;
        else
            writes.push_back({at, end});
        while (in_data < data.size() && data[in_data].second <= at) ++in_data;
        const bool hole = in_data == data.size() || data[in_data].first >= end;
        const bool zeros = hole || (sparse && all_zero(old.data(), got));
        if (zeros)
            reserve(at, end, true);
        else if (end > old_size)
            reserve(old_size, end, false);
    }

    off_t needed = 0;
    for (const Reservation& r : room) needed += r.end - r.start;
    size_t reserved = 0;
    // After the reservation of room[failed] failed: the room taken so far (and any part of that
    // one) goes back, and no byte of the file changes.
    auto give_back = [&](size_t failed) {
        bool past_end = false;
        for (size_t i = 0; i <= failed && i < room.size(); ++i) {
            const Reservation& r = room[i];
            if (r.zeros && r.start < old_size)
                ::fallocate(f.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, r.start, std::min(r.end, old_size) - r.start);
            past_end = past_end || r.end > old_size;
        }
        // what lies past the end goes with a cut (a file system may keep it through a cut to the
        // same size)
        if (past_end && (::ftruncate(f.fd, old_size + 1) != 0 || ::ftruncate(f.fd, old_size) != 0)) {
            // the size is the old one all the same: the failure that brought us here is told
        }
    };
    for (; reserved < room.size(); ++reserved) {
        const Reservation& r = room[reserved];
        if (::fallocate(f.fd, FALLOC_FL_KEEP_SIZE, r.start, r.end - r.start) == 0) continue;
        const int error = errno;
        if (reserved == 0 && (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)) {
            // no reservation here: the room must be free now, or nothing is written
            struct statvfs fs {};
            if (::fstatvfs(f.fd, &fs) != 0) kiv::files::fail(path);
            // a little more for the blocks that index the new ones; no blocks at all: no bound (ramfs)
            const auto left = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
            const auto want = static_cast<unsigned long long>(needed);
            if (fs.f_blocks > 0 && want > 0 && want + want / 128 + 16 * block > left) throw kiv::files::FsError(ENOSPC, path);
            break;
        }
        give_back(reserved);
        throw kiv::files::FsError(error, path);
    }
    for (const Range& r : writes) write_at(f.fd, content.data() + r.start, static_cast<size_t>(r.end - r.start), r.start, path);
    if (new_size != old_size && ::ftruncate(f.fd, new_size) != 0) kiv::files::fail(path);
    if (::fsync(f.fd) != 0) kiv::files::fail(path);
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) kiv::files::fail(path);
}

// A new file beside `near`, "." + its name + ".XXXXXX" (a short name where that is too long).
std::pair<int, std::string> temporary_beside(const std::string& near) {
    const std::string dir = kiv::files::folder_of(near);
    const std::string in_dir = dir.empty() ? std::string() : (dir == "/" ? dir : dir + "/");
    const size_t slash = near.rfind('/');
    std::string tmp = in_dir + "." + (slash == std::string::npos ? near : near.substr(slash + 1)) + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0 && errno == ENAMETOOLONG) {
        tmp = in_dir + ".kiv-save.XXXXXX";
        fd = ::mkstemp(tmp.data());
    }
    if (fd < 0) kiv::files::fail(tmp);
    return {fd, tmp};
}

}  // namespace

void write_text_file(const std::string& path, std::string_view content, unsigned new_mode,
                     const kiv::files::TemporaryMade& made) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        write_in_place(path, content);
        return;
    }
    kiv::files::replace_file(path, content, new_mode, made);
}

Backup::Backup(const std::string& path, const kiv::files::TemporaryMade& made) : name_(path + ".bak") {
    // a FIFO in the file's place would hold the save (the main loop) in its open
    Fd from{kiv::files::open_regular(path)};
    struct stat st {};
    if (::fstat(from.fd, &st) != 0) kiv::files::fail(path);
    auto [fd, tmp] = temporary_beside(kiv::files::resolve_links(name_));
    Fd to{fd};
    temporary_ = tmp;
    try {
        if (made) made(temporary_, to.fd);
        copy(from.fd, to.fd, path, st.st_mode & 07777);
        const int closing = to.fd;
        to.fd = -1;
        if (::close(closing) != 0) kiv::files::fail(temporary_);
    } catch (...) {
        ::unlink(temporary_.c_str());  // a constructor that throws has no destructor run
        throw;
    }
}

void Backup::copy(int from, int to, const std::string& path, unsigned mode) {
    // a block of zeros is skipped, so the copy of a sparse file takes no more room than it
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
        const size_t got = read_at(from, buffer.data(), buffer.size(), at, path);
        for (size_t done = 0; done < got; done += 4096) {
            const size_t length = std::min<size_t>(4096, got - done);
            if (!all_zero(buffer.data() + done, length))
                write_at(to, buffer.data() + done, length, at + static_cast<off_t>(done), temporary_);
        }
        at += static_cast<off_t>(got);
        if (got < buffer.size()) break;
    }
    if (::ftruncate(to, at) != 0 || ::fchmod(to, mode) != 0 || ::fsync(to) != 0) kiv::files::fail(temporary_);
}

Backup::~Backup() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void Backup::keep() {
    const std::string target = kiv::files::resolve_links(name_);
    if (::rename(temporary_.c_str(), target.c_str()) != 0) kiv::files::fail(target);
    temporary_.clear();
}

void write_backup(const std::string& path) { Backup(path).keep(); }

namespace {

// The room that removing the older backup of `path` gives where `near` lies (its conditions are
// free_older_backup's); none when it would not be removed.
unsigned long long older_backup_room(const std::string& path, const std::string& near) {
    const std::string older = kiv::files::resolve_links(path + ".bak");
    struct stat bak {}, file {}, place {};
    if (::lstat(older.c_str(), &bak) != 0 || !S_ISREG(bak.st_mode) || bak.st_nlink != 1) return 0;
    // the file itself under another name (a link of it, a backup name that leads to it) stays
    if (::stat(path.c_str(), &file) == 0 && file.st_dev == bak.st_dev && file.st_ino == bak.st_ino) return 0;
    const std::string folder = kiv::files::folder_of(near);
    if (::stat(folder.empty() ? "." : folder.c_str(), &place) != 0 || place.st_dev != bak.st_dev) return 0;
    // an empty one gives nothing, but is removed all the same
    return std::max<unsigned long long>(static_cast<unsigned long long>(bak.st_blocks) * 512, 1);
}

}  // namespace

bool free_older_backup(const std::string& path, const std::string& near) {
    if (older_backup_room(path, near) == 0) return false;
    return ::unlink(kiv::files::resolve_links(path + ".bak").c_str()) == 0;
}

namespace {

bool short_of_room(const kiv::files::FsError& e) { return e.error_number() == ENOSPC || e.error_number() == EDQUOT; }

// Bytes free for users on the file system of `path`'s folder; nullopt where it cannot be told.
std::optional<unsigned long long> free_room(const std::string& path) {
    const std::string folder = kiv::files::folder_of(path);
    struct statvfs fs {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0 || fs.f_blocks == 0) return std::nullopt;
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

bool stat_folder(const std::string& path, struct stat& st) {
    const std::string folder = kiv::files::folder_of(path);
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0;
}

// The room a write of `content_size` bytes over the file takes at most: a file of one name is
// written anew beside it, one with other names in place, growing only past the blocks it has.
unsigned long long write_room(const struct stat& file, size_t content_size) {
    const auto has = static_cast<unsigned long long>(file.st_blocks) * 512;
    if (S_ISREG(file.st_mode) && file.st_nlink > 1) return content_size > has ? content_size - has : 0;
    return content_size;
}

// How a save with a backup goes, judged by the sizes before anything is written: the copy takes
// the file's blocks where the older backup lies, the write its room where the file lies. Where
// the two do not fit, the older backup's room is taken when it makes them fit; else the copy
// gives way to the file, and the older backup stays.
struct RoomPlan {
    bool free_older = false;
    bool copy = true;
};

RoomPlan plan_room(const std::string& path, size_t content_size) {
    RoomPlan plan;
    const std::string older = kiv::files::resolve_links(path + ".bak");
    const std::string target = kiv::files::resolve_links(path);
    struct stat file {}, target_folder {}, bak_folder {};
    if (::stat(path.c_str(), &file) != 0 || !stat_folder(older, bak_folder) || !stat_folder(target, target_folder))
        return plan;
    const auto free_now = free_room(older);
    if (!free_now) return plan;
    unsigned long long needed = static_cast<unsigned long long>(file.st_blocks) * 512;
    if (target_folder.st_dev == bak_folder.st_dev) needed += write_room(file, content_size);
    if (needed <= *free_now) return plan;
    const unsigned long long older_room = older_backup_room(path, older);
    if (older_room > 0 && needed <= *free_now + older_room)
        plan.free_older = true;
    else
        plan.copy = false;
    return plan;
}

// With the new copy made and the disk full for the write: whether the older backup's room is
// enough for it (where it cannot be told, it is tried).
bool older_room_helps(const std::string& path, size_t content_size) {
    const std::string target = kiv::files::resolve_links(path);
    const unsigned long long room = older_backup_room(path, target);
    if (room == 0) return false;
    struct stat file {};
    const auto free_now = free_room(target);
    if (!free_now || ::stat(path.c_str(), &file) != 0) return true;
    return write_room(file, content_size) <= *free_now + room;
}

// The same entry of a folder: the same folder (by its device and inode) and the same name.
bool same_entry(const std::string& a, const std::string& b) {
    if (kiv::text::base_name(a) != kiv::text::base_name(b)) return false;
    struct stat fa {}, fb {};
    return stat_folder(a, fa) && stat_folder(b, fb) && fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
}

// An error said of `name`: the user never hears of a temporary file.
kiv::files::FsError said_as(const kiv::files::FsError& e, const std::string& name) {
    return kiv::files::FsError(e.error_number(), name, e.reason());
}

}  // namespace

bool backup_is_the_file(const std::string& path) {
    try {
        return same_entry(kiv::files::resolve_links(path + ".bak"), kiv::files::resolve_links(path));
    } catch (const kiv::files::FsError&) {
        return false;  // a loop of links: the copy says so itself
    }
}

SaveOutcome save_text(const std::string& path, std::string_view content, unsigned new_mode, bool backup,
                      const kiv::files::TemporaryMade& made) {
    SaveOutcome outcome;
    auto no_backup = [&outcome](NoBackup why, std::string text) {
        outcome.why = why;
        outcome.no_backup = std::move(text);
    };
    bool freed = false;
    std::optional<Backup> copy;
    if (backup && backup_is_the_file(path)) {
        no_backup(NoBackup::LeadsToFile, path + ".bak leads to the file itself");
    } else if (backup) {
        try {
            const RoomPlan plan = plan_room(path, content.size());
            if (plan.free_older) freed = free_older_backup(path, kiv::files::resolve_links(path + ".bak"));
            if (plan.copy)
                copy.emplace(path, made);
            else
                no_backup(NoBackup::NoRoom, "no room for it beside the file's new content");
        } catch (const kiv::files::FsError& e) {
            // the save goes ahead, and the user hears that it has no copy; the older one stays
            const auto said = e.path() == path ? e : said_as(e, path + ".bak");
            no_backup(short_of_room(e) ? NoBackup::NoRoom : NoBackup::Failed, said.what());
        }
    }
    for (;;) {
        try {
            write_text_file(path, content, new_mode, made);
        } catch (const kiv::files::FsError& e) {
            if (copy && short_of_room(e)) {
                // the new copy replaces the older one: its room goes first where it is enough
                if (!freed && older_room_helps(path, content.size()) &&
                    (freed = free_older_backup(path, kiv::files::resolve_links(path))))
                    continue;
                // else the new copy gives way to the file
                copy.reset();
                no_backup(NoBackup::NoRoom, std::string("no room for it beside the file's new content: ") +
                                                said_as(e, path).what());
                continue;
            }
            outcome.failure = said_as(e, path).what();
            return outcome;  // the new copy goes with `copy`
        }
        break;
    }
    // a backup that cannot be put in place once the file is written is only missing
    if (copy) {
        try {
            copy->keep();
        } catch (const kiv::files::FsError& e) {
            no_backup(NoBackup::Failed, e.what());
        }
    }
    return outcome;
}

namespace {

// Entries "<inode> <path>", each ended by a NUL; one cut short by a crash while it was written
// has no NUL and no temporary worth the name (nothing was written into it).
struct Entry {
    unsigned long long inode;
    std::string path;
};

std::vector<Entry> read_entries(const std::string& record) {
    std::vector<Entry> entries;
    std::string text;
    try {
        text = kiv::files::read_file_or_empty(record);
    } catch (const kiv::files::FsError&) {
        return entries;
    }
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0) continue;
        Entry entry{0, line.substr(blank + 1)};
        bool digits = true;
        for (size_t i = 0; i < blank; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            entry.inode = entry.inode * 10 + static_cast<unsigned>(line[i] - '0');
        }
        if (digits && !entry.path.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::string entry_text(const Entry& entry) { return std::to_string(entry.inode) + " " + entry.path + '\0'; }

// A rewrite of the record through a new file renamed over it; none when it holds no entry.
// Unsynced: a rewrite that is lost keeps entries that a later start finds gone.
bool rewrite(const std::string& record, const std::vector<Entry>& entries) {
    if (entries.empty()) return ::unlink(record.c_str()) == 0 || errno == ENOENT;
    std::string text;
    for (const Entry& entry : entries) text += entry_text(entry);
    const std::string passing = record + ".new";
    Fd out{::open(passing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0) return false;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(out.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::unlink(passing.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // on the disk before it replaces the record: a write the file system defers can still fail
    const int fd = out.fd;
    out.fd = -1;
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced || ::rename(passing.c_str(), record.c_str()) != 0) {
        ::unlink(passing.c_str());
        return false;
    }
    return true;
}

// The record's entries are read and rewritten by one thread at a time; the temporaries of this
// process's saves under way are held.
std::mutex record_mutex;
std::set<std::string>& held() {
    static auto* paths = new std::set<std::string>;
    return *paths;
}

}  // namespace

void SaveRecord::add(const std::string& temporary, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) kiv::files::fail(temporary);
    const std::string text = entry_text({static_cast<unsigned long long>(st.st_ino), temporary});
    std::lock_guard<std::mutex> lock(record_mutex);
    held().insert(temporary);  // until remove(), whether or not its entry is written
    Fd out{::open(record_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)};
    if (out.fd < 0 && errno == ENOENT) {
        kiv::files::make_folders(kiv::files::folder_of(record_));
        out.fd = ::open(record_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (out.fd < 0) kiv::files::fail(record_);
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(out.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) kiv::files::fail(record_);
        done += static_cast<size_t>(n);
    }
    // written through, or not at all as far as the save knows
    if (::fsync(out.fd) != 0) kiv::files::fail(record_);
    const int closing = out.fd;
    out.fd = -1;
    if (::close(closing) != 0) kiv::files::fail(record_);
}

void SaveRecord::remove(const std::string& temporary) {
    std::lock_guard<std::mutex> lock(record_mutex);
    held().erase(temporary);
    std::vector<Entry> entries = read_entries(record_);
    std::vector<Entry> kept;
    for (Entry& entry : entries)
        if (entry.path != temporary) kept.push_back(std::move(entry));
    if (kept.size() != entries.size()) rewrite(record_, kept);
}

std::vector<std::string> remove_leftover_temporaries(const std::string& record) {
    std::lock_guard<std::mutex> lock(record_mutex);
    const std::vector<Entry> entries = read_entries(record);
    std::vector<Entry> kept;
    std::vector<std::string> failures;
    for (const Entry& entry : entries) {
        if (held().count(entry.path)) {
            kept.push_back(entry);
            continue;
        }
        const std::string folder = kiv::files::folder_of(entry.path);
        struct stat st {};
        if (::lstat(entry.path.c_str(), &st) != 0) {
            // a folder that is not there yet (a disk not mounted) may bring it back
            if (errno != ENOENT || !kiv::files::is_folder(folder.empty() ? "." : folder)) kept.push_back(entry);
            continue;
        }
        // the name now holds something else: not ours to remove
        if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_ino) != entry.inode) continue;
        if (::unlink(entry.path.c_str()) != 0) {
            failures.push_back(entry.path + ": " + std::strerror(errno));
            kept.push_back(entry);
        }
    }
    if (kept.size() != entries.size()) rewrite(record, kept);
    return failures;
}

}  // namespace kiv::filemanager
