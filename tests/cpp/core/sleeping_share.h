// A share that stops answering, as a NAS that sleeps: a FUSE mount (rclone over a local folder)
// whose program is stopped (SIGSTOP). Every look at a path on it waits until it answers again. The
// test that cannot mount one (no /dev/fuse, no rclone, no rights) is skipped with the reason.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/files.h"
#include "core/mounts.h"

class SleepingShare {
public:
    // The files of the share live in `backing`; it is mounted on `mount_point`.
    SleepingShare(const std::string& backing, const std::string& mount_point) : mount_point_(mount_point) {
        std::filesystem::create_directories(backing);
        std::filesystem::create_directories(mount_point);
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            reason = "no /dev/fuse here";
            return;
        }
        const std::string log = backing + ".log";
        child_ = ::fork();
        if (child_ == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execlp("rclone", "rclone", "mount", backing.c_str(), mount_point.c_str(), "--config", "/dev/null",
                     "--attr-timeout", "0", "--dir-cache-time", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // mounted once the kernel's table says so (a look at the table waits on no share)
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!mounted()) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_ || std::chrono::steady_clock::now() > end) {
                if (child_ > 0 && ::kill(child_, 0) == 0) ::kill(child_, SIGKILL), ::waitpid(child_, &status, 0);
                child_ = -1;
                std::ifstream said(log);
                reason = "rclone could not mount a share here: " + std::string(std::istreambuf_iterator<char>(said), {});
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Answered once: the mount is in the table before rclone has taken the kernel's first
        // request, and a share stopped before that holds every look in another wait than a
        // request's.
        std::error_code ignored;
        (void)std::filesystem::directory_iterator(mount_point, ignored);
    }
    ~SleepingShare() {
        if (child_ <= 0) return;
        wake();
        // a lazy unmount where something still looks at it
        if (std::system(("fusermount3 -u '" + mount_point_ + "' 2>/dev/null").c_str()) != 0)
            std::system(("fusermount3 -uz '" + mount_point_ + "'").c_str());
        ::kill(child_, SIGTERM);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    SleepingShare(const SleepingShare&) = delete;
    SleepingShare& operator=(const SleepingShare&) = delete;

    // Returns once every thread of the share's program has stopped: one that still ran could take
    // a request meanwhile and answer it, as a share that sleeps never does.
    void sleep() {
        ::kill(child_, SIGSTOP);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stopped()) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the share's program never stopped";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void wake() { ::kill(child_, SIGCONT); }

    // Why no share could be mounted ("" when it is).
    std::string reason;

private:
    // Every thread's state in /proc is "t" or "T".
    bool stopped() const {
        const std::string tasks = "/proc/" + std::to_string(child_) + "/task";
        std::error_code error;
        bool any = false;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::string stat;
            try {
                stat = kiv::files::read_file(task.path().string() + "/stat");
            } catch (const kiv::files::FsError&) {
                return false;  // a thread that ended meanwhile: look again
            }
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size()) return false;
            const char state = stat[close + 2];
            if (state != 't' && state != 'T') return false;
            any = true;
        }
        return !error && any;
    }

    bool mounted() const {
        for (const auto& m : kiv::mounts::parse(kiv::files::read_file("/proc/self/mounts")))
            if (m.mount_point == mount_point_) return true;
        return false;
    }

    std::string mount_point_;
    pid_t child_ = -1;
};

// Runs `step` on a thread of its own while the share sleeps: the step must end without it. Should
// it wait on the share after all, the share is woken after a long while, so that the step ends,
// and the test fails instead of hanging.
inline void ends_while_asleep(SleepingShare& share, const char* what, const std::function<void()>& step) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread worker([&] {
        step();
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_one();
    });
    bool waited = false;
    {
        std::unique_lock<std::mutex> lock(m);
        waited = !cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    }
    if (waited) share.wake();
    worker.join();
    EXPECT_FALSE(waited) << what << " waited for the share that sleeps";
}
