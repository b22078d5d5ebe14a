/*
 * Finds removable skin and plugin folders, supplies the texts shown around a removal, and deletes
 * a chosen folder. Deletion checks the target by path, then opens it relative to its parent and
 * descends through open descriptors, so later steps do not look up the whole path again. Failures
 * and mount points gather in one RemovalReport while the rest of the tree is still worked through.
 * The protected names are tested by a separate function that the deletion does not call, so a
 * caller has to ask it first.
 */
#include "core/panel/removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/files.h"

namespace kiv::panel {

std::string_view folder_of(Kind kind) {
    return kind == Kind::skin ? "/usr/share/enigma2/" : "/usr/lib/enigma2/python/Plugins/Extensions/";
}

std::string row_id(Kind kind, std::string_view name) {
    return std::string(kind == Kind::skin ? "SKN_" : "PLG_") + std::string(name);
}

// Reverses the prefix of row_id only; the name is the rest of the id, from offset 4. An id shorter
// than that matches neither prefix.
std::optional<Kind> removable_kind(std::string_view id) {
    if (id.substr(0, 4) == "SKN_") return Kind::skin;
    if (id.substr(0, 4) == "PLG_") return Kind::plugin;
    return std::nullopt;
}

// Both lists are built once and live until the program ends, so the returned reference stays
// valid.
const std::vector<std::string_view>& marker_files(Kind kind) {
    static const std::vector<std::string_view> skin{"skin.xml"};
    static const std::vector<std::string_view> plugin{"plugin.pyc", "plugin.py", "plugin.so"};
    return kind == Kind::skin ? skin : plugin;
}

namespace {

// Adds a "/" only when the folder lacks one, so paths built from "/a" and "/a/" are the same. The
// mount point comparison relies on that single spelling.
std::string joined(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// Closes the directory on every way out of the listing, including an exception while names are
// being added.
struct Dir {
    DIR* d;
    ~Dir() {
        if (d) closedir(d);
    }
};

}  // namespace

std::vector<std::string> removable_names(const std::string& folder, Kind kind) {
    Dir dir{opendir(folder.c_str())};
    if (!dir.d) kiv::files::fail(folder);
    std::vector<std::string> names;
    std::string path;
    while (dirent* e = readdir(dir.d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        for (std::string_view marker : marker_files(kind)) {
            path = joined(folder, name);
            path += '/';
            path += marker;
            // access follows links, so a linked folder with a readable marker is listed here,
            // although check_target later refuses to delete it.
            if (access(path.c_str(), R_OK) == 0) {
                names.emplace_back(name);
                // One marker is enough; going on would list a plugin holding both plugin.py and
                // plugin.pyc twice.
                break;
            }
        }
    }
    return names;
}

std::string uninstall_description(std::string_view name) {
    return "Press OK to uninstall " + std::string(name) + ".";
}

std::string skin_in_use(std::string_view primary_skin) {
    const size_t slash = primary_skin.find('/');
    // "MySkin/skin.xml" gives "MySkin"; plain "skin.xml" has no slash and gives an empty string,
    // which is_protected takes as no folder in use.
    return slash == std::string_view::npos ? std::string() : std::string(primary_skin.substr(0, slash));
}

// The comparison is exact, letter case included, and in_use matters only for skins.
bool is_protected(Kind kind, std::string_view name, std::string_view in_use) {
    if (kind == Kind::skin) return name == "Corvel" || (!in_use.empty() && name == in_use);
    return name == "tManager" || name == "CorvelConfig";
}

std::string refusal_text(Kind kind, std::string_view name) {
    if (kind == Kind::skin)
        return "Sorry but you can not remove " + std::string(name) + ", because " + std::string(name) +
               " is default skin. Choose another one.";
    return "Sorry but you can not remove " + std::string(name) + ". Choose another one.";
}

std::string question_text(Kind kind, std::string_view name) {
    return "Are you sure you want permanently remove " + std::string(name) +
           (kind == Kind::skin ? " skin?" : " plugin?");
}

std::string_view question_title(Kind kind) { return kind == Kind::skin ? "Remove skin?" : "Remove Plugin?"; }

std::string_view removed_text(Kind kind) {
    return kind == Kind::skin ? "Skin has been removed!" : "Plugin has been removed!";
}

std::string_view not_removed_text(Kind kind) {
    return kind == Kind::skin ? "Skin could not be removed!" : "Plugin could not be removed!";
}

TargetProblem check_target(const std::string& folder, std::string_view name) {
    // A slash or ".." would lead out of the folder. A NUL byte would cut the path at c_str(), so
    // that another entry than the one named would be examined.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return TargetProblem::bad_name;
    struct stat st;
    // lstat looks at the entry itself; stat would follow a link and report the folder behind it as
    // a real one.
    if (lstat(joined(folder, name).c_str(), &st) != 0) return TargetProblem::missing;
    if (S_ISLNK(st.st_mode)) return TargetProblem::symbolic_link;
    if (!S_ISDIR(st.st_mode)) return TargetProblem::not_a_folder;
    return TargetProblem::none;
}

std::string describe(TargetProblem problem, const std::string& path) {
    switch (problem) {
        case TargetProblem::none: return path;
        case TargetProblem::bad_name: return path + ": not one folder of the listed place";
        case TargetProblem::missing: return path + ": no such folder";
        case TargetProblem::not_a_folder: return path + ": not a folder";
        case TargetProblem::symbolic_link:
            return path + ": a symbolic link; neither it nor what it points to is removed";
    }
    return path;
}

namespace {

// Two methods call each other: folder decides whether a directory may be entered and removes it
// afterwards, empty clears its contents. Both return true when something stayed behind, and each
// such case has already put a line in the report. The object keeps references, so the mount set
// and the report must outlive it.
class Remover {
public:
    Remover(const std::set<std::string>& mounts, RemovalReport& report) : mounts_(mounts), report_(report) {}

    // Empties the open folder `fd` (at `path`); true when something had to stay in it.
    bool empty(int fd, const std::string& path, dev_t device) {
        // The names are collected first, so nothing is deleted while the folder is still being
        // read.
        std::vector<std::pair<std::string, unsigned char>> entries;
        if (!kiv::files::list_folder(fd, [&](std::string_view name, unsigned char type) { entries.emplace_back(name, type); }))
            return failed(path);
        bool left = false;
        for (const auto& [name, type] : entries) {
            // Some file systems do not report entry types. An unknown entry is tried as a folder,
            // and the open settles what it is.
            if (type == DT_DIR || type == DT_UNKNOWN) {
                const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) {
                    left |= folder(fd, child, path + "/" + name, name, device);
                    continue;
                }
                // ENOTDIR and ELOOP mean a link or another non-folder, which is unlinked below.
                // Other errors, such as a denied permission, are recorded and the remaining
                // entries still get their turn.
                if (errno != ENOTDIR && errno != ELOOP) {
                    left |= failed(path + "/" + name);
                    continue;
                }
                // not a folder after all (a link or a file of unknown type): goes as itself
            }
            // With flags 0 this removes a file or the link itself, never a directory or a link's
            // target.
            if (unlinkat(fd, name.c_str(), 0) != 0) left |= failed(path + "/" + name);
        }
        return left;
    }

    // A folder opened as `child` inside `parent`: stays when it holds another file system,
    // else is emptied and removed.
    bool folder(int parent, int child, const std::string& path, const std::string& name, dev_t device) {
        struct stat st;
        if (fstat(child, &st) != 0) {
            close(child);
            return failed(path);
        }
        // The device number reveals another file system, but a bind mount from the same one has
        // the same number, so the path is looked up as well. The set must spell paths as they are
        // built here.
        if (st.st_dev != device || (!mounts_.empty() && mounts_.count(path))) {
            close(child);
            report_.kept_mounts.push_back(path);
            return true;
        }
        // Recursion keeps the descriptors of all enclosing folders open, so deep nesting uses one
        // or more per level. This method closes child on each return; parent stays the caller's.
        const bool left = empty(child, path, device);
        close(child);
        // No removal is tried on a folder that still holds something: it would fail, and add a
        // second failure line for a cause already reported.
        if (left) return true;
        if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return failed(path);
        return false;
    }

private:
    // Reads errno, so it has to run straight after the failing call. It returns true so that
    // callers can fold it into their own result.
    bool failed(const std::string& path) {
        report_.failures.push_back(path + ": " + std::strerror(errno));
        return true;
    }

    const std::set<std::string>& mounts_;
    RemovalReport& report_;
};

}  // namespace

RemovalReport remove_folder(const std::string& folder, std::string_view name, const std::set<std::string>& mount_points) {
    RemovalReport report;
    const std::string path = joined(folder, name);
    const TargetProblem problem = check_target(folder, name);
    if (problem != TargetProblem::none) {
        report.failures.push_back(describe(problem, path));
        return report;
    }
    const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        report.failures.push_back(folder + ": " + std::strerror(errno));
        return report;
    }
    struct stat parent_st;
    fstat(parent, &parent_st);
    // O_NOFOLLOW: a link put in the folder's place after the check is refused here
    const int top = openat(parent, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) {
        // A link opened with O_DIRECTORY and O_NOFOLLOW can give either error. The text is made
        // before close, which could change errno.
        report.failures.push_back(errno == ELOOP || errno == ENOTDIR
                                      ? describe(TargetProblem::symbolic_link, path)
                                      : path + ": " + std::strerror(errno));
        close(parent);
        return report;
    }
    Remover remover(mount_points, report);
    // The parent's device is the reference, so a target that is itself a mount of another file
    // system is kept too. The result can be dropped because the report already holds whatever
    // stayed.
    remover.folder(parent, top, path, std::string(name), parent_st.st_dev);
    close(parent);
    return report;
}

}  // namespace kiv::panel
