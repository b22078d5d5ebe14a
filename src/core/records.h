// Our records and marks: the small files through which a later start finds what an interrupted
// save or extraction left (in /etc/enigma2, and the marks in our staging folders). They are read
// and written here only, by one rule, since a start acts on what they say and an archive may be
// unpacked where they live: a record is a regular file of one name at its own name, read without
// following a link or waiting on a FIFO (O_NOFOLLOW, O_NONBLOCK, then fstat must say a regular
// file), no larger than kLimit, and written by replacing that name, never a link's target.
// Anything else at that name is damaged: none of it is trusted.
//
// A record names paths on any disk, a share among them, and a look at a path on a share that does
// not answer (the NAS asleep, a cloud mount offline) waits for as long as it sleeps. So the lock of
// a record covers its read-modify-write in /etc/enigma2 and nothing else: what a line says is
// judged without it, then applied to the record as it is by then (re-read under the lock; lines
// others added meanwhile stay). A start pass looks at the paths of each mount on a worker of its
// own, so a share that sleeps holds only its own lines.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::records {

// The names of our records, marks and staging folders. An archive never brings an entry of
// such a name, in any folder and in any case (a FAT disk does not tell the cases apart).
inline constexpr std::string_view kSaveTemporaries = ".kiv-save-temporaries";
inline constexpr std::string_view kUnpacking = ".kiv-unpacking";
inline constexpr std::string_view kArchiveLinks = ".kiv-archive-links";
inline constexpr std::string_view kMark = ".kiv-mark";
inline constexpr std::string_view kStagingPrefix = ".kiv-extracting-";
bool is_ours(std::string_view name);

// The box's folder of records.
inline constexpr std::string_view kFolder = "/etc/enigma2/";
// The record of that name there (under the test root, where one is set).
std::string in_box(std::string_view name);

// A record holds a line for each temporary of a save under way, each staging folder of an
// extraction under way or left by an interrupted one, and each archive's link to a folder that
// stays: some hundreds of lines at most. Past this it is not ours, and reading or rewriting it
// stays within a few ms of the box even on the main loop.
inline constexpr size_t kLimit = 256 << 10;

struct Contents {
    std::string bytes;
    bool missing = false;  // nothing at the name
    std::string damage;    // why the name holds no record of ours ("" when it does, or nothing)
    bool damaged() const { return !damage.empty(); }
};

// The record at `name` in the open folder `folder` (AT_FDCWD: a path). Never throws, never waits.
Contents read_at(int folder, const std::string& name, size_t limit = kLimit);
Contents read(const std::string& path, size_t limit = kLimit);

// Its lines: each ends with a NUL; a last piece without one (cut short) is no line.
std::vector<std::string> lines_of(const std::string& bytes);

// "<path>: damaged, not trusted: <why>", for the log.
std::string damage_note(const std::string& path, const std::string& why);

// A line that names a file by the id of its file system (files::fsid_of) and its inode, as the
// records of the save's temporaries and of the archives' links have it:
// "F<file system id, hex> <inode> <path>".
struct FileLine {
    unsigned long long fsid = 0;
    unsigned long long inode = 0;
    std::string path;
};
std::string file_line(const FileLine& line);
// Nothing for a line of another form.
std::optional<FileLine> parse_file_line(const std::string& line);

// The read-modify-write of a record: one thread of this process at a time, for the time it reads,
// changes and writes the record, and for nothing else.
class Lock {
public:
    explicit Lock(const std::string& record);
    // Only when no other thread holds it now: see held().
    Lock(const std::string& record, std::try_to_lock_t);
    bool held() const { return lock_.owns_lock(); }

private:
    std::unique_lock<std::mutex> lock_;
};

// Replaces the name with a record of `lines` (each written with its NUL; none: the name goes),
// whole or not at all, through a temporary beside it (is_rewrite_temporary). Call it with the
// record's Lock held. Throws kiv::files::FsError (EFBIG past kLimit).
void write(const std::string& path, const std::vector<std::string>& lines);

// Adds a line at the end, written through (synced) before it returns; the record and its folder
// are made when missing. A damaged record is replaced by one of this line: its damage is given
// back ("" otherwise). Takes the record's Lock. Throws kiv::files::FsError.
std::string append(const std::string& path, const std::string& line);

// What a damaged record comes to when lines are added.
enum class Damaged {
    Replaced,  // a record of the new lines takes its place
    Kept,      // it stays as it is, and nothing is added
};

// Adds `lines` at the end of the record as it is now, under its Lock (a missing record is made).
// Gives back the damage of a damaged record ("" otherwise). Throws kiv::files::FsError.
std::string add_lines(const std::string& path, const std::vector<std::string>& lines, Damaged damaged);

// Changes to the lines of a record: each named line, once (a line that is there twice, added
// again meanwhile, stays once), goes (nothing) or becomes the new text.
using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Applies `changes` to the record as it is now, under its Lock: lines others added meanwhile stay,
// and a line no longer there is no change. Each line of `once` stays where it first stands and
// goes wherever the record says it again: however often that is applied, the line stays. A damaged
// record is left as it is: its damage is given back. Throws kiv::files::FsError when it cannot be
// rewritten.
std::string amend(const std::string& path, const Changes& changes, const std::vector<std::string>& once = {});

// Lines that a start pass has taken to look at: a later pass (the file manager opened again while
// a share still sleeps) leaves them to it, so a share that does not answer holds one worker however
// often the file manager starts. False when the line is taken already.
bool claim(const std::string& path, const std::string& line);
void release(const std::string& path, const std::string& line);

// A start pass's walk through the lines of a record as it read them. A line is claimed the first
// time the pass meets it; met again (the record says it twice), it is a repeat, which only the pass
// that holds its claim drops, through amend's `once`. So two passes at once (the file manager
// opened twice quickly) never drop a line between them, nor a pass that read the record before
// another one dropped its repeats.
class Walk {
public:
    explicit Walk(std::string record) : record_(std::move(record)) {}
    // True the first time this pass meets `line`, when it claims it now.
    bool take(const std::string& line);
    // The lines it holds that the record says more than once: amend's `once`.
    const std::vector<std::string>& repeated() const { return repeated_; }

private:
    std::string record_;
    std::map<std::string, bool> met_;  // whether this pass holds the line
    std::vector<std::string> repeated_;
};

// Groups `paths` by the mount that holds each (the longest mount point of the process's own mount
// table that is a whole-part prefix of it: recorded paths are this process's real paths, under a
// test root too), in the order of their first path. Gives the positions of the paths. Looks at
// none of them.
std::vector<std::vector<size_t>> by_mount(const std::vector<std::string>& paths);

// Whether `name` is what a rewrite of the record `record_name` writes before it takes the
// record's name (kiv::files::replace_name): "." + the record's name + "." + six of mkstemp's
// letters.
bool is_rewrite_temporary(std::string_view name, std::string_view record_name);

// What a cut (a power cut, a GUI restart) left of a rewrite of the record: its temporaries beside
// it, each removed only when it is a regular file of one name; under the record's Lock, so never
// the temporary of a rewrite of this process under way (while one holds the Lock, they wait for a
// later start). Gives "<path>: <reason>" of what stays.
std::vector<std::string> remove_rewrite_leftovers(const std::string& path);

}  // namespace kiv::records
