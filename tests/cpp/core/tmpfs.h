// A tmpfs on a folder of the test, unmounted when it ends whatever ends it (a failed ASSERT, an
// exception): a failing test leaves nothing mounted, and its folder can go after it.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

class Tmpfs {
public:
    // `size` as mount takes it ("64k", "16m").
    Tmpfs(const std::string& dir, const std::string& size) : dir_(dir) {
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
            mounted_ = true;
        else
            reason = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
    }
    ~Tmpfs() { unmount(); }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    // Before the test ends. Should something still use it, it is detached all the same (nothing
    // stays mounted) and the test fails: false.
    bool unmount() {
        if (!mounted_) return true;
        mounted_ = false;
        if (::umount(dir_.c_str()) == 0) return true;
        const int error = errno;
        ::umount2(dir_.c_str(), MNT_DETACH);
        ADD_FAILURE() << "umount " << dir_ << ": " << std::strerror(error);
        return false;
    }

    // Why none could be mounted ("" when it is): the test is skipped with it.
    std::string reason;

private:
    std::string dir_;
    bool mounted_ = false;
};
