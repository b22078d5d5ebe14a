#include "core/filemanager/tar_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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
    bool failed = false;    // a member's data, or its trailer's check, was wrong, or it was cut short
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
    for (long* child : {&child_, &reader_}) {
        if (*child < 0) continue;
        // a feed may go on the main loop: a child that waits on a share that stopped answering
        // is waited for on a thread of its own
        ::kill(static_cast<pid_t>(*child), SIGKILL);
        std::thread([pid = static_cast<pid_t>(*child)] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        *child = -1;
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

namespace {

// The program and its words: "bzip2 -d" is "bzip2" with "-d".
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    for (std::string_view rest = line; !rest.empty();) {
        const size_t blank = rest.find(' ');
        if (blank != 0) words.emplace_back(rest.substr(0, blank));
        rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
    }
    return words;
}

// Starts `words` with its standard input from `input`, or where that is -1 from the file `path`
// opened by the child itself, its output to `output` and its errors to `errors`.
pid_t spawn(std::vector<std::string> words, int input, const std::string& path, int output, int errors) {
    // Found on PATH here rather than by the spawn: where the spawn cannot report its exec's failure
    // (an emulator's vfork), a missing program would pass for a stream that ends at once.
    const std::string program = on_path(words.empty() ? std::string() : words[0]);
    if (program.empty()) throw kiv::files::FsError(ENOENT, words.empty() ? std::string() : words[0]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    // as a program has them by default: a host may hold SIGPIPE off, and this thread's mask too
    sigset_t none, pipe_signal;
    sigemptyset(&none);
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // the program is there: what failed is the archive's open
    if (error != 0) throw kiv::files::FsError(error, input >= 0 ? words[0] : std::string("the archive"));
    return pid;
}

// The first bytes in the pipe `fd`, left there for its reader: up to `most`, fewer only where
// its writer ended first.
std::string peeked(int fd, size_t most) {
    int copy[2] = {-1, -1};
    if (::pipe2(copy, O_CLOEXEC) != 0) throw kiv::files::FsError(errno, "pipe");
    std::string first;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) break;
        int queued = 0;
        const bool ended = (ready.revents & (POLLHUP | POLLERR)) != 0;
        if (::ioctl(fd, FIONREAD, &queued) != 0) break;
        if (static_cast<size_t>(queued) < most && !ended) {
            // the writer's next piece comes soon: a cat writes far more than this at once
            const timespec nap{0, 1'000'000};
            ::nanosleep(&nap, nullptr);
            continue;
        }
        const ssize_t copied = ::tee(fd, copy[1], std::min<size_t>(most, static_cast<size_t>(queued)), 0);
        if (copied > 0) {
            first.resize(static_cast<size_t>(copied));
            ssize_t got = 0;
            for (size_t at = 0; at < first.size(); at += static_cast<size_t>(got)) {
                got = ::read(copy[0], first.data() + at, first.size() - at);
                if (got <= 0) {
                    first.resize(at);
                    break;
                }
            }
        }
        break;
    }
    ::close(copy[0]);
    ::close(copy[1]);
    return first;
}

}  // namespace

void TarFeed::start(int archive, std::string_view decompressor) {
    const bool local = answers_at_once(archive);
    const std::string path = descriptor_path(::getpid(), archive);
    int out[2] = {-1, -1}, err[2] = {-1, -1}, input = -1, copied = -1;
    struct Closes {
        std::vector<int*> fds;
        ~Closes() {
            for (int* fd : fds)
                if (*fd >= 0) ::close(std::exchange(*fd, -1));
        }
    } closes{{&out[0], &out[1], &err[0], &err[1], &input, &copied}};
    if (::pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0) throw kiv::files::FsError(errno, "pipe");
    // What is read as it stands (a tar that is not compressed, a gzip inflated here) is read by
    // this process where its file answers at once: no child copies it through a pipe.
    std::string first;
    if (local) {
        // its own description of the file, from the start: the archive's offset stays
        input = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) throw kiv::files::FsError(errno, "archive");
        first.resize(512);
        const ssize_t got = ::pread(input, first.data(), first.size(), 0);
        first.resize(got > 0 ? static_cast<size_t>(got) : 0);
    } else {
        if (::pipe2(out, O_CLOEXEC) != 0) throw kiv::files::FsError(errno, "pipe");
        ::fcntl(out[0], F_SETPIPE_SZ, kPipe);
        reader_ = spawn({"cat"}, -1, path, out[1], err[1]);
        ::close(std::exchange(out[1], -1));
        copied = std::exchange(out[0], -1);
        first = peeked(copied, 512);
    }
    decompressor_ = decompressor.empty() ? decompressor_of(first) : std::string(decompressor);
    // a gzip stream (not compress's, which gzip -d reads too) is inflated here
    if (decompressor_ == "gzip -d" && first.size() >= 2 && first[0] == '\x1f' && first[1] == '\x8b') {
        inflating_ = std::make_unique<Inflating>();
        decompressor_ = "cat";
    }
    if (decompressor_ == "cat") {
        data_ = std::exchange(local ? input : copied, -1);
        errors_ = std::exchange(err[0], -1);
        return;
    }
    // any other decompression reads a cat's copy of the archive
    const auto words = words_of(decompressor_);
    if (!words.empty() && on_path(words[0]).empty()) throw kiv::files::FsError(ENOENT, words[0]);
    if (local) {
        if (::pipe2(out, O_CLOEXEC) != 0) throw kiv::files::FsError(errno, "pipe");
        ::fcntl(out[0], F_SETPIPE_SZ, kPipe);
        reader_ = spawn({"cat"}, input, path, out[1], err[1]);
        ::close(std::exchange(out[1], -1));
        ::close(std::exchange(input, -1));
        copied = std::exchange(out[0], -1);
    }
    if (::pipe2(out, O_CLOEXEC) != 0) throw kiv::files::FsError(errno, "pipe");
    ::fcntl(out[0], F_SETPIPE_SZ, kPipe);
    child_ = spawn(words, copied, path, out[1], err[1]);
    data_ = std::exchange(out[0], -1);
    errors_ = std::exchange(err[0], -1);
}

TarFeed::Block::Block() {
    void* mapped = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw kiv::files::FsError(errno, "memory");
    data = static_cast<char*>(mapped);
}

void TarFeed::Block::release() {
    if (data) ::munmap(data, kSize);
    data = nullptr;
    used = 0;
}

TarFeed::Sample TarFeed::sample(TarRoom& room, size_t members, unsigned long long bytes) {
    Sample sample;
    if (data_ < 0) return sample;
    unsigned long long kept = 0;
    while (!room.over() && !room.ended() && room.counted() < members && room.counted_data() < bytes && kept < bytes) {
        if (first_.empty() || first_.back().used == Block::kSize) first_.emplace_back();
        Block& block = first_.back();
        char* const chunk = block.data + block.used;
        const ssize_t got = pull(chunk, std::min(kRead, Block::kSize - block.used));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read_failed_ = sample.unread = true;
            break;
        }
        if (got == 0) {
            first_whole_ = sample.read_whole = true;
            sample.ended = room.ended_at_eof();
            stream_ended();
            sample.unread = unread();
            break;
        }
        // kept as read: run() gives it on as it gives what it reads after it
        block.used += static_cast<size_t>(got);
        kept += static_cast<unsigned long long>(got);
        room.take(std::string_view(chunk, static_cast<size_t>(got)));
    }
    if (room.ended()) sample.read_whole = sample.ended = true;
    return sample;
}

TarFeed::Sample TarFeed::count(TarRoom& room, const std::function<void()>& each) {
    Sample read;
    if (data_ < 0) return read;
    // the archive itself, read here: a member's data is passed over, only the headers are read
    const bool seeks = child_ < 0 && reader_ < 0 && !inflating_;
    char* chunk = buffer();
    while (!room.over() && !room.ended()) {
        if (seeks && room.skippable() > 0) {
            const unsigned long long over = room.skippable();
            if (::lseek(data_, static_cast<off_t>(over), SEEK_CUR) < 0) {
                read.unread = true;
                break;
            }
            room.skip(over);
            continue;
        }
        const ssize_t got = pull(chunk, kRead);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.unread = true;
            break;
        }
        if (got == 0) {
            read.read_whole = true;
            read.ended = room.ended_at_eof();
            stream_ended();
            read.unread = unread();
            break;
        }
        room.take(std::string_view(chunk, static_cast<size_t>(got)));
        if (each) each();
    }
    if (room.ended()) read.read_whole = read.ended = true;
    end_child();
    return read;
}

char* TarFeed::buffer() {
    // left as it is: every byte of it that is used was read into it first
    if (!buffer_) buffer_.reset(new char[kRead]);
    return buffer_.get();
}

ssize_t TarFeed::pull(char* into, size_t most) {
    if (!inflating_) return ::read(data_, into, most);
    Inflating& f = *inflating_;
    most = std::min<size_t>(most, UINT_MAX);
    for (;;) {
        if (f.done) return 0;
        if (f.z.avail_in == 0 && !f.full) {
            const ssize_t got = ::read(data_, f.in.get(), Inflating::kIn);
            if (got < 0) return -1;
            if (got == 0) {
                // the end of the compressed stream: of the last member, or within one
                f.done = true;
                if (!f.between) {
                    f.failed = true;
                    inflated_said_ = "the gzip stream is cut short\n";
                }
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
            // its trailer's check sum and length held; another member may follow
            ::inflateReset(&f.z);
            f.between = true;
            f.full = false;
        } else if (result != Z_OK && !(result == Z_BUF_ERROR && f.z.avail_in == 0)) {
            // what follows the last member and is none ends the stream, as gzip -d ignores it;
            // damage within a member ends it too, and is said
            f.done = true;
            if (!starting) {
                f.failed = true;
                inflated_said_ = std::string("the gzip data is damaged (") +
                                 (f.z.msg ? f.z.msg : "error " + std::to_string(result)) + ")\n";
            }
        }
        if (made > 0) return static_cast<ssize_t>(made);
    }
}

bool TarFeed::pending() const {
    return inflating_ && !inflating_->done && (inflating_->z.avail_in > 0 || inflating_->full);
}

bool TarFeed::stream_ended() {
    if (data_ >= 0) ::close(std::exchange(data_, -1));
    // the decompression first: the cat ends once it has taken the archive's last byte, or the
    // decompression's end has left it without a reader
    for (auto [child, status] : {std::pair{&child_, &child_status_}, std::pair{&reader_, &reader_status_}}) {
        long pause = 1'000'000;
        while (*child >= 0) {
            int raw = 0;
            const pid_t done = ::waitpid(static_cast<pid_t>(*child), &raw, WNOHANG);
            if (done < 0 && errno == EINTR) continue;
            if (done != 0) {
                // (a child that cannot be waited for has no status: no proof of anything)
                if (done > 0) *status = raw;
                *child = -1;
                break;
            }
            pollfd woken{wake_[0], POLLIN, 0};
            const timespec nap{0, pause};
            if (::ppoll(&woken, 1, &nap, nullptr) > 0) return false;
            pause = std::min(pause * 2, 50'000'000L);
        }
    }
    if (errors_ >= 0) {
        char text[2048];
        const ssize_t n = ::read(errors_, text, sizeof text);
        if (n > 0) said_.append(text, static_cast<size_t>(n));
        ::close(std::exchange(errors_, -1));
    }
    return true;
}

bool TarFeed::unread() const {
    return read_failed_ || (reader_status_ && WIFEXITED(*reader_status_) && WEXITSTATUS(*reader_status_) != 0);
}

bool TarFeed::decompressed() const {
    auto succeeded = [](const std::optional<int>& status) {
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    };
    if (inflating_ && inflating_->failed) return false;
    if (decompressor_ != "cat" && !succeeded(child_status_)) return false;
    // the cat that read the archive: a death by a signal is no proof that it read it all
    return reader_ < 0 && (!reader_status_ || succeeded(reader_status_));
}

void TarFeed::end_child() {
    if (data_ >= 0) ::close(std::exchange(data_, -1));
    for (long* child : {&child_, &reader_}) {
        if (*child < 0) continue;
        // not waited for yet: the number is still this child's
        ::kill(static_cast<pid_t>(*child), SIGKILL);
        int status = 0;
        while (::waitpid(static_cast<pid_t>(*child), &status, 0) < 0 && errno == EINTR) {
        }
        *child = -1;
    }
    if (errors_ >= 0) {
        char text[2048];
        const ssize_t n = ::read(errors_, text, sizeof text);
        if (n > 0) said_.append(text, static_cast<size_t>(n));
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
    // The end is told as soon as it has been read and checked: a tool may end once it has read it,
    // before its stream is closed.
    bool told = false;
    // Whatever the ending, the decompression is over when run() returns: nothing waits for more
    // than a few MiB after the archive's end, and a stream it cut short was read to its end already.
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
    // never started, unless the check read the whole stream
    if (data_ < 0 && !first_whole_) return ended(Ending::Unread);

    // What goes to the tool and has not gone yet: out[head...), the headers the room wrote and the
    // data it read. Data that the room does not read goes from the source to the tool's pipe by
    // the kernel, once nothing written waits before it. What the check read goes first, through
    // this room.
    std::string out;
    size_t head = 0;
    size_t firsts = 0;  // of first_, the pieces given
    bool feeding = !first_whole_, readable = false, writable = false;
    // The archive's end has been read and the compression's own check is under way: the end (the
    // last bytes in `out`) waits for it, so that no tool finishes an archive whose check fails.
    bool checking = false;
    unsigned long long past_end = 0;  // of the stream, read after the archive's end
    constexpr size_t kEnd = 1024;
    char* const chunk = buffer();
    // half the tool's pipe as the system made it, and how long the feed sleeps while it drains
    const int size = ::fcntl(stream_[1], F_GETPIPE_SZ);
    const int half = size > 0 ? size / 2 : kPipe / 2;
    int queued = 0;
    long pause = kFirstNap;
    for (;;) {
        if (room.over()) return Ending::Over;
        // once the end has gone, the tool's stream ends; a stream that ended before it is cut, or
        // could not be read
        if (!feeding && !room.ended() && firsts == first_.size()) {
            if (!room.ended_at_eof()) return ended(unread() ? Ending::Unread : Ending::Cut);
            room.end_at_eof(out);
        }
        if (room.ended() && !told) {
            // a stream read as it stands has no check of its own
            const bool compressed = inflating_ || decompressor_ != "cat";
            if (compressed && feeding && past_end <= kPastEnd) {
                checking = true;  // read on to the stream's end
            } else {
                if (compressed && !feeding) {
                    if (unread()) return ended(Ending::Unread);
                    if (!decompressed()) return ended(Ending::Damaged);
                }
                // (past the bound nothing more is read: what follows is taken as whole, as tar
                // itself stops reading)
                checking = feeding = false;
                told = true;
                if (before) before(Ending::Whole);
            }
        }
        if (head == out.size()) {
            out.clear();
            head = 0;
            // what the check read goes first, a block at a time, as the pieces read after it go
            if (firsts < first_.size() && !room.ended()) {
                room.take(std::string_view(first_[firsts].data, first_[firsts].used), out);
                first_[firsts++].release();
                continue;
            }
        }
        // bytes inflated, or waiting in this process to be: no wait for the pipe
        if (!readable && pending()) readable = true;
        const size_t pending = out.size() - head - (checking ? std::min(kEnd, out.size() - head) : 0);
        if (room.ended() && !checking && pending == 0) return ended(Ending::Whole);
        enum class Next { Write, Splice, Read } next = Next::Read;
        if (pending > 0)
            next = Next::Write;
        else if (room.skippable() >= kSplice && !inflating_)
            next = Next::Splice;
        const bool reads = next != Next::Write, writes = next != Next::Read;
        // the tool's end is a POLLERR on its pipe, looked at whatever the feed waits for
        pollfd fds[3] = {{wake_[0], POLLIN, 0},
                         {reads && !readable ? data_ : -1, POLLIN, 0},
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
            const ssize_t moved = ::splice(data_, nullptr, stream_[1], nullptr, most, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            readable = writable = false;
            if (moved > 0) {
                room.skip(static_cast<unsigned long long>(moved));
            } else if (moved == 0) {
                feeding = false;
            if (!stream_ended()) return Ending::Woken;
            } else if (errno == EPIPE) {
                return ended(Ending::ToolGone);
            } else if (errno != EAGAIN && errno != EINTR) {
                return ended(Ending::Failed);
            }
            continue;
        }
        const ssize_t got = pull(chunk, kRead);
        readable = false;
        if (got == 0) {
            feeding = false;
            if (!stream_ended()) return Ending::Woken;
        } else if (got > 0 && room.ended()) {
            past_end += static_cast<unsigned long long>(got);  // read for the check alone
        } else if (got > 0) {
            room.take(std::string_view(chunk, static_cast<size_t>(got)), out);
        } else if (errno != EAGAIN && errno != EINTR) {
            read_failed_ = true;
            return ended(Ending::Unread);
        }
    }
}

}  // namespace kiv::filemanager
