// The text viewer's reading of a file: its bytes, read on the main loop, on a worker or by a
// thread of its own, and the pauses and the count of reads that keep the main loop going meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/files.h"
#include "core/mounts.h"
#include "viewers.h"

namespace kiv::fm {

// Thrown where a file holds more than a read on a worker takes.
struct TooLarge {
    unsigned long long bound;
};

// Thrown where a kernel file has nothing to give without a wait (it waits for events to come).
using WouldWait = kiv::files::WouldWait;

// A file's bytes, read as its place says: on the main loop no more than a small file
// (MoreThanAtOnce), elsewhere to its end whatever size the kernel reported, within a bound past it
// (TooLarge). One read aside ends with Abandoned once the screen has closed before its bytes
// came. `size_seen` is the size the kernel reported, once it is known; `file`, the file read;
// `no_telling_byte`, that the read looked its bytes through and found none that the character-set
// detector judges by (kiv::charset::detect needs not look again). A
// file whose save a worker still writes is read once that save has ended (wait_for_save).
py::bytes read_text_bytes(const std::string& path, ReadPlace place, const std::shared_ptr<Leaving>& leaving,
                          unsigned long long& size_seen, FileId& file, bool& no_telling_byte);

// Who answers for a file (a disk, the kernel, a server) and the mount point of the file system
// that holds it ("" where none does), decided as read_place decides: without a look at a path
// that may wait.
struct Holder {
    kiv::mounts::Answers answers = kiv::mounts::Answers::AtOnce;
    std::string mount_point;
};
Holder holder_of_file(const std::string& path);

}  // namespace kiv::fm
