#include "core/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

extern char** environ;

namespace kiv::process {

namespace {

std::atomic<bool> g_stop_all{false};

// The process groups of the children running now. Leaked: the process's own exit still ends them.
struct Running {
    std::mutex mu;
    std::set<pid_t> groups;
};

Running& running() {
    static auto* r = new Running;
    return *r;
}

// Also the process's own exit: no child starts after it (a start waits for the list's lock, then
// sees the stop).
void end_running_groups() {
    Running& r = running();
    std::lock_guard<std::mutex> lock(r.mu);
    g_stop_all = true;
    for (pid_t group : r.groups) kill(-group, SIGKILL);
}

// Starts the child and lists its group in one step under the list's lock, so that an exit or a
// stop_all on another thread meanwhile can never miss it. A run to finish is not listed: nothing
// kills it at exit, but it does not start once the exit has begun.
int spawn_listed(pid_t* pid, const char* file, const posix_spawn_file_actions_t* fa, const posix_spawnattr_t* attr,
                 char* const argv[], bool listed) {
    // A process that exits without ending its children (no interpreter exit ran) ends them here,
    // as the host's own console containers do with theirs.
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(&end_running_groups); });
    Running& r = running();
    std::lock_guard<std::mutex> lock(r.mu);
    if (g_stop_all) return ECANCELED;
    const int rc = posix_spawnp(pid, file, fa, attr, argv, environ);
    // Where spawn is a plain fork (qemu-user) the child may not have made its group yet: making it
    // from here too means a kill of the group never misses the child.
    if (rc == 0) setpgid(*pid, *pid);
    if (rc == 0 && listed) r.groups.insert(*pid);
    return rc;
}

void leave(pid_t group) {
    Running& r = running();
    std::lock_guard<std::mutex> lock(r.mu);
    r.groups.erase(group);
}

// waitpid without waiting; a reaped child leaves the list in the same step, so that its number
// is never killed once the system may give it to another process.
pid_t reap(pid_t pid, int& status) {
    Running& r = running();
    std::lock_guard<std::mutex> lock(r.mu);
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) r.groups.erase(pid);
    return done;
}

}  // namespace

void stop_all() {
    g_stop_all = true;
    end_running_groups();
}

ProgramRun run_program(const std::vector<std::string>& given, std::chrono::milliseconds limit,
                       const std::atomic<bool>* stop, AtExit at_exit, const Enough& enough) {
    ProgramRun r;
    if (given.empty()) {
        r.reason = "no program";
        return r;
    }
    const bool finishes = at_exit == AtExit::Finish;
    std::vector<std::string> argv;
    // A run to finish outlives its reader: a shell ignores SIGPIPE for it (an ignored signal stays
    // ignored across exec, for the program and whatever it starts).
    if (finishes) argv = {"/bin/sh", "-c", "trap '' PIPE; exec \"$0\" \"$@\""};
    argv.insert(argv.end(), given.begin(), given.end());
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        r.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        return r;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        r.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return r;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = spawn_listed(&pid, argv[0].c_str(), &fa, &attr, args.data(), !finishes);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(err[1]);
    if (rc == ECANCELED) {
        close(out[0]);
        close(err[0]);
        r.outcome = ProgramRun::Stopped;
        r.reason = "stopped";
        return r;
    }
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        r.outcome = rc == ENOENT ? ProgramRun::NotFound : ProgramRun::CannotStart;
        r.reason = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return r;
    }

    const bool limited = limit != kNoLimit;
    const auto deadline = limited ? std::chrono::steady_clock::now() + limit : std::chrono::steady_clock::time_point::max();
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    char buf[8192];
    bool killed = false;
    auto end_group = [&](ProgramRun::Outcome why, const char* text) {
        kill(-pid, SIGKILL);
        killed = true;
        r.outcome = why;
        r.reason = text;
    };
    auto stopped = [&] { return (g_stop_all.load() && !finishes) || (stop && stop->load()); };
    auto left_to_finish = [&] {
        if (!finishes || !g_stop_all.load()) return false;
        r.outcome = ProgramRun::Stopped;
        r.reason = "left to finish on its own";
        return true;
    };
    while (open_fds > 0) {
        if (left_to_finish()) break;
        if (stopped()) {
            end_group(ProgramRun::Stopped, "stopped");
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            end_group(ProgramRun::TimedOut, "time limit reached");
            break;
        }
        // Short slices, so a stop request (ours or the exit's) is seen soon.
        const auto left = limited ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() : 50;
        const int slice = static_cast<int>(left < 50 ? left + 1 : 50);
        const int n = poll(fds, 2, slice);
        if (n < 0) {
            if (errno == EINTR) continue;
            end_group(ProgramRun::CannotStart, "poll failed");
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<size_t>(got));
                if (i == 0 && enough && enough(r.out)) {
                    end_group(ProgramRun::Stopped, "enough");
                    break;
                }
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
        if (killed) break;
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    if (r.outcome == ProgramRun::Stopped && !killed) return r;  // left to finish
    int st = 0;
    // A child that closed its output may still run: the limit and the stop requests hold here too.
    while (!killed) {
        const pid_t done = reap(pid, st);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (left_to_finish()) return r;
        if (stopped())
            end_group(ProgramRun::Stopped, "stopped");
        else if (std::chrono::steady_clock::now() >= deadline)
            end_group(ProgramRun::TimedOut, "time limit reached");
        else
            usleep(10000);
    }
    if (killed) {
        leave(pid);
        // At exit a child stuck in the kernel (a dead network mount) must not hold the thread;
        // the system reaps it later.
        if (g_stop_all) return r;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return r;
    }
    leave(pid);
    if (WIFSIGNALED(st) && stopped()) {
        // killed by stop_all before this run saw the request
        r.outcome = ProgramRun::Stopped;
        r.reason = "stopped";
        return r;
    }
    r.outcome = ProgramRun::Exited;
    if (WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        r.status = 128 + WTERMSIG(st);
    return r;
}

}  // namespace kiv::process
