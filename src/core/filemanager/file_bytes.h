// An archive's bytes as the readers of its own records take them (its stream's length, a zip's
// directory): read by this process where the file answers at once, or, for a file on a share,
// by a child of ours a stretch at a time. This process then holds no descriptor that reads such a
// file: the close of one waits for the share's server, even as the process ends, and a server that
// has just stopped answering would hold the GUI's exit.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace kiv::filemanager {

class FileBytes {
public:
    // Read here, from `fd` (the caller's, open for reading).
    static FileBytes read_here(int fd);
    // Read by children: `path` names the file (a descriptor's path of this process will do) and
    // `size` is its size, as a look at it gave it.
    static FileBytes by_children(std::string path, unsigned long long size);

    std::optional<unsigned long long> size() const;
    // `n` bytes at `at`, whole, or false: past the file's end, a read that failed, or more than
    // the children may copy in all (a few MiB: what the records take, not a whole archive).
    bool read(unsigned long long at, void* into, size_t n);

private:
    static constexpr unsigned long long kStretch = 64 << 10;  // what a child reads, at the least
    static constexpr unsigned long long kMostCopied = 16 << 20;
    int fd_ = -1;
    std::string path_;
    unsigned long long size_ = 0;
    std::map<unsigned long long, std::string> copied_;  // by their stretch's number
    unsigned long long copied_bytes_ = 0;
};

}  // namespace kiv::filemanager
