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
#include <charconv>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "core/filemanager/archives.h"
#include "core/files.h"
#include "core/shell.h"
#include "core/text.h"

namespace kiv::filemanager {

namespace {

constexpr unsigned long long kMost = std::numeric_limits<unsigned long long>::max();
constexpr size_t kName = 4096;  // of a name, what counts

unsigned long long plus(unsigned long long a, unsigned long long b) { return a > kMost - b ? kMost : a + b; }
unsigned long long times(unsigned long long a, unsigned long long b) { return b && a > kMost / b ? kMost : a * b; }
unsigned long long rounded(unsigned long long n, unsigned long long unit) { return times(n / unit + (n % unit != 0), unit); }

// A header's number where both tars read it alike: plain octal (blanks before it, blanks or NULs
// after it), a field of NULs (0), or GNU's base 256 (its first byte 0x80). Anything else (a tab or
// a NUL before the digits, a sign, a digit after the blanks, a negative base 256) they read
// otherwise, or one of them cannot.
std::optional<unsigned long long> number(const unsigned char* field, size_t size, bool octal_only = false) {
    if (field[0] == 0x80 && !octal_only) {
        unsigned long long value = 0;
        for (size_t i = 1; i < size; ++i) {
            if (value > (kMost >> 8)) return kMost;
            value = value << 8 | field[i];
        }
        return value;
    }
    if (std::all_of(field, field + size, [](unsigned char c) { return c == 0; })) return 0;
    size_t i = 0;
    while (i < size && field[i] == ' ') ++i;
    unsigned long long value = 0;
    const size_t first = i;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (kMost >> 3)) return kMost;
        value = value << 3 | static_cast<unsigned>(field[i] - '0');
    }
    if (i == first) return std::nullopt;
    for (; i < size; ++i)
        if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
    return value;
}

bool zeros(const unsigned char* h) { return std::all_of(h, h + 512, [](unsigned char c) { return c == 0; }); }

// As tar checks a header: the sum of its bytes with the checksum's own as blanks, unsigned or
// (as some old tars wrote it) signed.
bool checksum_holds(const unsigned char* h) {
    const auto recorded = number(h + 148, 8, true);
    if (!recorded) return false;
    unsigned long long sum = 0;
    long long signed_sum = 0;
    for (size_t i = 0; i < 512; ++i) {
        const unsigned char c = i >= 148 && i < 156 ? ' ' : h[i];
        sum += c;
        signed_sum += static_cast<signed char>(c);
    }
    return *recorded == sum || static_cast<long long>(*recorded) == signed_sum;
}

std::string field_text(const unsigned char* field, size_t size) {
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

std::optional<unsigned long long> decimal(std::string_view text) {
    unsigned long long value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view before_last_slash(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The parts of `folder` (a path's folders) that are not among the first ones of `last`: the
// folders a member's path makes.
std::vector<std::string_view> folders_beyond(std::string_view folder, std::string_view last) {
    size_t shared = 0;
    while (shared < folder.size() && shared < last.size() && folder[shared] == last[shared]) ++shared;
    // back to the end of the last whole part both have
    const bool whole = (shared == folder.size() || folder[shared] == '/') && (shared == last.size() || last[shared] == '/');
    if (!whole) {
        const size_t slash = folder.rfind('/', shared);
        shared = slash == std::string_view::npos ? 0 : slash;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = folder.substr(shared);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    return parts;
}

// A name's entry in its folder.
unsigned long long entry(size_t length) { return 64 + 3 * static_cast<unsigned long long>(std::min(length, kName)); }

}  // namespace

bool tar_header(std::string_view block) {
    if (block.size() < 512) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(block.data());
    return !zeros(h) && checksum_holds(h);
}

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

// ---------------------------------------------------------------- the room of the stream

namespace {

// A number in a header field the tools read alike: octal digits and a NUL where it fits, else (where
// both tars read it: a size) base 256.
bool put_number(std::string& h, size_t at, size_t width, unsigned long long value, bool base256 = false) {
    if (value < (1ULL << (3 * (width - 1)))) {
        for (size_t i = width - 1; i-- > 0; value >>= 3) h[at + i] = static_cast<char>('0' + (value & 7));
        h[at + width - 1] = '\0';
        return true;
    }
    if (!base256) return false;
    h[at] = static_cast<char>(0x80);
    for (size_t i = width - 1; i > 0; --i, value >>= 8) h[at + i] = static_cast<char>(value & 0xff);
    return true;
}

void put_checksum(std::string& h) {
    std::fill(h.begin() + 148, h.begin() + 156, ' ');
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    put_number(h, 148, 7, sum);
    h[155] = ' ';
}

std::string padded(std::string_view data) {
    std::string out(data);
    out.append((512 - out.size() % 512) % 512, '\0');
    return out;
}

// GNU's record of a name too long for a header's field: the next header's name (L) or link (K).
std::string long_record(char type, std::string_view name) {
    std::string h(512, '\0');
    std::memcpy(h.data(), "././@LongLink", 13);
    put_number(h, 100, 8, 0644);
    put_number(h, 108, 8, 0);
    put_number(h, 116, 8, 0);
    put_number(h, 124, 12, name.size() + 1);
    put_number(h, 136, 12, 0);
    h[156] = type;
    std::memcpy(h.data() + 257, "ustar  ", 8);
    put_checksum(h);
    return h + padded(std::string(name) + '\0');
}

}  // namespace

TarRoom::TarRoom(const TarBudget& budget) : budget_(budget) {
    if (!budget_.block) budget_.block = 4096;
}

TarRoom::TarRoom(unsigned long long budget, unsigned long long block)
    : TarRoom(TarBudget{budget, block ? block : 4096, block ? block : 4096, kMost}) {}

size_t TarRoom::take(std::string_view bytes) {
    // the headers it writes are counted from a copy of their own; the data is counted, not copied
    written_.clear();
    passed_ = 0;
    counting_ = true;
    take(bytes, written_);
    counting_ = false;
    return written_.size() + passed_;
}

size_t TarRoom::take(std::string_view bytes, std::string& out) {
    const size_t before = out.size();
    while (!bytes.empty() && !over_) {
        if (state_ == State::Ended) break;  // past the archive's end: read by neither tar, nor passed
        if (state_ == State::Data) {
            const size_t n = static_cast<size_t>(std::min<unsigned long long>(left_, bytes.size()));
            const size_t data = static_cast<size_t>(std::min<unsigned long long>(data_left_, n));
            if (capture_ == Capture::Pax || capture_ == Capture::Global) pax(bytes.substr(0, data));
            if ((capture_ == Capture::LongName || capture_ == Capture::LongLink) && captured_.size() <= kName)
                captured_.append(bytes.substr(0, std::min(data, kName + 1 - captured_.size())));
            if (passes_ && counting_) passed_ += n;
            else if (passes_) out.append(bytes.substr(0, n));
            data_left_ -= data;
            left_ -= n;
            bytes.remove_prefix(n);
            if (over_) break;
            if (left_ != 0) continue;
            end_capture();
            if (over_) break;
            if (global_sets_) {
                refuse("a global pax header sets a size, a name or a sparse length");
                break;
            }
            state_ = State::Header;
            continue;
        }
        const size_t n = std::min(512 - block512_.size(), bytes.size());
        block512_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (block512_.size() < 512) break;  // the rest of it comes with the next bytes
        const auto* h = reinterpret_cast<const unsigned char*>(block512_.data());
        if (state_ == State::Sparse) {
            // GNU's sparse header goes on in blocks of its own before the data
            if (!write_extension(h, out)) break;
            if (!h[504]) state_ = left_ ? State::Data : State::Header;
        } else if (state_ == State::SparseMap) {
            map_text_.append(block512_);
            left_ -= 512;
            data_left_ -= std::min<unsigned long long>(data_left_, 512);
            if (!sparse_map(out)) break;
        } else if (!header(h, out)) {
            over_ = true;
            break;
        }
        block512_.clear();
    }
    return out.size() - before;
}

void TarRoom::end_at_eof(std::string& out) {
    if (ended() || !ended_at_eof()) return;
    state_ = State::Ended;
    out.append(1024, '\0');
}

bool TarRoom::refuse(const char* why) {
    over_ = unreadable_ = true;
    if (why_.empty()) why_ = why;
    return false;
}

bool TarRoom::header(const unsigned char* h, std::string& out) {
    if (zeros(h)) {
        // two in a row end the archive; a lone one ends it for GNU tar alone: the tool gets the end
        // only once it is the archive's
        if (after_zeros_) {
            state_ = State::Ended;
            out.append(1024, '\0');
        }
        after_zeros_ = true;
        return true;
    }
    after_zeros_ = false;
    if (!checksum_holds(h)) return refuse("a block that is no header where a header should be");
    const char type = static_cast<char>(h[156]);
    const auto size = number(h + 124, 12);
    if (!size) return refuse("a header whose size is no number");
    const bool meta = type == 'x' || type == 'g' || type == 'L' || type == 'K' || type == 'V';
    capture_ = Capture::None;  // what a header before said of its own data is over
    passes_ = false;
    // a header's size of 0 is GNU tar's where octal cannot hold it; any other differs between the tars
    if (!meta && next_size_ && *next_size_ != *size && *size != 0) return refuse("a pax size that is not its header's");
    const unsigned long long member_size = !meta && next_size_ ? *next_size_ : *size;
    std::string path = field_text(h, 100);
    if (std::memcmp(h + 257, "ustar\0", 6) == 0 && h[345]) path = field_text(h + 345, 155) + "/" + path;
    if (next_path_) path = *next_path_;
    if (next_sparse_name_) path = *next_sparse_name_;
    // GNU's pax sparse file (1.0): its map leads its data, and what lands is its whole length
    const bool pax_sparse = !meta && next_sparse_;
    if (pax_sparse) {
        if (next_sparse_major_ != "1" || next_sparse_minor_ != "0" || !next_real_)
            return refuse("a sparse file in an old form of pax records");
        if (type != '0' && type != '\0') return refuse("a sparse file in pax records of a kind not a file");
    }
    unsigned long long data = member_size;
    char written = type;
    bool charged = true;
    switch (type) {
        case 'x':  // pax records of the next member: of one header only, as both tars take them alike
            if (next_pax_ || next_long_name_)
                return refuse("two pax headers, or a pax header and a long name, before one member");
            next_pax_ = true;
            capture_ = Capture::Pax;
            in_length_ = true;
            record_left_ = 0;
            record_.clear();
            break;
        case 'g':  // pax records of every member: none that sets a size, a name or a sparse length
            capture_ = Capture::Global;
            in_length_ = true;
            record_left_ = 0;
            record_.clear();
            break;
        case 'L':  // GNU's long name of the next member
            if (next_pax_) return refuse("two pax headers, or a pax header and a long name, before one member");
            next_long_name_ = true;
            capture_ = Capture::LongName;
            captured_.clear();
            break;
        case 'K':  // GNU's long link target
            capture_ = Capture::LongLink;
            captured_.clear();
            break;
        case 'V':  // a volume's label
            capture_ = Capture::Drop;
            break;
        case '1':  // a hard link: data of none (GNU tar takes its size for 0), an inode where the file system charges one
            data = 0;
            charged = charge(path, 0, false, false, budget_.links_take_files ? 1 : 0);
            break;
        case '3':
        case '4':
        case '6':
            data = 0;
            charged = charge(path, 0, false, false, 1);
            break;
        case '2':
            data = 0;
            charged = charge(path, 0, false, true, 1);
            break;
        case '5':
            data = 0;
            charged = charge(path, 0, true, false, 1);
            break;
        case 'D':  // GNU's dumped folder: its listing is its data, which no tool gets
            written = '5';
            charged = charge(path, 0, true, false, 1);
            break;
        case 'S': {  // GNU's sparse file: its whole length is what a file system without holes holds
            const auto real = number(h + 483, 12);
            if (!real) return refuse("a sparse file's length that is no number");
            charged = charge(path, std::max(member_size, *real), false, false, 1);
            break;
        }
        case '0':
        case '\0':
            if (pax_sparse) {
                charged = charge(path, std::max(member_size, *next_real_), false, false, 1);
                break;
            }
            [[fallthrough]];
        case '7':  // contiguous: a file to both
            // a file named as a folder is a folder to GNU tar, which reads its data as headers
            if (!path.empty() && path.back() == '/') {
                if (member_size) return refuse("a file with data whose name ends in '/'");
                written = '5';
                data = 0;
                charged = charge(path, 0, true, false, 1);
                break;
            }
            written = '0';
            charged = charge(path, member_size, false, false, 1);
            break;
        default:  // GNU tar unpacks a kind it does not know as a file, busybox stops there
            return refuse("a member of a kind the tar tools read in different ways");
    }
    if (!charged) return false;
    if (pax_sparse) {
        held_header_.assign(reinterpret_cast<const char*>(h), 512);
        held_path_ = path;
        map_text_.clear();
        map_.clear();
        left_ = rounded(data, 512);
        data_left_ = data;
        if (!left_) return refuse("a sparse file without its map");
        state_ = State::SparseMap;
        return true;
    }
    if (!meta) {
        if (!write_header(h, written, path, type == 'D' ? 0 : data, out)) return false;
        if (type == 'D') {
            capture_ = Capture::Drop;
        } else {
            passes_ = true;
        }
        next_done();
    }
    left_ = rounded(data, 512);
    data_left_ = data;
    state_ = type == 'S' && h[482] ? State::Sparse : left_ ? State::Data : State::Header;
    return true;
}

void TarRoom::next_done() {
    next_size_.reset();
    next_uid_.reset();
    next_gid_.reset();
    next_mtime_.reset();
    next_path_.reset();
    next_link_.reset();
    next_uname_.reset();
    next_gname_.reset();
    next_sparse_major_.reset();
    next_sparse_minor_.reset();
    next_sparse_name_.reset();
    next_real_.reset();
    next_pax_ = next_long_name_ = next_sparse_ = false;
}

// "<count>\n" then each place's "<offset>\n<bytes>\n", in the data's first blocks: once read whole,
// the file goes to the tool in GNU's own sparse form, the rest of its data after it.
bool TarRoom::sparse_map(std::string& out) {
    std::vector<unsigned long long> numbers;
    size_t at = 0;
    std::optional<unsigned long long> count;
    while (true) {
        const size_t newline = map_text_.find('\n', at);
        if (newline == std::string::npos) break;
        const auto value = decimal(std::string_view(map_text_).substr(at, newline - at));
        if (!value) return refuse("a sparse file's map that the feed cannot read");
        at = newline + 1;
        if (!count) {
            count = *value;
            if (*count > (1 << 20)) return refuse("a sparse file's map that the feed cannot read");
            continue;
        }
        numbers.push_back(*value);
        if (numbers.size() == 2 * *count) break;
    }
    if (!count || numbers.size() < 2 * *count) {
        if (left_ == 0 || map_text_.size() >= (16 << 20)) return refuse("a sparse file's map that the feed cannot read");
        return true;  // more of it in the next block
    }
    for (size_t i = 0; i < numbers.size(); i += 2) map_.emplace_back(numbers[i], numbers[i + 1]);
    const auto* h = reinterpret_cast<const unsigned char*>(held_header_.data());
    if (!write_header(h, 'S', held_path_, data_left_, out)) return false;
    next_done();
    std::string().swap(map_text_);
    passes_ = true;
    state_ = left_ ? State::Data : State::Header;
    return true;
}

// The member's header as the tool gets it, from what was read of it.
bool TarRoom::write_header(const unsigned char* h, char type, const std::string& path, unsigned long long size,
                           std::string& out) {
    if (path.empty()) return refuse("a member without a name");
    if (path.find('\0') != std::string::npos || path.size() > kName) return refuse("a name that cannot be written");
    std::string link = next_link_ ? *next_link_ : field_text(h + 157, 100);
    if (link.find('\0') != std::string::npos || link.size() > kName) return refuse("a link that cannot be written");
    std::string w(512, '\0');
    const auto field = [&](size_t at, size_t width) { return number(h + at, width); };
    const auto mode = field(100, 8);
    const auto uid = next_uid_ ? next_uid_ : field(108, 8);
    const auto gid = next_gid_ ? next_gid_ : field(116, 8);
    std::optional<long long> mtime = next_mtime_;
    if (!mtime)
        if (const auto m = field(136, 12)) mtime = static_cast<long long>(std::min<unsigned long long>(*m, 1ULL << 62));
    if (!mode || !uid || !gid || !mtime) return refuse("a header whose mode, owner or time is no number");
    put_number(w, 100, 8, *mode & 07777);
    if (!put_number(w, 108, 8, *uid) || !put_number(w, 116, 8, *gid)) return refuse("an owner's number too large to write");
    put_number(w, 124, 12, size, true);
    // a time before 1970 as its start: the tools read no negative time alike
    put_number(w, 136, 12, static_cast<unsigned long long>(std::max<long long>(*mtime, 0)), true);
    w[156] = type;
    if (type == '1') ++hard_links_;
    if (type == '1' || type == '2') {
        if (link.size() >= 100) out += long_record('K', link);
        std::memcpy(w.data() + 157, link.data(), std::min<size_t>(link.size(), 99));
    }
    std::memcpy(w.data() + 257, "ustar  ", 8);
    const auto name_field = [&](const std::optional<std::string>& given, size_t at) {
        const std::string name = given ? *given : field_text(h + at, 32);
        if (name.size() < 32 && name.find('\0') == std::string::npos) std::memcpy(w.data() + at, name.data(), name.size());
    };
    name_field(next_uname_, 265);
    name_field(next_gname_, 297);
    if (type == '3' || type == '4') {
        const auto major = field(329, 8), minor = field(337, 8);
        if (!major || !minor || !put_number(w, 329, 8, *major) || !put_number(w, 337, 8, *minor))
            return refuse("a device whose numbers cannot be written");
    }
    std::string extensions;
    if (type == 'S' && h[156] != 'S') {
        // a pax sparse file's map: four places here, 21 in each block after it
        for (size_t i = 0; i < map_.size() && i < 4; ++i) {
            put_number(w, 386 + 24 * i, 12, map_[i].first, true);
            put_number(w, 398 + 24 * i, 12, map_[i].second, true);
        }
        w[482] = map_.size() > 4 ? 1 : 0;
        put_number(w, 483, 12, *next_real_, true);
        for (size_t i = 4; i < map_.size(); i += 21) {
            std::string block(512, '\0');
            for (size_t j = i; j < map_.size() && j < i + 21; ++j) {
                put_number(block, 24 * (j - i), 12, map_[j].first, true);
                put_number(block, 24 * (j - i) + 12, 12, map_[j].second, true);
            }
            block[504] = i + 21 < map_.size() ? 1 : 0;
            extensions += block;
        }
    } else if (type == 'S') {
        // its map, as read: four places here, more in the blocks that follow
        for (size_t at = 386; at < 482; at += 12) {
            const auto value = field(at, 12);
            if (!value) return refuse("a sparse file's map that is no number");
            if (*value || h[at]) put_number(w, at, 12, *value, true);
        }
        w[482] = h[482] ? 1 : 0;
        put_number(w, 483, 12, *field(483, 12), true);
    }
    // where a record names it, its start too: busybox takes a header without a name for an empty block
    if (path.size() >= 100) out += long_record('L', path);
    std::memcpy(w.data(), path.data(), std::min<size_t>(path.size(), 99));
    put_checksum(w);
    out += w;
    out += extensions;
    return true;
}

bool TarRoom::write_extension(const unsigned char* h, std::string& out) {
    std::string w(512, '\0');
    for (size_t at = 0; at < 504; at += 12) {
        const auto value = number(h + at, 12);
        if (!value) return refuse("a sparse file's map that is no number");
        if (*value || h[at]) put_number(w, at, 12, *value, true);
    }
    w[504] = h[504] ? 1 : 0;
    out += w;
    return true;
}

void TarRoom::end_capture() {
    if (capture_ == Capture::LongName || capture_ == Capture::LongLink) {
        const size_t nul = captured_.find('\0');
        if (nul == std::string::npos && captured_.size() > kName) {
            refuse("a long name that cannot be written");
        } else {
            (capture_ == Capture::LongName ? next_path_ : next_link_) = captured_.substr(0, nul);
        }
    }
    if (capture_ == Capture::Pax || capture_ == Capture::Global) {
        // records end where the data does
        if (!in_length_ || !record_.empty()) refuse("pax records that the feed cannot read");
    }
    capture_ = Capture::None;
}

bool TarRoom::charge(const std::string& path, unsigned long long data, bool folder, bool link,
                     unsigned long long files) {
    std::string_view name = path;
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    const std::string kept = member_path(name.substr(0, kName));
    name = kept;
    // its own entry and its blocks, and for each folder its path makes that folder's room, its
    // entry and its inode
    const std::string_view above = before_last_slash(name);
    unsigned long long cost =
        plus(entry(name.size() - above.size()),
             folder ? budget_.folder : link ? budget_.block : rounded(data, budget_.block));
    const auto made = folders_beyond(above, last_folder_);
    for (std::string_view part : made) cost = plus(cost, plus(budget_.folder, entry(part.size())));
    files = plus(files, made.size());
    if (cost > budget_.bytes - used_ || files > budget_.files - files_used_) return false;
    used_ += cost;
    files_used_ += files;
    ++counted_;
    data_ = plus(data_, data);
    if (members_) members_->push_back(Member{kept, folder || link ? 0 : data, folder});
    last_folder_ = std::string(folder ? name : above);
    return true;
}

// "<length> <key>=<value>\n", the length counting itself: exactly that, or the member is refused.
void TarRoom::pax(std::string_view bytes) {
    constexpr size_t kRecord = 64 << 10;  // of a longer record, its key is kept
    while (!bytes.empty() && !over_) {
        if (in_length_) {
            const char c = bytes.front();
            bytes.remove_prefix(1);
            if (c == ' ' && !record_.empty()) {
                const auto length = decimal(record_);
                const unsigned long long head = record_.size() + 1;
                if (!length || *length <= head + 1) {
                    refuse("pax records that the feed cannot read");
                    return;
                }
                record_.clear();
                record_left_ = *length - head;
                record_whole_ = record_left_ <= kRecord;
                in_length_ = false;
                continue;
            }
            if (c < '0' || c > '9' || record_.size() >= 20) {
                refuse("pax records that the feed cannot read");
                return;
            }
            record_ += c;
            continue;
        }
        const size_t n = static_cast<size_t>(std::min<unsigned long long>(record_left_, bytes.size()));
        if (record_.size() < kRecord) record_.append(bytes.substr(0, std::min(n, kRecord - record_.size())));
        record_left_ -= n;
        bytes.remove_prefix(n);
        if (record_left_ != 0) continue;
        if (record_whole_ && (record_.empty() || record_.back() != '\n')) {
            refuse("pax records that the feed cannot read");
            return;
        }
        pax_record(record_, record_whole_);
        record_.clear();
        in_length_ = true;
    }
}

void TarRoom::pax_record(std::string_view record, bool whole) {
    if (whole) record.remove_suffix(1);  // its newline
    const size_t equals = record.find('=');
    if (equals == std::string_view::npos) {
        refuse("pax records that the feed cannot read");
        return;
    }
    const std::string_view key = record.substr(0, equals), value = record.substr(equals + 1);
    if (key.empty() || key.find_first_of(" \t") != std::string_view::npos) {
        refuse("pax records that the feed cannot read");
        return;
    }
    const bool sparse = key.substr(0, 11) == "GNU.sparse.";
    const bool needed = sparse || key == "size" || key == "path" || key == "linkpath" || key == "uid" ||
                        key == "gid" || key == "uname" || key == "gname" || key == "mtime";
    if (!whole && needed) {
        refuse("a pax record too long to read");
        return;
    }
    if (capture_ == Capture::Global) {
        // the tars differ in what of these a global header sets
        if (key == "size" || key == "path" || key == "linkpath" || sparse) global_sets_ = true;
        return;
    }
    auto number_of = [&](std::optional<unsigned long long>& into) {
        into = decimal(value);
        if (!into) refuse("a pax number that the feed cannot read");
    };
    if (key == "size") {
        number_of(next_size_);
    } else if (key == "uid") {
        number_of(next_uid_);
    } else if (key == "gid") {
        number_of(next_gid_);
    } else if (key == "path") {
        next_path_ = std::string(value);
    } else if (key == "linkpath") {
        next_link_ = std::string(value);
    } else if (key == "uname") {
        next_uname_ = std::string(value);
    } else if (key == "gname") {
        next_gname_ = std::string(value);
    } else if (key == "mtime") {
        // seconds, perhaps with a fraction and a sign: the whole seconds before it
        std::string_view whole_part = value.substr(0, value.find('.'));
        const bool negative = !whole_part.empty() && whole_part.front() == '-';
        if (negative) whole_part.remove_prefix(1);
        const auto seconds = decimal(whole_part);
        if (!seconds) {
            refuse("a pax number that the feed cannot read");
            return;
        }
        const long long s = static_cast<long long>(std::min<unsigned long long>(*seconds, 1ULL << 62));
        next_mtime_ = negative ? -s : s;
    } else if (sparse) {
        next_sparse_ = true;
        if (key == "GNU.sparse.major") next_sparse_major_ = std::string(value);
        if (key == "GNU.sparse.minor") next_sparse_minor_ = std::string(value);
        if (key == "GNU.sparse.name") next_sparse_name_ = std::string(value);
        if (key == "GNU.sparse.realsize") {
            next_real_ = decimal(value);
            if (!next_real_) refuse("a pax number that the feed cannot read");
        }
    }
}

unsigned long long TarRoom::skippable() const {
    return state_ == State::Data && capture_ == Capture::None && passes_ ? left_ : 0;
}

void TarRoom::skip(unsigned long long bytes) {
    bytes = std::min(bytes, skippable());
    data_left_ -= std::min(data_left_, bytes);
    left_ -= bytes;
    if (state_ == State::Data && left_ == 0) state_ = State::Header;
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
