// A zip made on MS-DOS or Windows names its members with backslashes for separators. unzip takes
// them so; 7za (for the .7z names that reach it) writes "picon\a.png" as one name. What 7za wrote
// that way moves, inside our own unpacking folder and before anything lands, to the path the name
// means, so the entries land where unzip would put them.
#pragma once

#include <string>
#include <vector>

namespace kiv::filemanager {

// Moves each entry of `folder` named as one of `names` (backslash_named, archives.h) to the path
// its backslashes mean, making the folders on the way; folders before what they hold. Nothing is
// followed through a link, and nothing leaves `folder`. An entry whose path is taken, that is
// not there, or whose name has an empty, "." or ".." part stays as it is. Gives "<name>: <reason>"
// of what could not be moved.
std::vector<std::string> mend_separators(const std::string& folder, std::vector<std::string> names);

}  // namespace kiv::filemanager
