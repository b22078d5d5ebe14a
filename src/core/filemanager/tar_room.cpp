#include "core/filemanager/tar_room.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace kiv::filemanager {

namespace {

constexpr unsigned long long kMost = std::numeric_limits<unsigned long long>::max();
constexpr size_t kName = kWrittenName;  // of a name, what counts

unsigned long long plus(unsigned long long a, unsigned long long b) { return a > kMost - b ? kMost : a + b; }
unsigned long long times(unsigned long long a, unsigned long long b) { return b && a > kMost / b ? kMost : a * b; }
unsigned long long rounded(unsigned long long n, unsigned long long unit) { return times(n / unit + (n % unit != 0), unit); }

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
            if (!gnu_sparse_places(h, 21, h[504] != 0, out)) break;
        } else if (state_ == State::SparseMap) {
            left_ -= 512;
            data_left_ -= std::min<unsigned long long>(data_left_, 512);
            if (!pax_sparse_map(block512_, out)) break;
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
    if (empty_block(h)) {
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
    const auto size = header_number(h + 124, 12);
    if (!size) return refuse("a header whose size is no number");
    const bool meta = type == 'x' || type == 'g' || type == 'L' || type == 'K' || type == 'V';
    capture_ = Capture::None;  // what a header before said of its own data is over
    passes_ = false;
    // a header's size of 0 is GNU tar's where octal cannot hold it; any other differs between the tars
    if (!meta && next_size_ && *next_size_ != *size && *size != 0) return refuse("a pax size that is not its header's");
    const unsigned long long member_size = !meta && next_size_ ? *next_size_ : *size;
    std::string path = header_text(h, 100);
    if (std::memcmp(h + 257, "ustar\0", 6) == 0 && h[345]) path = header_text(h + 345, 155) + "/" + path;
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
            const auto real = header_number(h + 483, 12);
            if (!real) return refuse("a sparse file's length that is no number");
            charged = charge(path, std::max(member_size, *real), false, false, 1);
            sparse_real_ = *real;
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
    if (pax_sparse || type == 'S') {
        // its header goes once its map is read whole, and found to ask for the data counted
        held_header_.assign(reinterpret_cast<const char*>(h), 512);
        held_path_ = path;
        sparse_.clear();
        left_ = rounded(data, 512);
        data_left_ = data;
        if (type == 'S') return gnu_sparse_places(h + 386, 4, h[482] != 0, out);
        sparse_real_ = *next_real_;
        map_count_.reset();
        map_offset_.reset();
        map_digits_.clear();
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
    state_ = left_ ? State::Data : State::Header;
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

// GNU's sparse map in a header's four places or a block's 21 (each an offset and a length), then
// whether a block of more follows. As GNU tar reads it: a place whose length's field is empty ends
// the map, and then no block follows, whatever the flag says (its blocks would be taken for data).
bool TarRoom::gnu_sparse_places(const unsigned char* places, size_t count, bool more, std::string& out) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* place = places + 24 * i;
        if (place[12] == 0) {
            if (more) return refuse("a sparse file's map that ends where it says more follows");
            return end_sparse(out);
        }
        const auto offset = header_number(place, 12), bytes = header_number(place + 12, 12);
        if (!offset || !bytes) return refuse("a sparse file's map that is no number");
        if (!sparse_.add(*offset, *bytes)) return refuse("a sparse file's map longer than the feed holds");
    }
    if (!more) return end_sparse(out);
    state_ = State::Sparse;
    return true;
}

// "<count>\n" then each place's "<offset>\n<bytes>\n", in the data's first blocks, read a block at
// a time as it comes: what is left of the block after it is padding.
bool TarRoom::pax_sparse_map(std::string_view block, std::string& out) {
    for (const char c : block) {
        if (c != '\n') {
            if (c < '0' || c > '9' || map_digits_.size() == 20) return refuse("a sparse file's map that the feed cannot read");
            map_digits_ += c;
            continue;
        }
        const auto value = decimal(map_digits_);
        if (!value) return refuse("a sparse file's map that the feed cannot read");
        map_digits_.clear();
        if (!map_count_) {
            if (*value > SparseMap::kMost) return refuse("a sparse file's map longer than the feed holds");
            map_count_ = *value;
        } else if (!map_offset_) {
            map_offset_ = *value;
            continue;
        } else {
            if (!sparse_.add(*map_offset_, *value)) return refuse("a sparse file's map longer than the feed holds");
            map_offset_.reset();
        }
        if (sparse_.size() == *map_count_) return end_sparse(out);
    }
    if (left_ == 0) return refuse("a sparse file's map that the feed cannot read");
    return true;  // more of it in the next block
}

// GNU tar reads each place's data from a block of its own, and after the last place skips what it
// has not read of the member's size: where those blocks are not the member's own, it takes data for
// the next header, or the next header for data. So they must be exactly the data the feed counted,
// and no place may reach past the file's length (GNU's own writer makes no other map). The size the
// tool gets is the places' own: whichever way it counts what it read of them, none is left to skip.
bool TarRoom::end_sparse(std::string& out) {
    if (sparse_.blocks() != left_ / 512) return refuse("a sparse file's map whose places are not its data");
    if (sparse_.end() > sparse_real_) return refuse("a sparse file's map that reaches past its length");
    const auto* h = reinterpret_cast<const unsigned char*>(held_header_.data());
    if (!write_header(h, 'S', held_path_, sparse_.bytes(), out)) return false;
    next_done();
    sparse_.clear();
    passes_ = true;
    state_ = left_ ? State::Data : State::Header;
    return true;
}

// The member's header as the tool gets it, from what was read of it.
bool TarRoom::write_header(const unsigned char* h, char type, const std::string& path, unsigned long long size,
                           std::string& out) {
    const auto field = [&](size_t at, size_t width) { return header_number(h + at, width); };
    WrittenMember member;
    member.type = type;
    member.path = path;
    member.link = next_link_ ? *next_link_ : header_text(h + 157, 100);
    member.size = size;
    member.mode = field(100, 8);
    member.uid = next_uid_ ? next_uid_ : field(108, 8);
    member.gid = next_gid_ ? next_gid_ : field(116, 8);
    member.mtime = next_mtime_ ? next_mtime_ : header_time(h + 136, 12);
    member.uname = next_uname_ ? *next_uname_ : header_text(h + 265, 32);
    member.gname = next_gname_ ? *next_gname_ : header_text(h + 297, 32);
    if (type == '3' || type == '4') {
        member.major = field(329, 8);
        member.minor = field(337, 8);
    }
    if (type == 'S') {
        member.map = &sparse_;
        member.real_size = sparse_real_;
    }
    if (const char* why = write_member_header(member, out)) return refuse(why);
    if (type == '1') ++hard_links_;
    if (member.mtime && !time_writable(*member.mtime)) ++times_at_start_;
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
        // seconds, perhaps with a fraction and a sign: the whole second it falls in, as GNU tar
        // sets it (-1000.5 is in -1001)
        const size_t dot = value.find('.');
        std::string_view whole_part = value.substr(0, dot);
        const bool negative = !whole_part.empty() && whole_part.front() == '-';
        if (negative) whole_part.remove_prefix(1);
        const auto seconds = decimal(whole_part);
        const std::string_view fraction = dot == std::string_view::npos ? "" : value.substr(dot + 1);
        if (!seconds) {
            refuse("a pax number that the feed cannot read");
            return;
        }
        const long long s = static_cast<long long>(std::min<unsigned long long>(*seconds, 1ULL << 62));
        const bool past_whole = fraction.find_first_of("123456789") != std::string_view::npos;
        next_mtime_ = negative ? -s - (past_whole ? 1 : 0) : s;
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

}  // namespace kiv::filemanager
