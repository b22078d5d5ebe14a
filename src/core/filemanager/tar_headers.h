// A tar header's fields as both tar tools read them, and the headers the feed writes for its tool.
// The tool reads no header of the archive's own: each member it gets comes with a header written
// here from what the room read of it (tar_room.h), in the one form GNU tar and busybox tar read
// alike (GNU's header, a GNU long-name or long-link record where a name does not fit it, a size,
// an owner's number or a time past octal's or before 1970 in base 256, a sparse file's map in GNU's
// own form). What cannot be written so is refused, never written otherwise.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::filemanager {

// The longest name or link the feed writes (and counts: a longer one is refused).
inline constexpr size_t kWrittenName = 4096;

// A header's number where both tars read it alike: plain octal (blanks before it, blanks or NULs
// after it), a field of NULs (0), or GNU's base 256 (its first byte 0x80). Anything else (a tab or
// a NUL before the digits, a sign, a digit after the blanks, a negative base 256) they read
// otherwise, or one of them cannot.
std::optional<unsigned long long> header_number(const unsigned char* field, size_t size, bool octal_only = false);

// A block of 512 bytes, all zeros.
bool empty_block(const unsigned char* block);

// As tar checks a header: the sum of its bytes with the checksum's own as blanks, unsigned or
// (as some old tars wrote it) signed.
bool checksum_holds(const unsigned char* header);

// A text field: up to its first NUL.
std::string header_text(const unsigned char* field, size_t size);

// Whether a block of 512 bytes is a tar header as GNU tar tells one where it guesses a
// compression: not all zeros, and its checksum right.
bool tar_header(std::string_view block);

// A header's time as both tars read it: a number header_number() reads, or GNU's base 256 of a
// time before 1970 (its first byte 0xff). One earlier than a long long holds is the earliest it
// holds.
std::optional<long long> header_time(const unsigned char* field, size_t size);

// Whether a time can go to the tool as it is: busybox's tar of a box whose time is 32 bits sets
// nothing before 1901-12-13 20:45:52 alike (the earliest such a time holds). One earlier is
// written as 1970's start.
bool time_writable(long long mtime);

// A sparse file's map as the tool gets it, in GNU's own form (four places in the header, 21 in
// each block after it, each block saying whether another follows), whatever form it was read in.
// Built place by place as the map is read, in time and room linear in its length.
class SparseMap {
public:
    static constexpr size_t kMost = 1 << 16;  // the places the feed holds
    // Another place: false where the map would hold more than kMost.
    bool add(unsigned long long offset, unsigned long long bytes);
    size_t size() const { return size_; }
    // What GNU tar reads for it: each place's data from a block of its own, in whole blocks.
    unsigned long long blocks() const { return blocks_; }
    unsigned long long bytes() const { return bytes_; }  // its places' data
    unsigned long long end() const { return end_; }      // past the furthest place
    void clear();
    // Into a GNU sparse header: its first places, and whether blocks of more follow.
    void put_head(std::string& header) const;
    // Those blocks.
    const std::string& extensions() const { return extensions_; }

private:
    std::pair<unsigned long long, unsigned long long> head_[4] = {};
    std::string extensions_;  // the blocks after the header
    size_t size_ = 0;
    unsigned long long blocks_ = 0, bytes_ = 0, end_ = 0;
};

// One member's header as the tool gets it, from what was read of it: the archive's header, the pax
// records and long names before it. A number that was no number in the archive is none here.
struct WrittenMember {
    char type = '0';  // as written: '0' to '6', or 'S'
    std::string path, link;
    unsigned long long size = 0;  // the data the feed lets follow it
    std::optional<unsigned long long> mode, uid, gid, major, minor;
    std::optional<long long> mtime;
    std::string uname, gname;  // written where they fit
    // A sparse file ('S'): its map and whole length.
    const SparseMap* map = nullptr;
    unsigned long long real_size = 0;
};

// Appends the member's header (after the long records its names need, and before the extension
// blocks of a sparse file's map) to `out`. What cannot be written appends nothing: why.
const char* write_member_header(const WrittenMember& member, std::string& out);

}  // namespace kiv::filemanager
