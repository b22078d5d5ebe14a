#include "core/filemanager/entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/files.h"
#include "core/records.h"
#include "core/text.h"

namespace kiv::filemanager {

bool writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool is_mount_point(const std::string& path) {
    struct stat self {}, parent {};
    if (::lstat(path.c_str(), &self) != 0 || S_ISLNK(self.st_mode)) return false;
    // A folder's parent is its "..", a file's the folder that lists it (a file bound onto
    // another is a mount point too).
    std::string up = path;
    if (S_ISDIR(self.st_mode)) {
        if (up.back() != '/') up += '/';
        up += "..";
    } else {
        const size_t slash = up.rfind('/');
        up = slash == std::string::npos ? "." : slash == 0 ? "/" : up.substr(0, slash);
    }
    if (::lstat(up.c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

int make_folder(const std::string& path, unsigned mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int make_new_file(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int err = 0;
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    // The file is ours (O_EXCL): one that could not be written is not left behind empty or cut.
    if (err != 0) ::unlink(path.c_str());
    return err;
}

int rename_entry(const std::string& from, const std::string& to) {
    struct stat old_entry {}, existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        const bool same = ::lstat(from.c_str(), &old_entry) == 0 && old_entry.st_dev == existing.st_dev &&
                          old_entry.st_ino == existing.st_ino;
        if (!same) return EEXIST;
    }
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string> named_as_ours(const std::string& path) {
    const std::string top = kiv::files::without_trailing_slashes(path);
    const std::string name(kiv::text::base_name(top));
    if (kiv::records::is_ours(name)) return name;
    // the entry itself followed, as the copy follows it
    kiv::files::Fd folder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return std::nullopt;
    std::function<std::optional<std::string>(int, const std::string&)> walk =
        [&](int at, const std::string& rel) -> std::optional<std::string> {
        const int listing = ::dup(at);
        DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
        if (!dir) {
            if (listing >= 0) ::close(listing);
            return std::nullopt;
        }
        std::vector<std::string> folders;
        std::optional<std::string> found;
        while (dirent* e = ::readdir(dir)) {
            const std::string_view entry = e->d_name;
            if (entry == "." || entry == "..") continue;
            if (kiv::records::is_ours(entry)) {
                found = rel + "/" + std::string(entry);
                break;
            }
            struct stat st {};
            if (e->d_type == DT_DIR ||
                (e->d_type == DT_UNKNOWN && ::fstatat(at, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)))
                folders.emplace_back(entry);
        }
        ::closedir(dir);
        if (found) return found;
        for (const std::string& inner : folders) {
            kiv::files::Fd below(::openat(at, inner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (below.fd < 0) continue;
            if (auto deeper = walk(below.fd, rel + "/" + inner)) return deeper;
        }
        return std::nullopt;
    };
    return walk(folder.fd, name);
}

std::string error_text(int err, std::string_view path, std::string_view to) {
    std::string text = "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": '";
    text.append(path);
    text += "'";
    if (!to.empty()) {
        text += " -> '";
        text.append(to);
        text += "'";
    }
    return text;
}

}  // namespace kiv::filemanager
