// Control over how the loader reads one file, for its tests: the kernel copies can be switched
// off, and reads of the file can fail or end early from an offset on. The test program defines
// read, sendfile and copy_file_range itself (io_faults.cpp); they come before the C library's
// and pass every call through unless a plan says otherwise.
#pragma once

#include <sys/types.h>

#include <string>

namespace io_faults {

struct Plan {
    bool no_copy_file_range = false;  // answers ENOSYS, as the box's kernel does
    bool no_sendfile = false;         // answers EINVAL
    off_t fail_from = -1;             // reads of the watched file at or past this offset: EIO
    off_t end_from = -1;              // ... or the end of the file
};

// Bytes of the watched file moved by each call.
struct Moved {
    long long read = 0, sendfile = 0, copy_file_range = 0;
};

// Watches the file at `path` (by identity) with `plan` until the object goes.
class Watch {
public:
    Watch(const std::string& path, const Plan& plan);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    Moved moved() const;
};

}  // namespace io_faults
