#include "core/player/play_links.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/filemanager/opening.h"
#include "core/paths.h"
#include "core/text.h"

namespace kiv::play_links {
namespace {

std::string base() { return paths::box("/tmp/kiv-play"); }

std::string decimal(unsigned long long n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + n % 10));
        n /= 10;
    } while (n);
    return digits;
}

std::string hex64(uint64_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, n >>= 4) out[size_t(i)] = kDigits[n & 15];
    return out;
}

// FNV-1a: a name that stays with the file, short and of plain letters.
uint64_t fingerprint(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool plain_extension(std::string_view ext) {
    if (ext.empty() || ext.size() > 16) return false;
    for (unsigned char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A process that still runs; a number beyond any process's is none.
bool runs(std::string_view pid_text) {
    if (pid_text.size() > 9) return false;
    long pid = 0;
    for (char c : pid_text) pid = pid * 10 + (c - '0');
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

void remove_folder(const std::string& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..") ::unlink((dir + "/" + std::string(name)).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(dir.c_str());
}

void make_folder(const std::string& dir, mode_t mode = 0700) {
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) throw std::system_error(errno, std::generic_category(), dir);
}

}  // namespace

bool host_takes(std::string_view path) { return text::is_valid_utf8(path); }

std::string folder() { return base() + "/" + decimal(static_cast<unsigned long long>(::getpid())); }

bool is_ours(std::string_view path) {
    const std::string own = folder() + "/";
    return path.size() > own.size() && path.substr(0, own.size()) == own &&
           path.find('/', own.size()) == std::string_view::npos;
}

void remove_leftovers() {
    const std::string root = base();
    const std::string own = decimal(static_cast<unsigned long long>(::getpid()));
    DIR* d = ::opendir(root.c_str());
    if (!d) return;
    std::vector<std::string> gone;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (all_digits(name) && name != own && !runs(name)) gone.emplace_back(name);
    }
    ::closedir(d);
    for (const std::string& name : gone) remove_folder(root + "/" + name);
}

std::string make(std::string_view path) {
    // the kernel reads a name up to its first NUL
    const std::string target(path.substr(0, path.find('\0')));
    static std::string cleaned_in;  // the box root whose leftovers this process has removed
    if (cleaned_in != paths::root()) {
        remove_leftovers();
        cleaned_in = paths::root();
    }
    make_folder(paths::box("/tmp"), 01777);  // the box always has it; a root of tests may not
    make_folder(base());
    const std::string dir = folder();
    make_folder(dir);
    const std::string ext = filemanager::extension_of(target);
    std::string link = dir + "/" + hex64(fingerprint(target));
    if (plain_extension(ext)) link += "." + ext;
    // in place of one of the same name, at once: a player of the same file keeps its way to it
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    if (::symlink(target.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0) {
        const int err = errno;
        ::unlink(fresh.c_str());
        throw std::system_error(err, std::generic_category(), link);
    }
    return link;
}

void remove(std::string_view link) {
    if (!is_ours(link)) return;
    ::unlink(std::string(link).c_str());
    ::rmdir(folder().c_str());  // only when it is empty
}

}  // namespace kiv::play_links
