// A tar reaches its tool through a pipe of ours. A tar compressed with bzip2 keeps no record of
// its length, and a tool fed by its own decompressor writes faster than any look at the room can
// follow: on a small disk in RAM the watch would see it full before it could stop it. So this
// process decompresses the archive itself, by a child of its own whose output it reads, and the
// tar stream goes on to the tool only member by member: each member's header, written here from
// what was read of it, goes once the room that member takes at most, with all before it, fits
// within the room the file system had before the tool's first byte (less its reserve). The tool
// reads no header of the archive's own, so none can make it write what was not counted. The member
// that would not fit never reaches the tool, which is stopped then: what it wrote is within the
// room, whatever the disk. The stream ends at the archive's end: what follows it is never read, and
// a stream that ends before it is a damaged or cut archive, whatever ended the decompression.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filemanager/archives.h"

namespace kiv::filemanager {

// Whether a block of 512 bytes is a tar header as GNU tar tells one where it guesses a
// compression: not all zeros, and its checksum right (its bytes with the checksum's own as blanks,
// unsigned or, as some old tars wrote it, signed).
bool tar_header(std::string_view block);

// Whether `fd` is a regular file on a file system of this box's own disks or memory: a read of it,
// and its close, wait for no server and no program of its own (a network share, FUSE), whatever
// happens to them. Any other kind of file system is taken for one that may.
bool answers_at_once(int fd);

// The program that turns the archive into its tar stream, by its first bytes as tar tells a
// compression (the ones GNU tar runs, which busybox has too): "gzip -d", "bzip2 -d", "xz -d",
// "zstd -d", or "cat" for a tar that is not compressed (a tar header first, whatever its name: give
// 512 bytes) or an archive no tool of these reads (the tar tool then says what it is).
std::string decompressor_of(std::string_view first_bytes);

// What a tar stream may take where it unpacks: bytes on a file system of `block`-byte blocks,
// `folder` bytes for each folder it makes (what an empty folder takes there), and `files` inodes.
struct TarBudget {
    unsigned long long bytes = 0;
    unsigned long long block = 4096;
    unsigned long long folder = 4096;
    unsigned long long files = ~0ULL;  // a file system that counts none
    bool links_take_files = false;     // a hard link takes an inode (tmpfs)
};

// The room a tar stream takes once unpacked, at most, counted member by member as the stream
// passes: a file's data in whole blocks (a sparse file's whole length), a block for a symbolic
// link, a folder's room for a folder and each folder a member's path makes on its way, for each
// name its entry in its folder, and an inode for each but a hard link (for it too where the file
// system charges one).
// The tool never reads the archive's own headers: for each member let through, the room writes one
// of its own from what it read (its name, link, type, size, mode, owner, time and device), in the
// one form GNU tar and busybox tar read alike (GNU's header, a GNU long-name or long-link record
// where a name does not fit it, a size past octal's in base 256), then the member's data, and the
// archive's end once it has read it. Pax records, long names and global headers are its own to read.
// What it cannot read or write so stops it before it goes (unreadable(), why()): a block of data
// but a bad checksum, a number in another form, a type it does not know, a pax record it cannot
// read (or one it needs that is too long), a second pax header (or a pax header and a GNU long
// name) before one member, a global header that sets a size, a path or a sparse length, a sparse
// file in pax records, a name it cannot write, a file whose name ends in '/' with data. After the
// two empty blocks that end the archive nothing more is taken.
class TarRoom {
public:
    explicit TarRoom(const TarBudget& budget);
    TarRoom(unsigned long long budget, unsigned long long block);
    // Takes the next bytes of the stream and appends to `out` what goes to the tool for them
    // (written headers, data, the end): how many bytes it appended. A header waits until it is
    // whole, and the member that would take the room past the budget never goes (over(): nothing
    // more goes).
    size_t take(std::string_view bytes, std::string& out);
    size_t take(std::string_view bytes);  // what goes, counted only
    // At the stream's end, where an empty block was the last: the archive's end, into `out`.
    void end_at_eof(std::string& out);
    bool over() const { return over_; }
    // The archive's end has been read (two empty blocks; nothing after them is taken), or, at the
    // stream's end, an empty block was the last.
    bool ended() const { return state_ == State::Ended; }
    bool ended_at_eof() const { return ended() || (after_zeros_ && block512_.empty() && state_ == State::Header); }
    // Over at a block it could not read or write for the tool, not for want of room; and why.
    bool unreadable() const { return unreadable_; }
    const std::string& why() const { return why_; }
    // No end to the bytes (the budget's are ignored): a check that counts the members alone.
    void bytes_unlimited() { budget_.bytes = ~0ULL; }
    // Each member let through from now on goes to `members` too, as a listing names it.
    void list_into(std::vector<Member>* members) { members_ = members; }
    size_t counted() const { return counted_; }                 // members let through
    // The hard links among them: without one, each file the tool makes has one name.
    size_t hard_links() const { return hard_links_; }
    unsigned long long counted_data() const { return data_; }  // and their data's bytes
    // The room of the members let through.
    unsigned long long used() const { return used_; }
    unsigned long long files_used() const { return files_used_; }

    // How many bytes of the stream may pass next without being taken: the rest of a member's data
    // that no header reading needs (its size has been counted), and skip() lets them pass.
    unsigned long long skippable() const;
    void skip(unsigned long long bytes);

private:
    bool header(const unsigned char* h, std::string& out);
    bool charge(const std::string& path, unsigned long long data, bool folder, bool link, unsigned long long files);
    bool refuse(const char* why);
    bool write_header(const unsigned char* h, char type, const std::string& path, unsigned long long size,
                      std::string& out);
    bool sparse_map(std::string& out);  // a pax sparse file's map, read: its GNU header goes
    void next_done();
    bool write_extension(const unsigned char* h, std::string& out);
    void pax(std::string_view bytes);
    void pax_record(std::string_view record, bool whole);
    void end_capture();

    TarBudget budget_;
    unsigned long long used_ = 0, files_used_ = 0;
    bool over_ = false, unreadable_ = false;
    std::string why_;
    enum class State { Header, Data, Sparse, SparseMap, Ended } state_ = State::Header;
    std::string block512_;              // a header (or a sparse header's extension) not yet whole
    unsigned long long left_ = 0;       // of the member's data and its padding
    unsigned long long data_left_ = 0;  // of its data itself
    bool passes_ = false;               // the data goes to the tool
    bool after_zeros_ = false;          // the block before was all zeros
    enum class Capture { None, Pax, Global, LongName, LongLink, Drop } capture_ = Capture::None;
    std::string captured_;
    // The pax record being read: its length still to come, itself (its first bytes when it is long).
    unsigned long long record_left_ = 0;
    std::string record_;
    bool record_whole_ = false;
    bool in_length_ = true;  // its length is being read
    bool global_sets_ = false;  // a global header's record set what only a member's may
    // What pax records and GNU's long names said of the next member.
    bool next_pax_ = false, next_long_name_ = false, next_sparse_ = false;
    std::optional<std::string> next_sparse_major_, next_sparse_minor_, next_sparse_name_;
    std::optional<unsigned long long> next_real_;
    // a pax sparse file's header and name, held until its map (its data's first blocks) is read
    std::string held_header_, held_path_, map_text_;
    std::vector<std::pair<unsigned long long, unsigned long long>> map_;
    std::optional<unsigned long long> next_size_, next_uid_, next_gid_;
    std::optional<long long> next_mtime_;
    std::optional<std::string> next_path_, next_link_, next_uname_, next_gname_;
    std::string last_folder_;  // the folder the last member went into (or was)
    std::vector<Member>* members_ = nullptr;
    size_t counted_ = 0;
    size_t hard_links_ = 0;
    // take(bytes): what it wrote, and the data it let pass uncopied
    bool counting_ = false;
    std::string written_;
    size_t passed_ = 0;
    unsigned long long data_ = 0;
};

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

    // Starts the archive's stream: `decompressor` (decompressor_of's program) as a child of this
    // process reading `archive` from its start ("cat" too), without moving its offset. A gzip
    // stream is inflated here (zlib takes a fifth of gzip's time and spares its start), member
    // after member as gzip -d reads them; what follows its last member ends it. What needs no
    // decompressor (a tar that is not compressed, a gzip) is read by this process itself where
    // the archive is a regular file on the box's own disks or memory, else by a "cat": for a gzip
    // stream, sample() then reads the archive itself through `archive` (held by the caller
    // until sample() returns), so the check never waits for the child's start. The child stays unreaped until the feed has waited for it, so that
    // no signal of ours can reach a process that took its number. Throws FsError (the program
    // missing: ENOENT, its name the path).
    void start(int archive, std::string_view decompressor);

    // The check before the console: the stream's first members, read through `room` (no room
    // keeps them from going: its budget is the check's) until `members` of them or `bytes` of
    // their data, or its end, or a block the room cannot read. What was read stays here, for
    // run() to give the tool first: the archive is read once. The stream's end, when it came.
    struct Sample {
        bool read_whole = false;  // the archive's end, or the stream's, came within it
        bool ended = false;       // at the archive's end (else the archive is cut short)
    };
    Sample sample(TarRoom& room, size_t members, unsigned long long bytes);

    enum class Ending {
        Whole,     // the archive's end went to the tool, and its stream was closed
        ToolGone,  // the tool stopped reading before the archive's end: nothing more was read
        Over,      // a member would not fit: nothing more went
        Woken,     // wake(): the line has ended
        Unread,    // the archive (or the decompression's pipe) could not be read
        Cut,       // the stream ended before the archive's end: a damaged or cut archive
        Failed,    // the tool's pipe failed
    };
    // Relays the stream to the tool through `room`, until one of the endings. With SIGPIPE held
    // off this thread while it runs. `before` is told the ending before the tool's stream is
    // closed (on Whole, Unread, Cut and Failed), so that whatever the tool makes of its end
    // comes after. The decompression is ended and waited for before run() returns.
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
    static constexpr unsigned long long kReadHere = 1 << 20;  // of the archive, what the check reads itself
    static constexpr long kFirstNap = 200'000;     // ns: the feed's first sleep while the tool drains its pipe
    static constexpr long kShortestNap = 20'000;
    static constexpr long kLongestNap = 5'000'000;
    void close_all();
    // The next bytes the child reads: during the check, read here from the archive itself; after
    // it, from the child's pipe, past what the check read. As read(2).
    ssize_t raw(char* into, size_t most);
    // The next bytes of the stream from the child's pipe, inflated where the stream is gzip's: as
    // read(2) (-1 with EAGAIN when the pipe has nothing yet, 0 at the stream's end).
    ssize_t pull(char* into, size_t most);
    // What sample() and run() read into, kRead bytes.
    char* buffer();
    std::unique_ptr<char[]> buffer_;
    // Bytes inflated or waiting to be, with no need to wait for the pipe.
    bool pending() const;
    // Ends the decompression (a child that has not been waited for: its number is still its own)
    // and waits for it.
    void end_child();
    int ready_[2] = {-1, -1};
    int stream_[2] = {-1, -1};
    int wake_[2] = {-1, -1};
    std::vector<std::string> first_;  // what sample() read
    bool first_whole_ = false;  // and it was all
    int data_ = -1;     // the decompression's output
    int errors_ = -1;   // its error output
    long child_ = -1;
    std::string said_;
    // a gzip stream inflated here
    struct Inflating;
    std::unique_ptr<Inflating> inflating_;
    std::string inflated_said_;
    // The archive, read here by the check where the child only copies it for this process (gzip):
    // the caller's descriptor, during sample() alone, for its first kReadHere bytes (what the
    // child then reads again costs little). What it read there, and what of the child's pipe is
    // still to be dropped for it.
    int copied_ = -1;
    int file_ = -1;
    unsigned long long file_at_ = 0;
    unsigned long long drop_ = 0;
};

}  // namespace kiv::filemanager
