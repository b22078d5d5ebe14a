/*
 * Turns an action's key into a job, then derives from it the worker's kind, the folders to test
 * for writing and the poll's waits; nothing is kept between calls.
 */
#include "core/filemanager/jobs.h"

#include <cmath>

namespace kiv::filemanager {

std::optional<Job> job_of(std::string_view key) {
    if (key == "copy") return Job::Copy;
    if (key == "move") return Job::Move;
    if (key == "delete") return Job::Delete;
    return std::nullopt;
}

std::string job_kind(Job job, bool folder) {
    std::string kind = job == Job::Copy ? "copy" : job == Job::Move ? "move" : "delete";
    if (folder) kind += "_folder";
    return kind;
}

WriteCheck write_check(Job job) {
    switch (job) {
        case Job::Copy:
            return {true, false, "Destination folder is read-only."};
        case Job::Move:
            return {true, true, "Source or destination folder is read-only."};
        case Job::Delete:
            return {false, true, "Source folder is read-only."};
    }
    return {false, false, ""};
}

double next_poll_wait(double elapsed, double interval) {
    // Written as a negated test so that a NaN interval also returns 0, as zero and negative ones
    // do.
    if (!(interval > 0)) return 0;
    // Python's float modulo: the remainder takes the sign of the interval.
    double remainder = std::fmod(elapsed, interval);
    if (remainder < 0) remainder += interval;
    // For 0.7 seconds at 0.5 the remainder is 0.2 and the wait 0.3; on a grid line it is the full
    // interval, not 0.
    return interval - remainder;
}

}  // namespace kiv::filemanager
