#include "core/filemanager/separators.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/files.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

using kiv::files::Fd;
using kiv::files::rename_new;

bool plain_part(const std::string& part) { return !part.empty() && part != "." && part != ".."; }

Fd folder_at(int at, const std::string& name) {
    return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

std::vector<std::string> mend_separators(const std::string& folder, std::vector<std::string> names) {
    std::vector<std::string> failures;
    if (names.empty()) return failures;
    // a folder's name is a start of its members' names
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    Fd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.fd < 0) {
        failures.push_back(folder + ": " + std::strerror(errno));
        return failures;
    }
    for (const std::string& name : names) {
        // where 7za wrote it: a "/" of the name still separates
        std::vector<std::string> path = kiv::text::split(name, '/');
        const std::string written = path.back();
        path.pop_back();
        std::vector<std::string> meant = kiv::text::split(written, '\\');
        if (!meant.empty() && meant.back().empty()) meant.pop_back();  // a folder's "picon\"
        if (written.find('\\') == std::string::npos || meant.empty() ||
            !std::all_of(path.begin(), path.end(), plain_part) ||
            !std::all_of(meant.begin(), meant.end(), plain_part))
            continue;
        Fd holder(::dup(top.fd));
        for (const std::string& part : path)
            if (holder.fd >= 0) holder = folder_at(holder.fd, part);
        struct stat entry {};
        if (holder.fd < 0 || ::fstatat(holder.fd, written.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
        Fd into(::dup(holder.fd));
        for (size_t i = 0; i + 1 < meant.size() && into.fd >= 0; ++i) {
            if (::mkdirat(into.fd, meant[i].c_str(), 0777) != 0 && errno != EEXIST) {
                into = Fd(-1);
                break;
            }
            into = folder_at(into.fd, meant[i]);
        }
        if (into.fd < 0) {
            failures.push_back(name + ": " + std::strerror(errno));
            continue;
        }
        if (rename_new(holder.fd, written, into.fd, meant.back()) == 0) continue;
        const int error = errno;
        // the folder's own entry, once a member's path has made it
        if (error == EEXIST && S_ISDIR(entry.st_mode) && ::unlinkat(holder.fd, written.c_str(), AT_REMOVEDIR) == 0)
            continue;
        failures.push_back(name + ": " + std::strerror(error));
    }
    return failures;
}

}  // namespace kiv::filemanager
