// Removal of skin and plugin folders: which folders are offered, the texts around the question,
// the names that are refused, and the deletion itself, which never leaves the listed folder: the
// target must be that folder plus one name and a real folder, links inside go as links, and a
// file system mounted inside is left in place.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::panel {

enum class Kind { skin, plugin };

// Box folder searched and deleted from, with its trailing "/".
std::string_view folder_of(Kind kind);
// Row ids of removable rows: "SKN_" or "PLG_" followed by the name.
std::string row_id(Kind kind, std::string_view name);
// The kind of a removable row's id (by its prefix), or nothing.
std::optional<Kind> removable_kind(std::string_view id);

// A folder entry counts when one of these files exists in it (tested in this order).
const std::vector<std::string_view>& marker_files(Kind kind);
// Names in `folder` (a real path, with or without trailing "/") whose folder holds a marker
// file, in the order the file system gives them; "." and ".." never count. `exists` tests a
// path as the host's fileExists does. Throws FsError when the folder cannot be listed.
std::vector<std::string> removable_names(const std::string& folder, Kind kind);

// Texts, before translation (each composed first, then translated as a whole).
std::string uninstall_description(std::string_view name);
// The skin folder in use, from the host's config.skin.primary_skin ("MySkin/skin.xml"): the part
// before its first "/"; empty for a skin file of the skin folder itself.
std::string skin_in_use(std::string_view primary_skin);
// Corvel, tManager and CorvelConfig, and the skin in use, are never removed.
bool is_protected(Kind kind, std::string_view name, std::string_view in_use = {});
std::string refusal_text(Kind kind, std::string_view name);
std::string question_text(Kind kind, std::string_view name);
std::string_view question_title(Kind kind);
std::string_view removed_text(Kind kind);
std::string_view not_removed_text(Kind kind);

// Why a target may not be deleted, checked again right before the deletion.
enum class TargetProblem {
    none,
    bad_name,       // empty, ".", "..", or a name with "/"
    missing,        // nothing there (or it cannot be looked at)
    not_a_folder,
    symbolic_link,  // refused: the link and what it points to stay
};
TargetProblem check_target(const std::string& folder, std::string_view name);
// A reason for the user, naming the path.
std::string describe(TargetProblem problem, const std::string& path);

struct RemovalReport {
    std::vector<std::string> kept_mounts;  // mount points left in place (real paths)
    std::vector<std::string> failures;     // "<path>: <reason>" of what could not be removed
    bool complete() const { return kept_mounts.empty() && failures.empty(); }
};

// Deletes folder + name with everything in it, without following symbolic links and without
// entering a folder on another file system or listed in `mount_points` (real paths). Checks
// the target first: a problem is reported in `failures` and nothing is touched.
RemovalReport remove_folder(const std::string& folder, std::string_view name,
                            const std::set<std::string>& mount_points = {});

}  // namespace kiv::panel
