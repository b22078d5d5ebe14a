#include "core/filemanager/tar_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/files.h"
#include "core/shell.h"
#include "core/text.h"

namespace kiv::filemanager {

std::string decompressor_of(std::string_view first) {
    // as GNU tar tells it: a header first is a tar, whatever its name's first bytes
    if (tar_header(first)) return "cat";
    auto starts = [&](std::string_view magic) { return first.substr(0, magic.size()) == magic; };
    if (starts("\x1f\x8b") || starts("\x1f\x9d")) return "gzip -d";
    if (starts("BZh")) return "bzip2 -d";
    if (starts(std::string_view("\xfd" "7zXZ\0", 6)) || starts(std::string_view("\x5d\0\0", 3))) return "xz -d";
    if (starts("\x28\xb5\x2f\xfd")) return "zstd -d";
    return "cat";
}

// ---------------------------------------------------------------- the line and the relay

std::string fed_tar_line(std::string_view destination, std::string_view ready, std::string_view stream) {
    using kiv::shell::quote;
    // (the shell's own copy of the stream goes as it ends, right after the tool: a subshell that
    // closed it first and gave the tool's status again would cost a fork)
    return "exec 3>" + quote(ready) + " 4<" + quote(stream) + "; echo >&3; exec 3>&-\ntar -xvf - -C " +
           quote(destination) + " <&4";
}

// A gzip stream inflated in this process: its members one after another, as gzip -d reads them.
struct TarFeed::Inflating {
    static constexpr size_t kIn = 128 << 10;
    z_stream z{};
    std::unique_ptr<unsigned char[]> in{new unsigned char[kIn]};
    bool done = false;      // nothing more comes: the stream ended, or what came was no gzip data
    bool full = false;      // the last inflate filled what it was given: more may wait in zlib
    bool between = false;   // a member has ended and no byte of another has been taken
    Inflating() {
        if (::inflateInit2(&z, 15 + 16) != Z_OK) throw kiv::files::FsError(ENOMEM, "zlib");
    }
    ~Inflating() { ::inflateEnd(&z); }
    Inflating(const Inflating&) = delete;
    Inflating& operator=(const Inflating&) = delete;
};

TarFeed::TarFeed() {
    if (::pipe2(ready_, O_CLOEXEC) != 0 || ::pipe2(stream_, O_CLOEXEC) != 0 ||
        ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        close_all();
        throw kiv::files::FsError(error, "pipe");
    }
    // fewer turns between the processes on a busy box; where the system allows less, its size
    ::fcntl(stream_[0], F_SETPIPE_SZ, kPipe);
}

TarFeed::~TarFeed() {
    if (child_ >= 0) {
        // a feed may go on the main loop: a child that waits on a share that stopped answering
        // is waited for on a thread of its own
        ::kill(static_cast<pid_t>(child_), SIGKILL);
        std::thread([pid = static_cast<pid_t>(child_)] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        child_ = -1;
    }
    close_all();
}

void TarFeed::close_all() {
    for (int* pipe : {ready_, stream_, wake_})
        for (int i = 0; i < 2; ++i)
            if (pipe[i] >= 0) ::close(std::exchange(pipe[i], -1));
    for (int* fd : {&data_, &errors_})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
}

std::string TarFeed::ready_path(long pid) const { return descriptor_path(pid, ready_[1]); }
std::string TarFeed::stream_path(long pid) const { return descriptor_path(pid, stream_[0]); }

void TarFeed::wake() {
    if (wake_[1] >= 0 && ::write(wake_[1], "x", 1) != 1) {
        // a full pipe wakes it already
    }
}

namespace {

// The program's path as the shell finds it: a name with a slash as it is, else the first
// executable file of that name in PATH's folders (an empty one is this folder); empty when none.
std::string on_path(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        std::string candidate = folder.empty() ? name : std::string(folder) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

}  // namespace

bool answers_at_once(int fd) {
    struct stat st {};
    struct statfs fs {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fstatfs(fd, &fs) != 0) return false;
    static constexpr unsigned long kLocal[] = {
        0xEF53,      // ext2, ext3, ext4
        0x01021994,  // tmpfs
        0x858458F6,  // ramfs
        0x4D44,      // vfat, msdos
        0x2011BAB0,  // exfat
        0x7366746E,  // ntfs3
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0xF2F52010,  // f2fs
        0x72B6,      // jffs2
        0x24051905,  // ubifs
        0x73717368,  // squashfs
        0x794C7630,  // overlay
        0x9660,      // iso9660
        0x15013346,  // udf
        0x482B,      // hfsplus
    };
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    return std::find(std::begin(kLocal), std::end(kLocal), type) != std::end(kLocal);
}

void TarFeed::start(int archive, std::string_view decompressor) {
    // Its own description of the file, from the start: the archive's offset stays.
    const int input = ::open(descriptor_path(::getpid(), archive).c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) throw kiv::files::FsError(errno, "archive");
    // a gzip stream (not compress's, which gzip -d reads too) is inflated here
    unsigned char magic[2] = {0, 0};
    const bool gzip = decompressor == "gzip -d" && ::pread(input, magic, 2, 0) == 2 && magic[0] == 0x1f &&
                      magic[1] == 0x8b;
    if (gzip) {
        try {
            inflating_ = std::make_unique<Inflating>();
        } catch (const kiv::files::FsError&) {
            ::close(input);
            throw;
        }
        decompressor = "cat";
    }
    // What is read as it stands (a tar that is not compressed, a gzip inflated here) is read by
    // this process where its file answers at once: no child copies it through a pipe. Elsewhere a
    // "cat" of its own reads it: what reads an archive on a share that stops answering waits in
    // its close for the server, even as the process ends, and the GUI's exit must not.
    if (decompressor == "cat" && answers_at_once(input)) {
        data_ = input;
        return;
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        for (int fd : {input, out[0], out[1], err[0], err[1]})
            if (fd >= 0) ::close(fd);
        throw kiv::files::FsError(error, "pipe");
    }
    ::fcntl(out[0], F_SETPIPE_SZ, kPipe);
    std::vector<std::string> words;
    for (std::string_view rest = decompressor; !rest.empty();) {
        const size_t blank = rest.find(' ');
        if (blank != 0) words.emplace_back(rest.substr(0, blank));
        rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // as a program has them by default: a host may hold SIGPIPE off, and this thread's mask too
    sigset_t none, pipe_signal;
    sigemptyset(&none);
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Found on PATH here rather than by the spawn: where the spawn cannot report its exec's failure
    // (an emulator's vfork), a missing program would pass for a stream that ends at once.
    const std::string program = on_path(words.empty() ? std::string() : words[0]);
    pid_t pid = -1;
    const int error = program.empty() ? ENOENT
                                      : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : {input, out[1], err[1]}) ::close(fd);
    if (error != 0) {
        ::close(out[0]);
        ::close(err[0]);
        throw kiv::files::FsError(error, words.empty() ? std::string() : words[0]);
    }
    child_ = pid;
    data_ = out[0];
    errors_ = err[0];
    // what the child reads of a gzip, the check reads here too: it need not wait for the child's
    // start (a plain tar's check reads the child's copy: its large members then go unread)
    if (inflating_) copied_ = archive;
}

TarFeed::Sample TarFeed::sample(TarRoom& room, size_t members, unsigned long long bytes) {
    Sample sample;
    if (data_ < 0) return sample;
    file_ = std::exchange(copied_, -1);
    struct Reread {
        TarFeed& feed;
        // from now on the stream is the child's, less what was read here
        ~Reread() {
            if (feed.file_ >= 0) feed.drop_ = feed.file_at_;
            feed.file_ = -1;
        }
    } reread{*this};
    char* chunk = buffer();
    while (!room.over() && !room.ended() && room.counted() < members && room.counted_data() < bytes) {
        const ssize_t got = pull(chunk, kRead);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;  // said as the feed reads on
        if (got == 0) {
            first_whole_ = sample.read_whole = true;
            sample.ended = room.ended_at_eof();
            end_child();  // what it said of its end
            break;
        }
        // kept a piece at a time, as read: run() gives them on as it gives what it reads after them
        first_.emplace_back(chunk, static_cast<size_t>(got));
        room.take(first_.back());
    }
    if (room.ended()) sample.read_whole = sample.ended = true;
    return sample;
}

char* TarFeed::buffer() {
    // left as it is: every byte of it that is used was read into it first
    if (!buffer_) buffer_.reset(new char[kRead]);
    return buffer_.get();
}

ssize_t TarFeed::raw(char* into, size_t most) {
    if (file_ >= 0 && file_at_ < kReadHere) {
        const ssize_t got = ::pread(file_, into, std::min<size_t>(most, kReadHere - file_at_), static_cast<off_t>(file_at_));
        if (got > 0) file_at_ += static_cast<unsigned long long>(got);
        return got;
    }
    if (file_ >= 0) {
        // the child has started meanwhile: it reads on, past what was read here
        drop_ = file_at_;
        file_ = -1;
    }
    while (drop_ > 0) {
        // the bytes of the child's stream that the check read already
        const ssize_t got = ::read(data_, into, static_cast<size_t>(std::min<unsigned long long>(drop_, most)));
        if (got <= 0) return got;
        drop_ -= static_cast<unsigned long long>(got);
    }
    return ::read(data_, into, most);
}

ssize_t TarFeed::pull(char* into, size_t most) {
    if (!inflating_) return raw(into, most);
    Inflating& f = *inflating_;
    most = std::min<size_t>(most, UINT_MAX);
    for (;;) {
        if (f.done) return 0;
        if (f.z.avail_in == 0 && !f.full) {
            const ssize_t got = raw(reinterpret_cast<char*>(f.in.get()), Inflating::kIn);
            if (got < 0) return -1;
            if (got == 0) {
                // the end of the compressed stream: of the last member, or within one
                f.done = true;
                if (!f.between) inflated_said_ = "the gzip stream ends before its end\n";
                return 0;
            }
            f.z.next_in = f.in.get();
            f.z.avail_in = static_cast<uInt>(got);
        }
        const bool starting = f.between;
        const uInt before_in = f.z.avail_in;
        f.z.next_out = reinterpret_cast<Bytef*>(into);
        f.z.avail_out = static_cast<uInt>(most);
        const int result = ::inflate(&f.z, Z_NO_FLUSH);
        const size_t made = most - f.z.avail_out;
        f.full = f.z.avail_out == 0;
        if (f.z.avail_in != before_in || made) f.between = false;
        if (result == Z_STREAM_END) {
            // another member may follow
            ::inflateReset(&f.z);
            f.between = true;
            f.full = false;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && f.z.avail_in == 0)) {
            // what follows the last member and is none ends the stream, as gzip -d ignores it;
            // damage within a member ends it too, and is said
            f.done = true;
            if (!starting)
                inflated_said_ = std::string("the gzip data is damaged (") +
                                 (f.z.msg ? f.z.msg : "error " + std::to_string(result)) + ")\n";
        }
        if (made > 0) return static_cast<ssize_t>(made);
    }
}

bool TarFeed::pending() const {
    return inflating_ && !inflating_->done && (inflating_->z.avail_in > 0 || inflating_->full);
}

void TarFeed::end_child() {
    if (data_ >= 0) ::close(std::exchange(data_, -1));
    if (child_ < 0) return;
    // not waited for yet: the number is still this child's
    ::kill(static_cast<pid_t>(child_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(child_), &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    if (errors_ >= 0) {
        char text[2048];
        const ssize_t n = ::read(errors_, text, sizeof text);
        if (n > 0) said_.assign(text, static_cast<size_t>(n));
        ::close(std::exchange(errors_, -1));
    }
}

TarFeed::Ending TarFeed::run(TarRoom& room, const std::function<void(Ending)>& before) {
    // a tool that ends before its stream does is an EPIPE here, not a signal for the process
    sigset_t pipe_signal, held_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &held_mask);
    struct Restore {
        sigset_t& signal;
        sigset_t& mask;
        ~Restore() {
            // the signal of a write to the ended tool, pending on this thread, never reaches the process
            const timespec now{0, 0};
            while (::sigtimedwait(&signal, nullptr, &now) == SIGPIPE) {
            }
            pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        }
    } restore{pipe_signal, held_mask};
    for (int fd : {ready_[0], stream_[1], data_})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The end is told as soon as it has been read: a tool may end once it has read it, before its
    // stream is closed.
    bool told = false;
    // Whatever the ending, the decompression is over when run() returns: nothing waits for its
    // zeros after the end, and a stream it cut short was read to its end already.
    struct Ends {
        TarFeed& feed;
        ~Ends() { feed.end_child(); }
    } ends{*this};
    auto ended = [&](Ending ending) {
        if (ending != Ending::Over && ending != Ending::Woken && ending != Ending::ToolGone) {
            if (ending != Ending::Whole) end_child();  // what it said is told with the ending
            if (before && !(ending == Ending::Whole && told)) before(ending);
            if (stream_[1] >= 0) ::close(std::exchange(stream_[1], -1));
        }
        return ending;
    };

    // The line says that it holds both pipes with one byte: from then on the decompression's end
    // is the feed's, and the tool's end a failed write.
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {ready_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return ended(Ending::Failed);
        }
        if (fds[0].revents) return Ending::Woken;
        char marker;
        const ssize_t got = ::read(ready_[0], &marker, 1);
        if (got == 1) break;
        if (got < 0 && errno != EAGAIN && errno != EINTR) return ended(Ending::Unread);
    }
    ::close(std::exchange(ready_[1], -1));
    ::close(std::exchange(stream_[0], -1));
    const int source = data_;
    if (source < 0) return ended(Ending::Unread);  // never started

    // What goes to the tool and has not gone yet: out[head...), the headers the room wrote and the
    // data it read. Data that the room does not read goes from the source to the tool's pipe by
    // the kernel, once nothing written waits before it. What the check read goes first, through
    // this room.
    std::string out;
    size_t head = 0;
    size_t firsts = 0;  // of first_, the pieces given
    bool feeding = !first_whole_, readable = false, writable = false;
    char* const chunk = buffer();
    auto tell_end = [&] {
        if (room.ended() && !told && before) {
            told = true;
            before(Ending::Whole);
        }
    };
    tell_end();
    // half the tool's pipe as the system made it, and how long the feed sleeps while it drains
    const int size = ::fcntl(stream_[1], F_GETPIPE_SZ);
    const int half = size > 0 ? size / 2 : kPipe / 2;
    int queued = 0;
    long pause = kFirstNap;
    for (;;) {
        if (room.over()) return Ending::Over;
        // once the end has gone, the tool's stream ends; a stream that ended before it is cut
        if (!feeding && !room.ended() && firsts == first_.size()) {
            if (!room.ended_at_eof()) return ended(Ending::Cut);
            room.end_at_eof(out);
            tell_end();
        }
        if (head == out.size()) {
            out.clear();
            head = 0;
            // what the check read goes first, a piece at a time, as the pieces read after it go
            if (firsts < first_.size() && !room.ended()) {
                room.take(first_[firsts], out);
                std::string().swap(first_[firsts++]);
                tell_end();
                continue;
            }
        }
        // bytes inflated, or waiting in this process to be: no wait for the pipe
        if (!readable && pending()) readable = true;
        const size_t pending = out.size() - head;
        if (room.ended() && pending == 0) return ended(Ending::Whole);
        enum class Next { Write, Splice, Read } next = Next::Read;
        if (pending > 0)
            next = Next::Write;
        else if (room.skippable() >= kSplice && !inflating_ && drop_ == 0)
            next = Next::Splice;
        const bool reads = next != Next::Write, writes = next != Next::Read;
        // the tool's end is a POLLERR on its pipe, looked at whatever the feed waits for
        pollfd fds[3] = {{wake_[0], POLLIN, 0},
                         {reads && !readable ? source : -1, POLLIN, 0},
                         {stream_[1], static_cast<short>(writes && !writable ? POLLOUT : 0), 0}};
        const bool waits = (reads && !readable) || (writes && !writable);
        if (writes && !writable && ::ioctl(stream_[1], FIONREAD, &queued) == 0 && queued >= half) {
            // The tool drains its pipe a record (10 KiB) at a time, each read a wake here: while it
            // has half a pipe to go, the feed sleeps, and refills it in large pieces.
            pollfd gone[2] = {{wake_[0], POLLIN, 0}, {stream_[1], 0, 0}};
            const timespec nap{0, pause};
            if (::ppoll(gone, 2, &nap, nullptr) < 0 && errno != EINTR) return ended(Ending::Failed);
            if (gone[0].revents) return Ending::Woken;
            if (gone[1].revents & (POLLERR | POLLHUP)) return ended(Ending::ToolGone);
            int left = 0;
            if (::ioctl(stream_[1], FIONREAD, &left) == 0) {
                // asleep while the tool took it all: shorter naps; still full: longer ones
                if (left == 0) pause = std::max(pause / 2, kShortestNap);
                else if (left >= half) pause = std::min(pause * 2, kLongestNap);
            }
            continue;
        }
        if (::poll(fds, 3, waits ? -1 : 0) < 0) {
            if (errno == EINTR) continue;
            return ended(Ending::Failed);
        }
        if (fds[0].revents) return Ending::Woken;
        if (fds[2].revents & (POLLERR | POLLHUP)) return ended(Ending::ToolGone);
        if (fds[1].revents) readable = true;
        if (fds[2].revents & POLLOUT) writable = true;
        if ((reads && !readable) || (writes && !writable)) continue;

        if (next == Next::Write) {
            const ssize_t put = ::write(stream_[1], out.data() + head, pending);
            writable = false;
            if (put > 0) {
                head += static_cast<size_t>(put);
            } else if (put < 0 && errno == EPIPE) {
                return ended(Ending::ToolGone);
            } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                return ended(Ending::Failed);
            }
            continue;
        }
        if (next == Next::Splice) {
            const size_t most = static_cast<size_t>(std::min<unsigned long long>(room.skippable(), kPipe));
            const ssize_t moved = ::splice(source, nullptr, stream_[1], nullptr, most,
                                           SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            readable = writable = false;
            if (moved > 0) {
                room.skip(static_cast<unsigned long long>(moved));
            } else if (moved == 0) {
                feeding = false;
            } else if (errno == EPIPE) {
                return ended(Ending::ToolGone);
            } else if (errno != EAGAIN && errno != EINTR) {
                return ended(Ending::Failed);
            }
            continue;
        }
        char* into = chunk;
        const ssize_t got = pull(into, kRead);
        readable = false;
        if (got == 0) {
            feeding = false;
        } else if (got > 0) {
            room.take(std::string_view(into, static_cast<size_t>(got)), out);
            tell_end();
        } else if (errno != EAGAIN && errno != EINTR) {
            return ended(Ending::Unread);
        }
    }
}

}  // namespace kiv::filemanager
