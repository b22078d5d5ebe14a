// Mount rules of the file manager: is a folder on a mounted file system, and the box form of a
// path of this machine.
#pragma once
#include <string>
#include <string_view>

namespace kiv::filemanager {

// True when `path` begins with one of the prefixes under which removable and network file
// systems are mounted ("/media/", "/mnt/", "/net/", "/run/").
bool under_mount_prefix(std::string_view path);

// True when `path` lies on one of the mount points of `mounts_text`: it equals a mount point or
// continues it with "/". "/" itself always counts as mounted; for a path under a mount prefix
// the root file system does not count, so an unplugged disk's empty folder is not taken for it.
bool is_mounted(std::string_view path, std::string_view mounts_text);

// Box form of a path of this machine: `root` (KIV_ROOT without trailing "/") removed from the
// front when the path lies inside it; any other path is returned as it is.
std::string to_box(std::string_view path, std::string_view root);

}  // namespace kiv::filemanager
