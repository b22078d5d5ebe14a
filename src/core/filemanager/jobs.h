// Copy, move and delete: which checks a job needs before the copy worker gets it, the job kind
// handed to the worker, and when the poll for its end looks again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

enum class Job { Copy, Move, Delete };

std::optional<Job> job_of(std::string_view key);

// "copy", "move", "delete", or their "_folder" form for a folder.
std::string job_kind(Job job, bool folder);

// Moving or deleting the root of a mounted file system is refused before the question.
inline bool refuses_mount_points(Job job) { return job != Job::Copy; }

struct WriteCheck {
    bool target;                // the destination folder must be writable (tested first)
    bool source;                // the source folder must be writable
    std::string_view refusal;   // the error text when one is not
};
WriteCheck write_check(Job job);

// The poll thread first looks one second after it starts, then on the grid of `interval`
// seconds counted from that first look: the wait from `elapsed` seconds to the next grid line.
constexpr double kFirstLookSeconds = 1.0;
constexpr double kPollSeconds = 0.5;
double next_poll_wait(double elapsed, double interval);

}  // namespace kiv::filemanager
