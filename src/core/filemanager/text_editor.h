// The text viewer's rules: the rows of a file (one per line, each ending in a single "\n", only the
// last may lack it), what editing and inserting do to them, and the backup copy before a save.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"

namespace kiv::filemanager {

// One line of a text: its bytes without the line end, and whether a line end followed.
struct LineSpan {
    size_t start;
    size_t length;
    bool ended;
};

// Universal line ends: "\n", "\r\n" and a lone "\r" each end a line. The last line counts when it
// has no end; an empty text has no lines. Byte-wise, so UTF-8 text splits at the same places as
// its decoded form.
std::vector<LineSpan> split_lines(std::string_view text);

// The same lines one at a time, for a reader that makes something of each as it goes.
class LineReader {
public:
    explicit LineReader(std::string_view text);
    // The next line into `line`; false once there is none.
    bool next(LineSpan& line) {
        if (at_ >= end_) return false;
        const char* stop = this->stop();
        line = {static_cast<size_t>(at_ - base_), static_cast<size_t>(stop - at_), stop != end_};
        if (stop == end_) {
            at_ = end_;
            return true;
        }
        at_ = stop + 1;
        if (*stop == '\r' && at_ < end_ && *at_ == '\n') ++at_;
        return true;
    }

private:
    // The first "\n" or "\r" at or after at_, end_ where none follows: most often in the block
    // looked at already (inline, a short line costs a few instructions), else in a later one.
    const char* stop() {
        if (at_ - block_ < 64) {
            const uint64_t ahead = ends_ & (~0ULL << (at_ - block_));
            if (ahead != 0) return block_ + std::countr_zero(ahead);
        }
        return later_stop();
    }
    const char* later_stop();

    const char* base_;
    const char* end_;
    const char* at_;
    // The text is looked at 64 bytes at a time, each block's line ends a bit each: the next end
    // is a count of zero bits, where a look of the C library's own per line costs more than a
    // short line, and "\r" is found in the same look as "\n".
    const char* block_;   // base_ plus a multiple of 64
    uint64_t ends_ = 0;   // the line ends of block_'s 64 bytes (none past end_)
};

// The "\n" bytes of a text (the rows a text of "\n" line ends has, less one).
size_t newline_count(std::string_view text);

// The row of a line: its text with "\n" when a line end followed.
std::string row_of(std::string_view text, const LineSpan& line);

// The rules below take a row's characters of any width (`begin` ... `end`: the bytes of a
// std::string, or the characters of a Python text of any kind); those that make a text write it
// to `out` and give the end of what they wrote: a long row's text is made once, where it is wanted.

// Whether a row lacks its line end: the last row gains one before a row is inserted after it.
template <class It>
bool lacks_line_end(It begin, It end) {
    return begin == end || *std::prev(end) != '\n';
}
inline bool lacks_line_end(std::string_view row) { return lacks_line_end(row.begin(), row.end()); }

// The text the keyboard opens with for a row, no longer than the row: a row that ends with "\n"
// loses every "\n" in it.
template <class It, class Out>
Out copy_edit_text(It begin, It end, Out out) {
    if (lacks_line_end(begin, end)) return std::copy(begin, end, out);
    return std::remove_copy(begin, end, out, '\n');
}
std::string edit_text(std::string_view row);

// A row with its line end: the row a typed text becomes, and a last row that gains its end.
template <class It, class Out>
Out copy_with_line_end(It begin, It end, Out out) {
    out = std::copy(begin, end, out);
    *out++ = '\n';
    return out;
}
inline std::string typed_row(std::string_view typed) {
    std::string row;
    copy_with_line_end(typed.begin(), typed.end(), std::back_inserter(row));
    return row;
}

// A place to insert a row among `count` rows, clamped to 0 ... count.
size_t insert_position(long index, size_t count);

// A row that can be removed or replaced: `index` when it names one of `count` rows.
bool names_a_row(long index, size_t count);

// Writes a save over `path` (a symbolic link followed). A file with no other name is replaced in
// one step through a new file renamed over it (kiv::files::replace_file: a reader sees the old or
// the new content, a failure leaves the old; `made` is told of that new file before it is
// written). A file with other names (hard links) is written in place, as editors do, so every
// name keeps showing the same file, on any file system: only the blocks that change are
// written, and the room they take is reserved first (or, where the file system reserves none,
// found free), so a full disk fails before the file changes and leaves the file, byte for byte,
// and the free space as they were. Sizes are 64-bit on every build. Throws kiv::files::FsError.
void write_text_file(const std::string& path, std::string_view content, unsigned new_mode,
                     const kiv::files::TemporaryMade& made = {});

// The copy of `path` that a save keeps as `path` + ".bak": made beside it under a temporary name
// (the same bytes and mode, a sparse file's holes kept, read a piece at a time whatever its size;
// `made` is told of it before it is written) and put in place, over an older backup in one step,
// only by keep(); dropped otherwise, so a save that fails leaves neither the backup nor the room
// it took. Throws kiv::files::FsError.
class Backup {
public:
    explicit Backup(const std::string& path, const kiv::files::TemporaryMade& made = {});
    ~Backup();
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    void keep();

private:
    void copy(int from, int to, const std::string& path, unsigned mode);

    std::string name_;
    std::string temporary_;
};

// Backup(path).keep().
void write_backup(const std::string& path);

// Removes the backup that a save of `path` would replace (`path` + ".bak", its links followed),
// to give its room to the save: only a regular file of one name on the file system of `near`
// (where the room is wanted), and never the file `path` itself. True when it was removed.
bool free_older_backup(const std::string& path, const std::string& near);

// Why a save that asked for a backup made none.
enum class NoBackup {
    None,         // there is one, or none was asked for
    LeadsToFile,  // the backup name leads to the file itself (a link to it): a copy put there would undo the save
    NoRoom,       // the disk holds the file's new content but not a copy beside it as well
    Failed,       // the copy could not be made or put in place
};

// What a save came to: why the file was not written ("" when it was), and why no backup was made
// although one was asked for (`no_backup`, "" when there is one, or none was asked for; the
// details for the log, naming no temporary file).
struct SaveOutcome {
    std::string failure;
    NoBackup why = NoBackup::None;
    std::string no_backup;
    std::string refused_kind;  // Failed as the file is no regular file (kiv::files::NotRegular): what it is
};

// Whether the backup name of `path` (`path` + ".bak", its links followed) is the very name of
// the file (its links followed): a copy renamed there would put the old text back. A second,
// hard-linked name of the file is another name, and no such case.
bool backup_is_the_file(const std::string& path);

// A save of `content` over `path` (write_text_file), with `backup` after the backup copy, which
// is kept only once the file is written. The file comes first, then the new copy, then the
// older backup: where the copy and the write do not both fit, the older backup goes first when
// its room makes them fit, and otherwise no copy is made and the older backup stays (judged by
// the sizes before anything is written, so the disk is not filled to its end first). A write
// that finds the disk full all the same takes the older backup's room where that is enough, else
// the new copy's, and is tried again. A save that fails leaves the file as it was and the new copy
// unmade; one whose copy cannot be made goes ahead without it, the older backup kept. A backup
// name that leads to the file itself gets no copy. `made` is told of each temporary file; no
// failure names one (a backup's is said as the backup, the write's as the file).
SaveOutcome save_text(const std::string& path, std::string_view content, unsigned new_mode, bool backup,
                      const kiv::files::TemporaryMade& made = {});

// The record of the temporary files that saves make beside the files they write, so that a
// start after an interrupted save (the process killed, the power cut) removes what it left, and
// nothing else: an entry names a temporary by its real path, file system and inode, and is written
// through (synced) before anything goes into the temporary. Entries of this process's saves under
// way are held. Read and written by the rule of core/records.h, each time briefly: a small save
// does it on the main loop.
class SaveRecord {
public:
    explicit SaveRecord(std::string record) : record_(std::move(record)) {}
    // Records a temporary just made (`fd` open on it), and holds it. Throws kiv::files::FsError
    // when the entry cannot be written through (a full or read-only folder): a crash would then
    // leave the temporary behind. A damaged record is replaced. On a file system without an id
    // (files::fsid_of gives 0: a tmpfs of the box's kernel, a FUSE mount) nothing is recorded: no
    // start could tell its temporary from another file there.
    void add(const std::string& temporary, int fd);
    // Once a temporary that add() was given is gone (renamed or removed): no longer held, and its
    // entry dropped. A record that cannot be rewritten keeps the entry, which a later start finds
    // gone.
    void remove(const std::string& temporary);
    // What the log should say of the record: its damage, a rewrite that failed.
    const std::vector<std::string>& said() const { return said_; }

private:
    std::string record_;
    std::vector<std::string> said_;
};

// The start's pass over the record, in two steps so that a share that does not answer holds only
// the entries of its own mount.
//
// The entries that no save of this process holds, nor another pass: taken by this pass now, in
// groups by the mount their temporary lies on (each group for a worker of its own). Those that
// cannot be a save's whatever lies there (see judge_save_lines) go at once, and so do the repeats
// of a line this pass takes (records::Walk). Looks at no temporary. What the log should say goes
// into `said`.
std::vector<std::vector<std::string>> claim_save_lines(const std::string& record, std::vector<std::string>* said);
// Looks at the temporaries of one group, with no lock held. A recorded temporary is removed only
// when it is what a save made: its recorded path absolute, without "." or ".." parts (nor empty
// ones), on a file system with an id (not 0) that is the recorded one, of a temporary's name
// ("." + the name of the file it was for + "." + six of mkstemp's letters) beside the file it was
// for (for a first backup's, the file it copies), a regular file of one name and of the recorded
// inode. Nothing else is ever removed on the word of the record.
// An entry whose file system is not there now (a disk not mounted yet) stays for a later start;
// the others go once looked at. Gives what the log should say: "<path>: <reason>" of what could
// not be removed (and stays recorded), the record's damage, and the entries that named something
// else.
std::vector<std::string> judge_save_lines(const std::string& record, const std::vector<std::string>& lines);
// Both, one group after the other.
std::vector<std::string> remove_leftover_temporaries(const std::string& record);

}  // namespace kiv::filemanager
