// Unpacking an archive without ever writing outside the chosen folder. The tool unpacks into a new
// hidden folder inside the chosen one, where nothing waits for it to follow (a link left by an
// earlier archive, or the user's own); what it unpacked then moves in by renames, which replace a
// name and never write through it. A name that the folder holds as a link keeps its link; links
// that the archive brought and that lead outside the folder are removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::filemanager {

// The unpacking folder's name begins with this; the rest is random.
inline constexpr std::string_view kUnpackingPrefix = ".kiv-extracting-";

// Makes a new, empty unpacking folder inside `folder` (only the process may enter it) and gives
// its path with a trailing "/". Throws FsError.
std::string make_unpacking_folder(const std::string& folder);

// Paths relative to the chosen folder.
struct Placement {
    std::vector<std::string> outside_links;  // links of the archive that led outside the folder: removed
    std::vector<std::string> taken;          // left out: the folder holds the name as a link, or as a
                                             // folder where the archive has a file (or the reverse)
    std::vector<std::string> failures;       // "<path>: <reason>" of what could not be moved in
    std::vector<std::string> leftovers;      // unpacking folders for discard_unpacked: what was left
                                             // out, and the files that new ones replaced
};

// Moves what a tool unpacked into `unpacked` (made by make_unpacking_folder in `folder`) into
// `folder`: a new name moves as a whole, a folder that is there already is entered, a file of
// the same name is replaced (as the tools overwrite); a name that the folder holds as a link, or as
// another kind of entry, stays as it is and the archive's entry is left out (a link with the same
// text is already there). Below a mount point the entries are copied. The archive's links that
// lead outside the folder once every link on the way is followed are removed. Deleting is left to
// the caller (it takes long for many files): `unpacked`, with whatever was left out, and the
// replaced files are in `leftovers`.
Placement place_unpacked(const std::string& unpacked, const std::string& folder);

// Removes an unpacking folder and everything in it, never following a link; gives "<path>:
// <reason>" of what stayed.
std::vector<std::string> discard_unpacked(const std::string& unpacked);

}  // namespace kiv::filemanager
