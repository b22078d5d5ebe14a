// Extracting an archive in the host's console: the tool by the archive's extension and its line.
// Every name goes through the one quoting function, so a name without "'" gives the plain
// 'name' form and no name can end the quoting.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::filemanager {

enum class ArchiveTool { Zip, Tar, Rar, SevenZip };

struct ToolTest {
    const char* collection;  // name of the file list module's extension collection
    ArchiveTool tool;
};

// The collections in the order they are tested; packages and anything else have no tool.
inline constexpr ToolTest kToolTests[] = {
    {"EXTENSIONS_ZIP", ArchiveTool::Zip},
    {"EXTENSIONS_TAR", ArchiveTool::Tar},
    {"EXTENSIONS_RAR", ArchiveTool::Rar},
    {"EXTENSIONS_ARCHIVE", ArchiveTool::SevenZip},
};

// The tool of the first collection that holds the (lower-cased) extension.
std::optional<ArchiveTool> archive_tool(const std::function<bool(const char* collection)>& holds);

// The line that unpacks `archive` into the folder `destination`, overwriting what is there.
std::string extraction_line(ArchiveTool tool, std::string_view archive, std::string_view destination);

// The line that lists the archive's members with their sizes; a tar's stream from `decompressor`
// (decompressor_of, tar_feed.h) where it is compressed, as the extraction has it: a tar tool that
// tells no compression by itself (busybox's, built without) lists it alike.
std::string listing_line(ArchiveTool tool, std::string_view archive, std::string_view decompressor = "cat");

// The bytes the members take once unpacked, as the output of `listing_line` gives them: the total
// line of unzip and unrar, the size column of tar's verbose lines, the "Size = " lines of 7za's
// technical listing. Nothing when the output names no size (the tool missing, an archive it
// cannot read); a listing cut short gives what it listed.
std::optional<unsigned long long> listed_size(ArchiveTool tool, std::string_view listing);

// A member as the tool's listing names it; `folder` for a folder of the archive.
struct Member {
    std::string path;
    unsigned long long size = 0;
    bool folder = false;
};

// The members of `listing_line`'s output: tar's verbose lines (an owner or group name may hold
// a blank: the size is the number before the date), unzip's lines between the dashes, 7za's
// "Path = " blocks, each name as member_path gives it. Nothing for unrar, whose names the listing
// cuts, and for an output that names no member. A backslash stays a character of a name here:
// what it means in a zip made on Windows is for its own directory to say (separators.h).
std::optional<std::vector<Member>> listed_members(ArchiveTool tool, std::string_view listing);

// A name an archive holds (or a tool's listing gives) as the tools and every system call read it:
// up to its first NUL byte. A zip's central directory may hold more bytes after one; nothing of
// them may reach a path.
std::string_view as_read(std::string_view name);

// A member's name as the tools write it below the folder they unpack to: as_read, without its
// leading "./" and "/".
std::string member_path(std::string_view name);

// The parts of a member's path below the folder, the one way a name from an archive becomes a
// path: as_read, split at each of `separators`, without the empty and "." parts, and without the
// ".." parts, which the tools leave out (`climbs` says there was one). Each part is a name a
// system call takes whole.
struct PathParts {
    std::vector<std::string> parts;
    bool climbs = false;
};
PathParts path_parts(std::string_view name, std::string_view separators = "/");

// Whether `status` is the one the tool's own documentation gives for a run that completed with
// warnings: unzip's 1 ("warnings, processing completed": a zip made on Windows with backslashes
// for separators, bytes before its first entry), 7za's 1 and unrar's 1 (non-fatal warnings). tar
// has none: its every other status than 0 is a failure. busybox's unzip, the box's own, ends
// with 1 on any error (a damaged entry too), each said on its error output (`said`) as "unzip: ...",
// which Info-ZIP's warnings never are: that 1 is a failure.
bool completed_with_warnings(ArchiveTool tool, int status, std::string_view said);

// The members a tar's listing samples before the console (the length of the whole is what its
// own records say, stream_length.h, or else the room watch's to keep): the first ones, until as
// many members or as many bytes of their data have been listed. Its whole listing would read
// (decompress) it all once more; ended there (at the header of the member that reaches the
// bytes), it has decompressed no more than those bytes. The first members tell where an archive
// lands; every one read here is read before the console opens (a plugin's 300 members would wait
// for two thirds of its stream), and the feed counts the rest as they pass.
inline constexpr size_t kSampledMembers = 64;
inline constexpr unsigned long long kSampledBytes = 8ULL << 20;
// Whether a tar listing (its whole lines) holds that sample.
bool sample_complete(std::string_view listing);

// What tar's whole listing says of an archive its tool cannot read to its end (damaged, cut short,
// or no tar at all), by the listing's exit status and error output: the first line there, where
// the tool says why (or ""); extracting it would fail the same way once part of it was written.
// Nothing for a listing that succeeded, and for a tool that is missing or cannot run.
std::optional<std::string> unreadable_tar(int status, std::string_view errors);

// The warnings a tool writes among the rest of its output, heard a part at a time as its console
// gets it (Info-ZIP's unzip and 7za write some on their standard output, among the names they
// unpack): the lines that begin with "warning" in any case, and the lines of 7za's "WARNINGS:"
// list below that heading (up to an empty line or one of its "Key = value" lines). At most
// kKept bytes of them are kept.
class WarningLines {
public:
    static constexpr size_t kKept = 16 << 10;
    void hear(std::string_view part);
    // The lines heard, the last one too once the output is over without a newline.
    std::vector<std::string> lines() const;

private:
    void line(std::string_view text);
    std::string partial_;  // a line not yet whole (its start: enough to tell a warning)
    bool listed_ = false;  // below 7za's heading
    size_t kept_ = 0;
    std::vector<std::string> lines_;
};

// unzip, 7za and unrar read "[", "]", "*", "?" and "\\" in an archive's name as a pattern: "Picons
// [1].zip" would name "Picons 1.zip". Such a name reaches them as a plain one for the same file,
// the path of a descriptor that the process `pid` holds open on it.
bool read_as_pattern(std::string_view archive);
std::string descriptor_path(long pid, int fd);

// `line` tied to a watchdog that ends the line's whole process group (the console runs it in a
// group of its own) as soon as a line can be read from `watch`, or its last writer is gone: the
// process that watches the tool writes there to stop it, and when it dies the tool goes with it.
// The line's exit status is the tool's, and it is written to `report` once the tool has ended: a
// line killed by a signal, which the host reports as status 0, writes nothing there.
std::string tethered(std::string_view watch, std::string_view report, std::string_view line);

// The console's one command: the waiting message is echoed, then the line runs, in one shell.
std::string echo_then(std::string_view message, std::string_view line);

// "echo " and a (translated) message as the shell reads it back: as written when it holds
// nothing the shell would take as syntax, else quoted, so an apostrophe of a translation can
// neither end the line nor stop the command after it.
std::string echo_command(std::string_view message);

}  // namespace kiv::filemanager
