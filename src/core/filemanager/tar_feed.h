// A tar reaches its tool through a pipe of ours. A tar compressed with bzip2 keeps no record of
// its length, and a tool fed by its own decompressor writes faster than any look at the room can
// follow: on a small disk in RAM the watch would see it full before it could stop it. So the
// console's line decompresses the archive into a pipe that this process reads, and the tar stream
// goes on to the tool only member by member: each member's header goes once the room that member
// takes at most, with all before it, fits within the room the file system had before the tool's
// first byte (less its reserve). The member that would not fit never reaches the tool, which is
// stopped then: what it wrote is within the room, whatever the disk.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::filemanager {

// Whether a block of 512 bytes is a tar header as GNU tar tells one where it guesses a
// compression: not all zeros, and its checksum right (its bytes with the checksum's own as blanks,
// unsigned or, as some old tars wrote it, signed).
bool tar_header(std::string_view block);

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
};

// The room a tar stream takes once unpacked, at most, counted member by member as the stream
// passes: a file's data in whole blocks (a sparse file's whole length), a block for a symbolic
// link, a folder's room for a folder and each folder a member's path makes on its way, for each
// name its entry in its folder, and an inode for each but a hard link. It reads the headers only
// where GNU tar and busybox tar read them alike: the pax records of the next member (its path, a
// sparse file's length), GNU's long names and sparse headers, sizes in plain octal or base 256.
// Any other block stops it before it goes (unreadable()): a block of data but a bad checksum, a
// number in another form, a type it does not count, a second pax header (or a pax header and a
// GNU long name) before one member, a pax size not the header's, a global header that sets a size,
// a path or a sparse length. After the two empty blocks that end the archive (where both tars stop
// reading) nothing is judged.
class TarRoom {
public:
    explicit TarRoom(const TarBudget& budget);
    TarRoom(unsigned long long budget, unsigned long long block);
    // Takes the next bytes of the stream: how many more of the bytes taken so far may go to the
    // tool. A header waits until it is whole, and the header of the member that would take the
    // room past the budget never goes (over(): nothing more goes).
    size_t take(std::string_view bytes);
    bool over() const { return over_; }
    // Over at a block the tars read otherwise, not for want of room.
    bool unreadable() const { return unreadable_; }
    // The room of the members let through.
    unsigned long long used() const { return used_; }
    unsigned long long files_used() const { return files_used_; }

    // How many bytes of the stream may pass next without being taken: the rest of a member's data
    // that no header reading needs (its size has been counted), and skip() lets them pass.
    unsigned long long skippable() const;
    void skip(unsigned long long bytes);

private:
    bool header(const unsigned char* h);
    bool charge(const std::string& path, unsigned long long data, bool folder, bool link, unsigned long long files);
    bool refuse();
    void pax(std::string_view bytes);
    void pax_record(std::string_view record);
    void end_capture();

    TarBudget budget_;
    unsigned long long used_ = 0, files_used_ = 0;
    bool over_ = false, unreadable_ = false;
    enum class State { Header, Data, Sparse, Ended } state_ = State::Header;
    std::string block512_;              // a header (or a sparse header's extension) not yet whole
    unsigned long long left_ = 0;       // of the member's data and its padding
    unsigned long long data_left_ = 0;  // of its data itself
    bool after_zeros_ = false;          // the block before was all zeros
    enum class Capture { None, Pax, Global, LongName } capture_ = Capture::None;
    std::string captured_;
    // The pax record being read: its length still to come, itself when it is short enough.
    unsigned long long record_left_ = 0;
    std::string record_;
    bool record_kept_ = false;
    bool global_sets_ = false;  // a global header's record set what only a member's may
    // What pax records and GNU's long name said of the next member.
    bool next_pax_ = false, next_long_name_ = false;
    std::optional<unsigned long long> next_size_, next_length_;
    std::optional<std::string> next_path_;
    std::string last_folder_;  // the folder the last member went into (or was)
};

// The console's tar line, its stream from a pipe of ours: the shell opens `feed` (where the
// decompression writes, `decompressor` reading `archive`) and `stream` (what the tool reads),
// writes one newline to `feed` to say so, then runs both. Once the tool has ended the line ends
// the decompression (a tar's end may be followed by any length of zeros, which no one reads): its
// status is the tool's, or the decompression's when the tool succeeded and the decompression had
// ended by itself. A tar that is not compressed ("cat") is read by the feed itself: the line runs
// the tool alone.
std::string fed_tar_line(std::string_view decompressor, std::string_view archive, std::string_view destination,
                         std::string_view feed, std::string_view stream);

// The pipes of the feed, and the relay between them, run by a worker of its own. What the room
// reads (headers, pax records, long names) passes through this process; a member's data goes from
// pipe to pipe, or from the archive to the tool's pipe, by the kernel (splice), unread.
class TarFeed {
public:
    TarFeed();  // throws FsError
    ~TarFeed();
    TarFeed(const TarFeed&) = delete;
    TarFeed& operator=(const TarFeed&) = delete;
    // The paths fed_tar_line opens, as the process `pid` (this one) holds the pipes.
    std::string feed_path(long pid) const;
    std::string stream_path(long pid) const;

    enum class Ending {
        Whole,     // the stream went to the tool to its end
        ToolGone,  // the tool stopped reading (it ended): nothing more was read
        Over,      // a member would not fit: nothing more went
        Woken,     // wake(): the line has ended
        Unread,    // the archive (or the decompression's pipe) could not be read: the tool's stream ended
        Failed,    // the tool's pipe failed: its stream ended
    };
    // Relays the stream from the decompression (or from `archive`, a tar that is not compressed,
    // read from its start without moving its offset) to the tool through `room`, until one of the
    // endings. With SIGPIPE held off this thread while it runs. On Unread and Failed, `failing` is
    // called before the tool's stream ends, so that whatever the tool makes of its end comes after.
    Ending run(TarRoom& room, int archive = -1, const std::function<void()>& failing = {});
    // From another thread: run() ends.
    void wake();

private:
    static constexpr int kPipe = 1 << 20;          // each pipe's size
    static constexpr size_t kRead = 256 << 10;     // what is read at a time
    static constexpr size_t kSplice = 64 << 10;    // data this long or longer goes unread
    static constexpr long kFirstNap = 200'000;     // ns: the feed's first sleep while the tool drains its pipe
    static constexpr long kShortestNap = 20'000;
    static constexpr long kLongestNap = 5'000'000;
    void close_all();
    int feed_[2] = {-1, -1};
    int stream_[2] = {-1, -1};
    int wake_[2] = {-1, -1};
};

}  // namespace kiv::filemanager
