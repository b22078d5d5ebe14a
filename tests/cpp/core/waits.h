// A step that must not wait on a FIFO, run so that a wait fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Runs `step`. Should it wait on the FIFO at `fifo` (an open for either end waits for the other),
// the FIFO is opened from here after a long while, until the step ends, and the test fails.
inline void without_waiting_on(const std::string& fifo, const std::function<void()>& step) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<bool> released{false};
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) return;
        released = true;
        ::signal(SIGPIPE, SIG_IGN);  // a writer let through finds no reader
        // both ends, again and again: any open waiting on it ends, until the step does
        do {
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        } while (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; }));
    });
    step();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    guard.join();
    EXPECT_FALSE(released) << "the step waited on the FIFO " << fifo;
}
