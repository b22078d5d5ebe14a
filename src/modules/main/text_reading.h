// The text viewer's reading of a file: its bytes, read on the main loop, on a worker or by a
// thread of its own, and the pauses and the count of reads that keep the main loop going meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "viewers.h"

namespace kiv::fm {

// Thrown where a file holds more than a read on a worker takes.
struct TooLarge {
    unsigned long long bound;
};

// Thrown where a kernel file has nothing to give without a wait (it waits for events to come).
struct WouldWait {};

// Fresh memory that is written next, faulted in ahead where the kernel can (below).
void prefault(void* start, size_t length);

// A file's bytes, read as its place says: on the main loop no more than a small file
// (MoreThanAtOnce), elsewhere to its end whatever size the kernel reported, within a bound past it
// (TooLarge). One read aside ends with Abandoned once the screen has closed before its bytes
// came. `size_seen` is the size the kernel reported, once it is known.
py::bytes read_text_bytes(const std::string& path, ReadPlace place, const std::shared_ptr<Leaving>& leaving,
                          unsigned long long& size_seen);

}  // namespace kiv::fm
