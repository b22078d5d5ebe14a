// A zip made on MS-DOS or Windows may name its members with backslashes for separators. Its own
// central directory says, member by member, on which system each was written ("version made
// by"); the tools differ in what they do with such a name: Info-ZIP's unzip takes the backslashes
// of a FAT member for separators (unless its name holds a "/" too), busybox's unzip, 7za, and
// Info-ZIP for an NTFS or VFAT member write "docs\readme.txt" as one name. What a tool wrote that
// way moves, inside our own unpacking folder and before anything lands, to the path the name
// means, so the entries land alike whichever tool unpacked them. A member written on any other
// system keeps a backslash as a character of its name.
#pragma once

#include <string>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/filemanager/file_bytes.h"

namespace kiv::filemanager {

// A member made on FAT, NTFS or VFAT with a backslash in its name.
struct WindowsName {
    std::string name;     // as the tools write it (member_path, archives.h)
    bool folder = false;  // a folder: its name ends in a separator, or its MS-DOS attributes say so
};

// The members named so, from the zip's central directory (found from its end, a zip64 one too,
// behind bytes before the zip such as a self-extractor's), by the last end record whose directory
// is where it says: one in the zip's comment that says otherwise is not the zip's. Each name up to
// its first NUL byte, as the tools read it (as_read, archives.h). Nothing for a file that is no
// zip; what was read up to a damaged entry. Reads with pread: the file's offset stays.
std::vector<WindowsName> windows_names(int archive);
// The same of a file read as `archive` reads it (a file on a share: by children).
std::vector<WindowsName> windows_names(FileBytes& archive);

// The path such a name means below the folder: its parts at "\" and "/" (path_parts, archives.h)
// without the empty, "." and ".." ones, as Info-ZIP's unzip takes a FAT member's (a leading
// separator made no absolute path, a ".." never climbs); a folder's with a trailing "/". "" when
// no part is left.
std::string windows_path(const WindowsName& name);

// Listed members named so (by member_path) take the paths their names mean, and their kind.
void mean_windows_names(std::vector<Member>& members, const std::vector<WindowsName>& names);

// Moves each entry of `folder` that a tool wrote under one of `names` to the path it means
// (windows_path), making the folders on the way; folders before what they hold. A folder the tool
// wrote as an empty file becomes a folder. Nothing is followed through a link, and nothing is
// looked for or moved above `folder`. An entry whose path is taken, or whose name means no path,
// stays as it is; one that is not there (the tool wrote it where it means, or not at all) is left
// alone. Gives "<name>: <reason>" of what stayed.
std::vector<std::string> mend_separators(const std::string& folder, std::vector<WindowsName> names);

}  // namespace kiv::filemanager
