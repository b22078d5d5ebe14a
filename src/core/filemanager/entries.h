// Changes the file actions make to folder entries, and the tests they make first. Each change
// returns 0 or the error number, so the caller can pick its message by number; `error_text`
// words an error as the platform reports it ("[Errno 17] File exists: '/x'").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

// The process may write into `path` (access with W_OK).
bool writable(const std::string& path);

// `path` is the root of a mounted file system, or a file mounted over another: it sits on
// another device than the folder it is in, or it is its own parent. A missing path or a symbolic
// link is none.
bool is_mount_point(const std::string& path);

// A new folder with the given mode (the process's file-creation mask applies).
int make_folder(const std::string& path, unsigned mode = 0755);

// A new file holding `content`, made only when nothing of that name exists (EEXIST otherwise),
// so an existing file is never emptied.
int make_new_file(const std::string& path, std::string_view content);

// Renames `from` to `to`. Another entry already called `to` is never replaced (EEXIST); a `to`
// that is the same entry as `from` (a change of case on a FAT stick) is no clash.
int rename_entry(const std::string& from, const std::string& to);

// The first entry named as one of our records, marks or staging folders (records::is_ours, in any
// case) that a copy or move of `path` would make: `path` itself, or an entry in its tree when it
// is a folder (or a link to one; links below are not followed, as the copy keeps them links).
// Relative to `path`'s folder; nothing when there is none. What cannot be listed is passed over:
// the copy cannot read it either. A look through a whole tree, maybe on a share: never on the main
// loop.
std::optional<std::string> named_as_ours(const std::string& path);

// "[Errno N] <description>: '<path>'", or "... : '<path>' -> '<to>'" for a rename.
std::string error_text(int err, std::string_view path, std::string_view to = {});

}  // namespace kiv::filemanager
