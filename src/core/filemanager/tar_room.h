// The room a tar stream takes once unpacked, counted as the stream passes, and what of the stream
// the tool gets: the archive's headers, pax records and long names are read here, and only what
// was counted goes on, each member with a header written from what was read (tar_headers.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/filemanager/tar_headers.h"

namespace kiv::filemanager {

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
// of its own from what it read (its name, link, type, size, mode, owner, time, device and a sparse
// file's map: tar_headers.h), then the member's data, and the archive's end once it has read it.
// Pax records, long names and global headers are its own to read.
// What it cannot read or write so stops it before it goes (unreadable(), why()): a block of data
// but a bad checksum, a number in another form, a type it does not know, a pax record it cannot
// read (or one it needs that is too long), a second pax header (or a pax header and a GNU long
// name) before one member, a global header that sets a size, a path or a sparse length, a sparse
// file in an old form of pax records, a sparse map whose places are not the member's data blocks
// or reach past its length, or that is longer than it holds, a name it cannot write, a file whose
// name ends in '/' with data. After the two empty blocks that end the archive nothing more is
// taken.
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
    // Of those, the ones dated before what every tar sets alike (time_writable()): their time went
    // as 1970's start.
    size_t times_at_start() const { return times_at_start_; }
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
                      std::string& out);  // tar_headers.h's, from what was read
    // A sparse file's map, read as it comes; once whole, its header goes.
    bool gnu_sparse_places(const unsigned char* places, size_t count, bool more, std::string& out);
    bool pax_sparse_map(std::string_view block, std::string& out);
    bool end_sparse(std::string& out);
    void next_done();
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
    // a sparse file's header and name, held until its map (in blocks after its header, or in a pax
    // sparse file's first blocks of data) is read; the map, and the file's whole length
    std::string held_header_, held_path_;
    SparseMap sparse_;
    unsigned long long sparse_real_ = 0;
    // a pax sparse file's map: its count, an offset read without its length, the digits of a number
    std::optional<unsigned long long> map_count_, map_offset_;
    std::string map_digits_;
    std::optional<unsigned long long> next_size_, next_uid_, next_gid_;
    std::optional<long long> next_mtime_;
    std::optional<std::string> next_path_, next_link_, next_uname_, next_gname_;
    std::string last_folder_;  // the folder the last member went into (or was)
    std::vector<Member>* members_ = nullptr;
    size_t counted_ = 0;
    size_t hard_links_ = 0;
    size_t times_at_start_ = 0;
    // take(bytes): what it wrote, and the data it let pass uncopied
    bool counting_ = false;
    std::string written_;
    size_t passed_ = 0;
    unsigned long long data_ = 0;
};

}  // namespace kiv::filemanager
