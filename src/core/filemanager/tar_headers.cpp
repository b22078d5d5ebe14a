#include "core/filemanager/tar_headers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kiv::filemanager {

namespace {

constexpr unsigned long long kMost = std::numeric_limits<unsigned long long>::max();

unsigned long long plus(unsigned long long a, unsigned long long b) { return a > kMost - b ? kMost : a + b; }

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

// A time before 1970 in GNU's base 256: the field's bytes its two's complement, from 0xff.
void put_negative(std::string& h, size_t at, size_t width, long long value) {
    auto bits = static_cast<unsigned long long>(value);
    for (size_t i = width; i-- > 0; bits = bits >> 8 | 0xff00000000000000ULL) h[at + i] = static_cast<char>(bits & 0xff);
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

std::optional<unsigned long long> header_number(const unsigned char* field, size_t size, bool octal_only) {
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

std::optional<long long> header_time(const unsigned char* field, size_t size) {
    constexpr long long kLatest = 1LL << 62;
    if (field[0] != 0xff) {
        const auto value = header_number(field, size);
        if (!value) return std::nullopt;
        return static_cast<long long>(std::min<unsigned long long>(*value, kLatest));
    }
    // the sign's 0xff in every byte before the last eight: else earlier than a long long holds
    constexpr long long kEarliest = std::numeric_limits<long long>::min();
    for (size_t i = 1; i + 8 < size; ++i)
        if (field[i] != 0xff) return kEarliest;
    unsigned long long bits = 0;
    for (size_t i = size - 8; i < size; ++i) bits = bits << 8 | field[i];
    const auto value = static_cast<long long>(bits);
    return value < 0 ? value : kEarliest;
}

bool time_writable(long long mtime) { return mtime >= std::numeric_limits<int32_t>::min(); }

bool SparseMap::add(unsigned long long offset, unsigned long long bytes) {
    if (size_ == kMost) return false;
    if (size_ < 4) {
        head_[size_] = {offset, bytes};
    } else {
        const size_t place = (size_ - 4) % 21;
        if (place == 0) {
            // the block before says this one follows
            if (!extensions_.empty()) extensions_[extensions_.size() - 512 + 504] = 1;
            extensions_.append(512, '\0');
        }
        const size_t at = extensions_.size() - 512 + 24 * place;
        put_number(extensions_, at, 12, offset, true);
        put_number(extensions_, at + 12, 12, bytes, true);
    }
    ++size_;
    blocks_ = plus(blocks_, bytes / 512 + (bytes % 512 != 0));
    bytes_ = plus(bytes_, bytes);
    end_ = std::max(end_, plus(offset, bytes));
    return true;
}

void SparseMap::clear() {
    std::string().swap(extensions_);
    size_ = 0;
    blocks_ = bytes_ = end_ = 0;
}

void SparseMap::put_head(std::string& h) const {
    for (size_t i = 0; i < size_ && i < 4; ++i) {
        put_number(h, 386 + 24 * i, 12, head_[i].first, true);
        put_number(h, 398 + 24 * i, 12, head_[i].second, true);
    }
    h[482] = size_ > 4 ? 1 : 0;
}

bool empty_block(const unsigned char* block) {
    return std::all_of(block, block + 512, [](unsigned char c) { return c == 0; });
}

bool checksum_holds(const unsigned char* h) {
    const auto recorded = header_number(h + 148, 8, true);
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

std::string header_text(const unsigned char* field, size_t size) {
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

bool tar_header(std::string_view block) {
    if (block.size() < 512) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(block.data());
    return !empty_block(h) && checksum_holds(h);
}

const char* write_member_header(const WrittenMember& member, std::string& out) {
    const std::string& path = member.path;
    const std::string& link = member.link;
    const char type = member.type;
    if (path.empty()) return "a member without a name";
    if (path.find('\0') != std::string::npos || path.size() > kWrittenName) return "a name that cannot be written";
    if (link.find('\0') != std::string::npos || link.size() > kWrittenName) return "a link that cannot be written";
    std::string w(512, '\0');
    if (!member.mode || !member.uid || !member.gid || !member.mtime)
        return "a header whose mode, owner or time is no number";
    put_number(w, 100, 8, *member.mode & 07777);
    // past octal's, in base 256, which both read alike; past 32 bits GNU tar refuses the number and
    // busybox's cuts it
    constexpr unsigned long long kOwners = 1ULL << 32;
    if (*member.uid >= kOwners || *member.gid >= kOwners) return "an owner's number too large to write";
    put_number(w, 108, 8, *member.uid, true);
    put_number(w, 116, 8, *member.gid, true);
    put_number(w, 124, 12, member.size, true);
    const long long mtime = time_writable(*member.mtime) ? *member.mtime : 0;
    if (mtime < 0) {
        put_negative(w, 136, 12, mtime);
    } else {
        put_number(w, 136, 12, static_cast<unsigned long long>(mtime), true);
    }
    w[156] = type;
    std::string records;
    if (type == '1' || type == '2') {
        if (link.size() >= 100) records += long_record('K', link);
        std::memcpy(w.data() + 157, link.data(), std::min<size_t>(link.size(), 99));
    }
    std::memcpy(w.data() + 257, "ustar  ", 8);
    const auto name_field = [&](const std::string& name, size_t at) {
        if (name.size() < 32 && name.find('\0') == std::string::npos) std::memcpy(w.data() + at, name.data(), name.size());
    };
    name_field(member.uname, 265);
    name_field(member.gname, 297);
    if (type == '3' || type == '4') {
        if (!member.major || !member.minor || !put_number(w, 329, 8, *member.major) ||
            !put_number(w, 337, 8, *member.minor))
            return "a device whose numbers cannot be written";
    }
    if (type == 'S') {
        if (!member.map) return "a sparse file without its map";
        member.map->put_head(w);
        put_number(w, 483, 12, member.real_size, true);
    }
    // where a record names it, its start too: busybox takes a header without a name for an empty block
    if (path.size() >= 100) records += long_record('L', path);
    std::memcpy(w.data(), path.data(), std::min<size_t>(path.size(), 99));
    put_checksum(w);
    out += records;
    out += w;
    if (type == 'S') out += member.map->extensions();
    return nullptr;
}

}  // namespace kiv::filemanager
