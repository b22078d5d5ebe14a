// Unpacking an archive without ever writing outside the chosen folder through a link of its own,
// without filling a file system, and without leaving anything behind that a later start cannot
// tell from the user's. The tool unpacks into a new hidden folder of ours, where nothing waits for
// it to follow; what it unpacked then moves in by renames, which replace a name and never write
// through it. The user's own links to folders are followed, as the box's tools follow them; a
// name that the folder holds as a link keeps its link; links that the archive brought and that
// lead outside the folder (and outside the folders the user's links led to) are left out, and the
// others are on record before they land, so that no later extraction takes one for the user's.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/filemanager/staging.h"
#include "core/files.h"

namespace kiv::filemanager {

// ---------------------------------------------------------------- room

// What an extraction leaves free on a file system of `total` bytes: the box writes its settings,
// channel list and timers at any moment, and a full flash cuts them. The tool's writes between
// two looks of the watch, and the placement's copies, stay above it.
unsigned long long kept_free(unsigned long long total);

// The inodes an extraction leaves free on a file system of `total` inodes: a file system without
// one has no room for any new file, however many bytes it has.
unsigned long long kept_free_files(unsigned long long total);

// The room an extraction may use on the file system of an open folder: what users may still
// write there, and on a file system in RAM (tmpfs, ramfs) no more than the memory the box has
// available (MemAvailable of its /proc/meminfo) less what the UI keeps for itself; and the inodes
// users may still take there, where the file system counts them.
struct Room {
    unsigned long long free = 0;  // before `kept`
    unsigned long long kept = 0;  // kept_free of the file system
    bool memory = false;          // `free` is the memory's figure
    unsigned long long block = 4096;  // the file system's block: the least a file's data takes
    unsigned long long folder = 4096;  // what the folder looked at takes (a new one: what a folder takes)
    bool counts_files = false;       // the file system has a number of inodes
    unsigned long long files = 0;       // free inodes, before `files_kept`
    unsigned long long files_kept = 0;  // kept_free_files of the file system
    bool links_take_files = false;      // a hard link takes an inode of its own (tmpfs counts each name)
    // What may be written before `kept` is reached.
    unsigned long long usable() const { return free > kept ? free - kept : 0; }
    // The inodes that may be taken before `files_kept` is reached (no end where none are counted).
    unsigned long long usable_files() const {
        if (!counts_files) return ~0ULL;
        return files > files_kept ? files - files_kept : 0;
    }
};
// Throws FsError.
Room room_of(int folder);
Room room_at(const std::string& folder);

// The watch over the file system a tool unpacks to, from the room there before the tool's first
// byte: after each look, whether the tool must stop now so that what it may write before the next
// look cannot pass the reserve. From the first byte the room above the reserve stays at least
// twice what the tool wrote since the last look; once the tool has written more than it declared
// (and a margin for the file system's blocks), at least twice the most it ever wrote between two
// looks, as a tool whose figure was wrong may write in bursts. Past the reserve it stops at once.
// Inodes alike, where the file system counts them: the free ones above their reserve stay at
// least twice the most the tool took between two looks. The nearer a reserve is at the tool's
// pace, the sooner the next look.
class RoomWatch {
public:
    static constexpr std::chrono::milliseconds kLook{20};
    static constexpr std::chrono::milliseconds kSoonest{1};

    RoomWatch(const Room& start, unsigned long long declared);
    bool stops(const Room& now);
    // When to look again after the last look.
    std::chrono::milliseconds next_look() const { return next_; }

private:
    unsigned long long start_;
    unsigned long long last_;
    unsigned long long declared_;
    unsigned long long largest_ = 0;
    unsigned long long last_files_;
    unsigned long long largest_files_ = 0;
    std::chrono::milliseconds next_ = kLook;
};

// ---------------------------------------------------------------- where it unpacks

// Where the members of an archive land, and whether each file system has room for them.
struct RoomShortage {
    std::string folder;  // a folder of that file system
    unsigned long long needed = 0;
    Room room;
};
struct ExtractionPlan {
    std::string unpack_in;                 // the folder to make the unpacking folder in
    unsigned long long unpacked = 0;       // what the tool is expected to write there
    std::optional<RoomShortage> shortage;  // the first file system without room
    std::optional<Room> room;              // there, where it was looked at
};

// Each member's destination is found as the box's tools find it, through the links and mount
// points that are there now. The tool unpacks on one file system, which holds every member until
// they move in: the one that receives the most bytes, another destination, or else `spare` (the
// box's temporary folder). It needs room for all the members (at least `whole`, the figure of a
// compressed stream's own records, when the members are a sample of the archive's first ones).
// Every other file system the members land on needs their growth (new sizes minus the files they
// replace) and room for the largest replacement copy. Without members (a listing that gives none)
// the tool unpacks in `folder`, and only `whole` is checked. Each file system keeps kept_free.
// Throws FsError when `folder` cannot be reached.
ExtractionPlan plan_extraction(const std::string& folder, const std::optional<std::vector<Member>>& members,
                               const std::string& spare = {},
                               std::optional<unsigned long long> whole = std::nullopt);

// plan_extraction's members taken one at a time, as a count of a whole archive reads them: what
// it keeps is bounded whatever their number (the landings of the last folders looked at, and a
// few thousand of the names that replace a file where the tool does not unpack; beyond them each
// old file is looked at as its member comes).
class Landings {
public:
    explicit Landings(const std::string& folder);  // throws FsError
    ~Landings();
    Landings(const Landings&) = delete;
    Landings& operator=(const Landings&) = delete;
    void add(const Member& member);
    // The plan for the members added so far. Throws FsError.
    ExtractionPlan plan(const std::string& spare = {}, std::optional<unsigned long long> whole = std::nullopt);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A plan made from the first members of a tar alone may refuse, or let the feed stop, an archive
// whose later members land elsewhere (through a user's link onto another disk): whether the whole
// archive's members are to be counted before its console. Where the sample was the whole archive,
// never; else where the stream's own length (`whole`) did not fit where the first members land,
// or, where no record gives that length, where the room there holds less than kStreamPerByte times
// the archive's `compressed` size (more than its tar stream seldom is), so that a disk with room
// for any likely stream is never kept waiting by a second decompression.
inline constexpr unsigned long long kStreamPerByte = 10;
bool count_before_console(const ExtractionPlan& sampled, bool sampled_whole, std::optional<unsigned long long> whole,
                          unsigned long long compressed);

// ---------------------------------------------------------------- moving in

// Paths relative to the chosen folder.
struct Placement {
    std::vector<std::string> outside_links;  // links of the archive that led outside the folder: left out
    std::vector<std::string> shared;         // left out: second names of a file outside the archive
    std::vector<std::string> unrecorded;     // left out: links to folders (or to nothing) that could
                                             // not be put on record
    std::vector<std::string> taken;          // left out: the folder holds the name as a link, or as a
                                             // folder where the archive has a file (or the reverse)
    std::vector<std::string> ours;           // left out: named as our records, marks or staging folders
    std::vector<std::string> special;        // left out: no file, folder or link (a FIFO, a device ...)
    std::vector<std::string> damaged_records;  // for the log: records that are not ours (records.h)
    std::vector<std::string> failures;       // "<path>: <reason>" of what could not be moved in
    std::vector<std::string> kept;           // those paths: the folder keeps what it had by the name
    std::vector<std::string> leftovers;      // our folders, for discard_unpacked: the unpacking folder
                                             // with what was left out and the replaced files, and
                                             // the folders of the copies
};

// The records a placement keeps (files; each written whole or not at all).
struct Records {
    std::string links;    // the archives' links that stay: "F<fsid> <inode> <path>", NUL-ended
    std::string folders;  // the folders of ours that exist (make_unpacking_folder)
};

// The start's pass over the links record, in two steps so that a share that does not answer holds
// only the lines of its own mount. The lines that no other pass has taken, taken now, in groups by
// the mount their link lies on (each group for a worker of its own); lines that name no link go,
// and the repeats of a line this pass takes (records::Walk). Looks at no link.
std::vector<std::vector<std::string>> claim_link_lines(const std::string& record, Notes* notes = nullptr);
// Looks at the links of one group, with no lock held: a line whose path is no longer that link
// (or says it a second time) goes, one of the earlier form is said as a line of now, one whose
// disk is not there now waits. Then the lines are given back. Gives what the log should say.
Notes judge_link_lines(const std::string& record, const std::vector<std::string>& lines);

// Moves what the tool unpacked (tool_folder of `unpacking`) into `folder`.
//
// First what never lands is left out: an entry by the name of one of our records, marks or
// staging folders (core/records.h), a member that is no file, folder or link, and a regular file
// (or any other entry but a folder) with more names than the unpacked tree holds: a second name
// of a file outside the archive (busybox tar keeps "../" in a hard link's target). Then a new name moves as a whole, a folder that is there already is
// entered, as is the folder a user's link leads to, a file of the same name is replaced (as the
// tools overwrite; never removed before its replacement is whole); a name that the folder holds
// as a link, or as another kind of entry, stays as it is and the archive's entry is left out (a
// link with the same text is already there). On another file system the entries are copied,
// through a folder of ours there, each after a look at that file system's room and within it; an
// archive's hard links land there as links again. The archive's links land last: those that lead
// outside the folder (and outside the folders the user's links led to), once every link on the way
// is followed, are left out; those that lead to a folder (or to nothing yet) go on record first,
// and are left out when the record cannot be written.
//
// A link that leads to a folder is the user's, and entered, unless the record holds it (as it is
// now: one that a placement beside this one landed was on record first). No lock is held while
// entries move, nor any look at a path the records name. Deleting is left to the caller (it takes
// long for many files): see `leftovers`. `one_name_each`: the tool is known to have made no hard
// link (a tar whose stream held none: TarRoom::hard_links), so no file is looked at for a second
// name.
Placement place_unpacked(const std::string& unpacking, const std::string& folder, const Records& records = {},
                         bool one_name_each = false);

}  // namespace kiv::filemanager
