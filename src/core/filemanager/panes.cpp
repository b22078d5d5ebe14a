#include "core/filemanager/panes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kiv::filemanager {

long refresh_interval_ms(double seconds) {
    double ms = seconds * 1000;
    if (!(ms >= 1)) return 1;  // also NaN
    if (ms > 2147483647.0) return 2147483647;
    return static_cast<long>(ms);
}

int read_folder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return errno ? errno : EIO;
    int error = 0;
    const int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // what the pane shows of it (a folder or a file) takes a look at it, a link's target too;
        // a name gone since, or a broken link, is the pane's to show or leave out
        struct stat st;
        ::fstatat(fd, entry->d_name, &st, 0);
    }
    ::closedir(dir);
    return error;
}

}  // namespace kiv::filemanager
