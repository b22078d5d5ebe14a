// Our records and marks: the small files through which a later start finds what an interrupted
// save or extraction left (in /etc/enigma2, and the marks in our staging folders). They are read
// and written here only, by one rule, since a start acts on what they say and an archive may be
// unpacked where they live: a record is a regular file of one name at its own name, read without
// following a link or waiting on a FIFO (O_NOFOLLOW, O_NONBLOCK, then fstat must say a regular
// file), no larger than kLimit, and written by replacing that name, never a link's target.
// Anything else at that name is damaged: none of it is trusted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

// Replaces the name with a record of `lines` (each written with its NUL; none: the name goes),
// whole or not at all. Throws kiv::files::FsError (EFBIG past kLimit).
void write(const std::string& path, const std::vector<std::string>& lines);

// Adds a line at the end, written through (synced) before it returns; the record and its folder
// are made when missing. A damaged record is replaced by one of this line: its damage is given
// back ("" otherwise). Throws kiv::files::FsError.
std::string append(const std::string& path, const std::string& line);

}  // namespace kiv::records
