// The staging folders of an extraction: hidden folders of ours, on record (core/records.h) before
// they exist and marked inside, so that a later start removes what an interrupted extraction
// left, and never a folder of the user's that only looks like ours. Their removal takes the mark
// last and their record line only once the folder is gone, so a restart at any moment leaves a
// marked, recorded folder (which the next start removes) or nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/records.h"

namespace kiv::filemanager {

// The name of every folder an extraction makes begins with this; the rest is random.
inline constexpr std::string_view kUnpackingPrefix = kiv::records::kStagingPrefix;

// The record of a folder of ours could not be written: nothing was made.
class RecordError : public kiv::files::FsError {
public:
    using FsError::FsError;
};

// Lines for the log: a record's damage, what could not be removed.
using Notes = std::vector<std::string>;

// Makes a new folder of ours inside `in`, one per file system an extraction writes: the unpacking
// folder, and a folder for the placement's copies on each other one. It is held and on record
// (`record`) before it exists, and holds a mark that the record names. Only the process may enter
// it. Gives its real path (`in`'s links followed), as on record, with a trailing "/". A damaged
// record is replaced (said in `notes`). Throws RecordError when the record cannot be written and
// FsError when the folder cannot be made (its line is taken back then). No lock is held while `in`
// is resolved and the folder made: `in` may be on a share.
std::string make_unpacking_folder(const std::string& in, const std::string& record, Notes* notes = nullptr);

// The folder inside an unpacking folder that the tool unpacks into, with a trailing "/".
std::string tool_folder(const std::string& unpacking);
// The folder inside it where the placement keeps what waits or is left out.
std::string_view held_folder_name();

// make_unpacking_folder holds its folder for this process; released, a folder on record is what
// an earlier process left (a test's leftover).
void release_unpacking(const std::string& unpacking);

// The start's pass over the record, in two steps so that a share that does not answer holds only
// the lines of its own mount.
//
// The lines of folders that no extraction of this process uses, nor another pass: held by this
// pass now, in groups by the mount their folder lies on (each group is for a worker of its own).
// Lines that name no folder of ours go. Looks at no folder.
std::vector<std::vector<std::string>> claim_leftovers(const std::string& record, Notes* notes = nullptr);
// Looks at the folders of one group, with no lock held, and gives those that hold our mark: what
// an interrupted extraction left. They stay held and on record until discard_folders has removed
// them. A folder that was made and left before its mark was whole goes now; the lines of folders
// that are gone, or are not ours, are dropped (and the folders left alone); those whose folder
// above is not there now (a disk not mounted yet) wait. The other folders are given back.
std::vector<std::string> judge_leftovers(const std::string& record, const std::vector<std::string>& lines,
                                         Notes* notes = nullptr);
// Both, one group after the other.
std::vector<std::string> recorded_leftovers(const std::string& record, Notes* notes = nullptr);

// Removes a folder of ours and everything in it, never following a link nor entering another file
// system, its mark last: what stays keeps the mark. Gives "<path>: <reason>" of what stayed.
std::vector<std::string> discard_unpacked(const std::string& unpacked);

// discard_unpacked of each folder, then the lines of those that are gone leave the record, and
// the folders are given back (no longer held). Gives what the log should say.
Notes discard_folders(const std::string& record, const std::vector<std::string>& folders);

}  // namespace kiv::filemanager
