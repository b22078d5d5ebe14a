// Unpacking an archive without ever writing outside the chosen folder through a link of its own.
// The tool unpacks into a new hidden folder, where nothing waits for it to follow; what it
// unpacked then moves in by renames, which replace a name and never write through it. The user's
// own links to folders are followed, as the box's tools follow them; a name that the folder holds
// as a link keeps its link; links that the archive brought and that lead outside the folder (and
// outside the folders the user's links led to) are removed.
#pragma once

#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "core/filemanager/archives.h"

namespace kiv::filemanager {

// The unpacking folder's name begins with this; the rest is random.
inline constexpr std::string_view kUnpackingPrefix = ".kiv-extracting-";

// Makes a new, empty unpacking folder inside `folder` (only the process may enter it) and gives
// its path with a trailing "/". Throws FsError.
std::string make_unpacking_folder(const std::string& folder);

// Where the members of an archive land, and whether each file system has room for them.
struct RoomShortage {
    std::string folder;  // a folder of that file system
    unsigned long long needed = 0;
    unsigned long long available = 0;
};
struct ExtractionPlan {
    std::string unpack_in;                   // the folder to make the unpacking folder in
    std::optional<RoomShortage> shortage;    // the first file system without room
};

// Each member's destination is found as the box's tools find it, through the links and mount
// points that are there now. The tool unpacks on one file system, which holds every member until
// they move in: the one that receives the most bytes, another destination, or else `spare` (the
// box's temporary folder). Every other file system the members land on needs their growth (new
// sizes minus the files they replace) and room for the largest replacement copy. Without members
// (a listing that gives none) the tool unpacks in `folder` and nothing is checked here.
// Throws FsError when `folder` cannot be reached.
ExtractionPlan plan_extraction(const std::string& folder, const std::optional<std::vector<Member>>& members,
                               const std::string& spare = {});

// Unpacking folders that an extraction of this process uses; others are leftovers.
void hold_unpacking(const std::string& unpacking);
void release_unpacking(const std::string& unpacking);

// The unpacking folders in `folder` that no extraction of this process uses (an interrupted
// extraction's), as paths.
std::vector<std::string> leftover_unpacking_folders(const std::string& folder);

// A record file of the unpacking folders that exist, so that a later start finds those of an
// extraction that was interrupted, wherever they are. Paths end with a NUL each.
void record_unpacking(const std::string& record, const std::string& unpacking, bool exists);
// The recorded folders that no extraction of this process uses; they leave the record.
std::vector<std::string> recorded_leftovers(const std::string& record);

// Paths relative to the chosen folder.
struct Placement {
    std::vector<std::string> outside_links;  // links of the archive that led outside the folder: removed
    std::vector<std::string> taken;          // left out: the folder holds the name as a link, or as a
                                             // folder where the archive has a file (or the reverse)
    std::vector<std::string> failures;       // "<path>: <reason>" of what could not be moved in
    std::vector<std::string> kept;           // those paths: the folder keeps what it had by the name
    std::vector<std::string> leftovers;      // unpacking folders for discard_unpacked: what was left
                                             // out, and the files that new ones replaced
};

// Moves what a tool unpacked into `unpacked` (made by make_unpacking_folder) into `folder`: a new
// name moves as a whole, a folder that is there already is entered, as is the folder a user's link
// leads to, a file of the same name is replaced (as the tools overwrite; never removed before its
// replacement is whole); a name that the folder holds as a link, or as another kind of entry,
// stays as it is and the archive's entry is left out (a link with the same text is already
// there). On another file system the entries are copied. The archive's links that lead outside
// the folder (and outside the folders the user's links led to) once every link on the way is
// followed are removed. Deleting is left to
// the caller (it takes long for many files): `unpacked`, with whatever was left out, and the
// replaced files are in `leftovers`. A link that leads to a folder is the user's, and entered,
// unless `links_record` (a file) holds it as one that an archive's placement left: each placement
// adds the archive's links to folders that stay, so that none of them ever carries a later
// extraction elsewhere (into a folder above a later chosen one, say).
Placement place_unpacked(const std::string& unpacked, const std::string& folder, const std::string& links_record = {});

// Removes an unpacking folder and everything in it, never following a link; gives "<path>:
// <reason>" of what stayed.
std::vector<std::string> discard_unpacked(const std::string& unpacked);

}  // namespace kiv::filemanager
