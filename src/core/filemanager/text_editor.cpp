#include "core/filemanager/text_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/records.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

constexpr size_t kBlock = 64;

// One bit for each byte of the 64 at `p` that is `a` or `b` (bit i for byte i).
uint64_t bytes_of(const char* p, char a, char b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    uint64_t bits = 0;
    for (size_t k = 0; k < kBlock / 16; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        bits |= static_cast<uint64_t>(found) << (16 * k);
    }
    return bits;
#else
    uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // a word at a time: 0x80 in each byte that is zero after the xor (exact, no carries), the
        // eight 0x80s then gathered into eight bits by one multiplication
        constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, ones = 0x0101010101010101ULL;
        auto zeros = [](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
        for (size_t k = 0; k < kBlock / 8; ++k) {
            uint64_t word;
            std::memcpy(&word, p + 8 * k, 8);
            const uint64_t hit = zeros(word ^ (ones * static_cast<unsigned char>(a))) |
                                 zeros(word ^ (ones * static_cast<unsigned char>(b)));
            bits |= (((hit >> 7) * 0x0102040810204080ULL) >> 56) << (8 * k);
        }
    } else {
        for (size_t i = 0; i < kBlock; ++i) bits |= static_cast<uint64_t>(p[i] == a || p[i] == b) << i;
    }
    return bits;
#endif
}

// bytes_of for the block at `block`, of which the bytes before `end` are the text's.
uint64_t bytes_in(const char* block, const char* end, char a, char b) {
    if (end - block >= static_cast<std::ptrdiff_t>(kBlock)) return bytes_of(block, a, b);
    char last[kBlock] = {};  // zeros: no line end, and no read past the text
    std::memcpy(last, block, static_cast<size_t>(end - block));
    return bytes_of(last, a, b);
}

}  // namespace

LineReader::LineReader(std::string_view text)
    : base_(text.data()), end_(text.data() + text.size()), at_(base_), block_(base_) {
    if (!text.empty()) ends_ = bytes_in(block_, end_, '\n', '\r');
}

const char* LineReader::later_stop() {
    if (at_ - block_ >= static_cast<std::ptrdiff_t>(kBlock)) {
        block_ = base_ + (static_cast<size_t>(at_ - base_) & ~(kBlock - 1));
        ends_ = bytes_in(block_, end_, '\n', '\r');
        const uint64_t ahead = ends_ & (~0ULL << (at_ - block_));
        if (ahead != 0) return block_ + std::countr_zero(ahead);
    }
    for (;;) {
        if (end_ - block_ <= static_cast<std::ptrdiff_t>(kBlock)) return end_;
        block_ += kBlock;
        ends_ = bytes_in(block_, end_, '\n', '\r');
        if (ends_ != 0) return block_ + std::countr_zero(ends_);
    }
}

size_t newline_count(std::string_view text) {
    size_t count = 0;
    const char* end = text.data() + text.size();
    for (const char* block = text.data(); block < end; block += kBlock)
        count += static_cast<size_t>(std::popcount(bytes_in(block, end, '\n', '\n')));
    return count;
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
    std::string out;
    copy_edit_text(row.begin(), row.end(), std::back_inserter(out));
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

using kiv::files::Fd;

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
            const auto* refused = dynamic_cast<const kiv::files::NotRegular*>(&e);
            if (refused && e.path() == path) outcome.refused_kind = refused->kind();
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

// An entry: a records::FileLine of the temporary. Entries of the earlier form, "<inode> <path>",
// say no file system: they are not ours to act on and go.
using Entry = kiv::records::FileLine;
using kiv::files::fsid_of;
using kiv::files::real_path_of;

std::optional<Entry> entry_of(const std::string& line) { return kiv::records::parse_file_line(line); }

using kiv::files::file_of_temporary;

// An absolute path without "." or ".." parts, nor empty ones: the real path a save records.
bool plain_absolute(std::string_view path) {
    if (path.empty() || path[0] != '/') return false;
    for (const std::string& part : kiv::text::split(std::string(path.substr(1)), '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

// The temporaries of this process's saves under way: the path a save gave, and the path its
// entry says. One thread at a time, never for longer than a look into the map.
std::mutex held_mutex;
std::map<std::string, std::string>& held() {
    static auto* paths = new std::map<std::string, std::string>;
    return *paths;
}

bool is_held(const std::string& recorded) {
    std::lock_guard<std::mutex> lock(held_mutex);
    for (const auto& [given, entry_path] : held())
        if (entry_path == recorded) return true;
    return false;
}

// Drops `gone` (each line once) from the record as it is now, and the repeats of `once`: lines
// added meanwhile stay.
void drop_lines(const std::string& record, const std::vector<std::string>& gone, std::vector<std::string>& said,
                const std::vector<std::string>& once = {}) {
    kiv::records::Changes changes;
    for (const std::string& line : gone) changes.emplace_back(line, std::nullopt);
    try {
        const std::string damage = kiv::records::amend(record, changes, once);
        if (!damage.empty()) said.push_back(kiv::records::damage_note(record, damage));
    } catch (const kiv::files::FsError& e) {
        // the lines stay: a later start finds their temporaries gone
        said.push_back(e.what());
    }
}

}  // namespace

void SaveRecord::add(const std::string& temporary, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) kiv::files::fail(temporary);
    const auto fsid = fsid_of(fd);
    if (!fsid) kiv::files::fail(temporary);
    // where a file system has no id (a tmpfs of the box's kernel, a FUSE mount) no start could
    // tell its temporary from another file: no entry
    if (*fsid == 0) return;
    // said as its real path: the one a start takes (a save through a relative link says "..")
    const std::string recorded = real_path_of(fd).value_or(temporary);
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        held()[temporary] = recorded;  // until remove(), whether or not its entry is written
    }
    const std::string damage =
        kiv::records::append(record_, kiv::records::file_line({*fsid, static_cast<unsigned long long>(st.st_ino), recorded}));
    if (!damage.empty()) said_.push_back(kiv::records::damage_note(record_, damage) + " (replaced)");
}

void SaveRecord::remove(const std::string& temporary) {
    std::string recorded;
    {
        std::lock_guard<std::mutex> lock(held_mutex);
        const auto found = held().find(temporary);
        if (found == held().end()) return;  // never recorded
        recorded = found->second;
        held().erase(found);
    }
    const kiv::records::Contents now = kiv::records::read(record_);
    if (now.damaged()) return said_.push_back(kiv::records::damage_note(record_, now.damage));
    std::vector<std::string> gone;
    for (const std::string& line : kiv::records::lines_of(now.bytes)) {
        const auto entry = entry_of(line);
        if (entry && entry->path == recorded) gone.push_back(line);
    }
    drop_lines(record_, gone, said_);
}

namespace {

std::string strangers_note(const std::string& record, size_t strangers) {
    return record + ": " + std::to_string(strangers) +
           " entries named what no save of ours made; it was left alone and they were dropped";
}

// A forged or copied record names what it likes: only a real path, on a file system with an id,
// of a temporary's name may be ours. Judged without a look.
bool may_be_ours(const std::optional<Entry>& entry) {
    return entry && entry->fsid != 0 && plain_absolute(entry->path) && file_of_temporary(kiv::text::base_name(entry->path));
}

std::vector<std::vector<std::string>> claim(const std::string& record, std::vector<std::string>& said, size_t& strangers) {
    // Read without the lock: an entry of a save under way is held before it is written.
    const kiv::records::Contents now = kiv::records::read(record);
    if (now.damaged()) {
        said.push_back(kiv::records::damage_note(record, now.damage));
        return {};
    }
    std::vector<std::string> lines, paths, gone;
    kiv::records::Walk walk(record);
    for (std::string& line : kiv::records::lines_of(now.bytes)) {
        const auto entry = entry_of(line);
        if (!may_be_ours(entry)) {
            ++strangers;
            gone.push_back(line);
            continue;
        }
        if (is_held(entry->path)) continue;
        if (!walk.take(line)) continue;  // another pass looks at it, or said again
        paths.push_back(entry->path);
        lines.push_back(std::move(line));
    }
    drop_lines(record, gone, said, walk.repeated());
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : kiv::records::by_mount(paths)) {
        groups.emplace_back();
        for (size_t i : group) groups.back().push_back(lines[i]);
    }
    return groups;
}

std::vector<std::string> judge(const std::string& record, const std::vector<std::string>& lines, size_t& strangers) {
    // Judged without the lock: a disk that wakes up takes seconds, a share that sleeps for ever.
    std::vector<std::string> said, gone;
    auto stranger = [&](const std::string& line) {
        ++strangers;
        gone.push_back(line);
    };
    for (const std::string& line : lines) {
        const auto entry = entry_of(line);
        if (!may_be_ours(entry)) continue;  // taken by claim() alone
        const std::string_view name = kiv::text::base_name(entry->path);
        const std::string_view file = *file_of_temporary(name);
        const std::string folder = kiv::files::folder_of(entry->path);
        Fd at{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        const auto fsid = at.fd < 0 ? std::nullopt : fsid_of(at.fd);
        // its file system is not there now (a disk not mounted yet): the entry waits for it
        if (!fsid || *fsid != entry->fsid) continue;
        struct stat st {}, beside {};
        if (::fstatat(at.fd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) gone.push_back(line);
            continue;
        }
        // the file it was for lies beside it (a first backup's: the file it copies)
        auto lies_beside = [&](std::string_view file_name) {
            return ::fstatat(at.fd, std::string(file_name).c_str(), &beside, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(beside.st_mode);
        };
        const bool for_a_file =
            lies_beside(file) || (file.ends_with(".bak") && lies_beside(file.substr(0, file.size() - 4)));
        // a regular file of one name and the inode recorded: anything else there is not ours
        if (!for_a_file || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            static_cast<unsigned long long>(st.st_ino) != entry->inode) {
            stranger(line);
            continue;
        }
        if (is_held(entry->path)) continue;  // a save of this process has taken its name since
        if (::unlinkat(at.fd, std::string(name).c_str(), 0) != 0) {
            said.push_back(entry->path + ": " + std::strerror(errno));
            continue;
        }
        gone.push_back(line);
    }
    drop_lines(record, gone, said);
    for (const std::string& line : lines) kiv::records::release(record, line);
    return said;
}

}  // namespace

std::vector<std::vector<std::string>> claim_save_lines(const std::string& record, std::vector<std::string>* said) {
    std::vector<std::string> notes;
    size_t strangers = 0;
    auto groups = claim(record, notes, strangers);
    if (strangers) notes.push_back(strangers_note(record, strangers));
    if (said) said->insert(said->end(), notes.begin(), notes.end());
    return groups;
}

std::vector<std::string> judge_save_lines(const std::string& record, const std::vector<std::string>& lines) {
    size_t strangers = 0;
    auto said = judge(record, lines, strangers);
    if (strangers) said.push_back(strangers_note(record, strangers));
    return said;
}

std::vector<std::string> remove_leftover_temporaries(const std::string& record) {
    std::vector<std::string> said;
    size_t strangers = 0;
    for (const auto& group : claim(record, said, strangers))
        for (std::string& line : judge(record, group, strangers)) said.push_back(std::move(line));
    if (strangers) said.push_back(strangers_note(record, strangers));
    return said;
}

}  // namespace kiv::filemanager
