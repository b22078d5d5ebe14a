// A tar reaches its tool through a pipe of ours. A tar compressed with bzip2 keeps no record of
// its length, and a tool fed by its own decompressor writes faster than any look at the room can
// follow: on a small disk in RAM the watch would see it full before it could stop it. So this
// process decompresses the archive itself, by a child of its own whose output it reads, and the
// tar stream goes on to the tool only member by member: each member's header, written here from
// what was read of it, goes once the room that member takes at most, with all before it, fits
// within the room the file system had before the tool's first byte (less its reserve). The tool
// reads no header of the archive's own, so none can make it write what was not counted. The member
// that would not fit never reaches the tool, which is stopped then: what it wrote is within the
// room, whatever the disk. A stream that ends before the archive's end is a damaged or cut archive,
// whatever ended the decompression; one whose compression's own check fails after it is damaged;
// and one whose archive could not be read to its end says so.
// The room that reads and counts is tar_room.h's; the headers the tool gets, tar_headers.h's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filemanager/tar_room.h"

namespace kiv::filemanager {

// Whether `fd` is a regular file on a file system of this box's own disks or memory: a read of it,
// and its close, wait for no server and no program of its own (a network share, FUSE), whatever
// happens to them. Any other kind of file system is taken for one that may.
bool answers_at_once(int fd);

// The program that turns the archive into its tar stream, by its first bytes as tar tells a
// compression (the ones GNU tar runs, which busybox has too): "gzip -d", "bzip2 -d", "xz -d",
// "zstd -d", or "cat" for a tar that is not compressed (a tar header first, whatever its name: give
// 512 bytes) or an archive no tool of these reads (the tar tool then says what it is).
std::string decompressor_of(std::string_view first_bytes);

// The console's tar line, its stream from a pipe of ours: the shell opens `ready` and `stream`
// (what the tool reads), writes one newline to `ready` to say so, then runs the tool alone. Its
// status is the tool's.
std::string fed_tar_line(std::string_view destination, std::string_view ready, std::string_view stream);

// The pipes of the feed, and the relay between them, run by a worker of its own. What the room
// reads (headers, pax records, long names) passes through this process; a member's data goes from
// the decompression's pipe to the tool's pipe by the kernel (splice), unread.
class TarFeed {
public:
    TarFeed();  // throws FsError
    ~TarFeed();
    TarFeed(const TarFeed&) = delete;
    TarFeed& operator=(const TarFeed&) = delete;
    // The paths fed_tar_line opens, as the process `pid` (this one) holds the pipes.
    std::string ready_path(long pid) const;
    std::string stream_path(long pid) const;

    // Starts the archive's stream from its start, without moving `archive`'s offset (any
    // descriptor of it: one of its path alone too). `decompressor` is decompressor_of's program,
    // or empty: the stream's first bytes then tell it. A gzip stream is inflated here (zlib takes
    // a fifth of gzip's time and spares its start), member after member as gzip -d reads them;
    // what follows its last member ends it. Where the archive is a regular file on the box's own
    // disks or memory, this process reads it; elsewhere (a share, FUSE) this process never opens
    // it: a "cat" of its own does, and what reads a file on a share that stops answering waits in
    // its close for the server, even as the process ends, which the GUI's exit must not. Any other
    // decompressor is a child that reads a "cat"'s copy: the cat's status tells a read that failed
    // from data that is damaged. The children stay unreaped until the feed has waited for them,
    // so that no signal of ours can reach a process that took its number. Throws FsError (a
    // program missing: ENOENT, its name the path).
    void start(int archive, std::string_view decompressor = {});
    // The program start() chose.
    const std::string& decompressor() const { return decompressor_; }

    // The check before the console: the stream's first members, read through `room` (no room
    // keeps them from going: its budget is the check's) until `members` of them, or `bytes` of
    // the stream read, or its end, or a block the room cannot read. What was read stays here, for
    // run() to give the tool first: the archive is read once, and what the check holds is what it
    // read, whatever the records. The stream's end, when it came.
    struct Sample {
        bool read_whole = false;  // the archive's end, or the stream's, came within it
        bool ended = false;       // at the archive's end (else the archive is cut short)
        bool unread = false;      // a read of the archive failed
    };
    Sample sample(TarRoom& room, size_t members, unsigned long long bytes);
    // A count of the whole stream before the console, from a feed of its own that no tool gets:
    // read through `room` to the archive's end (or to what ends the room's reading), nothing kept;
    // `each` after each piece the room took (a room that lists its members has them there). What
    // this process reads of the archive itself, it passes over unread but for the headers.
    Sample count(TarRoom& room, const std::function<void()>& each);

    enum class Ending {
        Whole,     // the archive's end went to the tool, and its stream was closed
        ToolGone,  // the tool stopped reading before the archive's end: nothing more was read
        Over,      // a member would not fit: nothing more went
        Woken,     // wake(): the line has ended
        Unread,    // a read of the archive (or of the decompression's pipe) failed
        Cut,       // the stream ended before the archive's end: a damaged or cut archive
        Damaged,   // the archive's end was read, and its compression's own check failed
        Failed,    // the tool's pipe failed
    };
    // Relays the stream to the tool through `room`, until one of the endings. With SIGPIPE held
    // off this thread while it runs. A compressed stream's end goes to the tool only once the
    // compression's own check has passed: the stream is read on (a few MiB at most) to its end,
    // where a gzip inflated here compares its trailer and each child's status must be success.
    // Past that bound the stream is taken as whole, as tar itself stops reading. `before` is told
    // the ending before the tool's stream is closed (on Whole, Unread, Cut, Damaged and Failed),
    // so that whatever the tool makes of its end comes after. The decompression is ended and
    // waited for before run() returns.
    Ending run(TarRoom& room, const std::function<void(Ending)>& before = {});
    // From another thread: run() ends.
    void wake();
    // The start of what the decompression said on its error output (of a gzip stream inflated
    // here, why it ended before its end), once run() has returned.
    std::string said() const { return inflated_said_ + said_; }

private:
    static constexpr int kPipe = 1 << 20;          // each pipe's size
    static constexpr size_t kRead = 256 << 10;     // what is read at a time
    static constexpr size_t kSplice = 64 << 10;    // data this long or longer goes unread
    static constexpr unsigned long long kPastEnd = 4 << 20;  // of the stream after the archive's end, what is read
    static constexpr long kFirstNap = 200'000;     // ns: the feed's first sleep while the tool drains its pipe
    static constexpr long kShortestNap = 20'000;
    static constexpr long kLongestNap = 5'000'000;
    void close_all();
    // The next bytes of the stream, inflated where it is gzip's: as read(2) (-1 with EAGAIN when
    // the pipe has nothing yet, 0 at the stream's end).
    ssize_t pull(char* into, size_t most);
    // What sample() and run() read into, kRead bytes.
    char* buffer();
    std::unique_ptr<char[]> buffer_;
    // Bytes inflated or waiting to be, with no need to wait for the pipe.
    bool pending() const;
    // At the stream's end: the children are waited for, never ended by us (a status is proof only
    // of a process that ended by itself), and what they said is kept. False when wake() came first.
    bool stream_ended();
    // A read of the archive failed: this process's, or the cat's (its status, once waited for).
    bool unread() const;
    // The decompression ended well: its own check passed.
    bool decompressed() const;
    // Ends the children not waited for yet (their numbers are still their own) and waits for them.
    void end_child();
    int ready_[2] = {-1, -1};
    int stream_[2] = {-1, -1};
    int wake_[2] = {-1, -1};
    std::string decompressor_;
    // What sample() read, for run() to give the tool first: in blocks mapped for it alone, each
    // given back to the system once the tool has it (an allocator may keep what it frees).
    struct Block {
        static constexpr size_t kSize = 1 << 20;
        char* data = nullptr;
        size_t used = 0;
        Block();  // throws FsError
        ~Block() { release(); }
        Block(Block&& other) noexcept : data(std::exchange(other.data, nullptr)), used(std::exchange(other.used, 0)) {}
        Block& operator=(Block&&) = delete;
        Block(const Block&) = delete;
        void release();
    };
    std::vector<Block> first_;
    bool first_whole_ = false;  // and it was all
    int data_ = -1;     // the stream: the archive itself, or a child's output
    int errors_ = -1;   // the children's error output
    long child_ = -1;   // the decompression
    long reader_ = -1;  // the cat that reads the archive
    std::optional<int> child_status_, reader_status_;  // as waitpid gave them
    bool read_failed_ = false;  // a read here failed
    std::string said_;
    // a gzip stream inflated here
    struct Inflating;
    std::unique_ptr<Inflating> inflating_;
    std::string inflated_said_;
};

}  // namespace kiv::filemanager
