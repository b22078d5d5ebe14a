#include "core/filemanager/stream_length.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/filemanager/tar_headers.h"

namespace kiv::filemanager {

namespace {

constexpr unsigned char kXzMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
constexpr size_t kXzHeader = 12;
constexpr size_t kXzFooter = 12;
// An index larger than this is no archive's: read as damaged rather than into memory.
constexpr unsigned long long kLargestIndex = 16ULL << 20;

bool read_at(FileBytes& file, void* into, size_t size, unsigned long long at) { return file.read(at, into, size); }

std::optional<unsigned long long> size_of(FileBytes& file) { return file.size(); }

uint32_t crc32(const unsigned char* data, size_t size) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFU;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// xz's variable-length integer: seven bits a byte, at most nine bytes.
bool vli(const std::string& in, size_t& pos, size_t end, unsigned long long& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (pos >= end) return false;
        const auto byte = static_cast<unsigned char>(in[pos++]);
        value |= static_cast<unsigned long long>(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) return i == 0 || byte != 0;
    }
    return false;
}

unsigned long long sum(unsigned long long a, unsigned long long b) {
    return b > std::numeric_limits<unsigned long long>::max() - a ? std::numeric_limits<unsigned long long>::max()
                                                                  : a + b;
}

// The zero bytes just before `end`, read back a large block at a time: stream padding may be
// hundreds of MiB.
std::optional<unsigned long long> zeros_before(FileBytes& fd, unsigned long long end) {
    constexpr size_t kBlock = 1 << 20;
    std::vector<unsigned char> block(kBlock);
    for (unsigned long long at = end; at > 0;) {
        const auto size = static_cast<size_t>(std::min<unsigned long long>(at, kBlock));
        if (!read_at(fd, block.data(), size, at - size)) return std::nullopt;
        size_t left = size;
        // eight bytes at a time while they are all zero
        for (uint64_t word = 0; left >= 8; left -= 8) {
            std::memcpy(&word, block.data() + left - 8, 8);
            if (word != 0) break;
        }
        while (left > 0 && block[left - 1] == 0) --left;
        if (left > 0) return end - (at - size + left);
        at -= size;
    }
    return end;
}

// Walks the streams from the file's end: stream padding, footer, index, blocks, header.
std::optional<unsigned long long> xz_length(FileBytes& fd) {
    auto end = size_of(fd);
    if (!end) return std::nullopt;
    unsigned long long total = 0;
    int streams = 0;
    while (*end > 0) {
        // stream padding: zeros, four at a time, between and after streams
        const auto zeros = zeros_before(fd, *end);
        if (!zeros) return std::nullopt;
        *end -= *zeros / 4 * 4;
        if (*end == 0) break;
        if (*end % 4 != 0 || *end < kXzHeader + kXzFooter) return std::nullopt;
        unsigned char footer[kXzFooter];
        if (!read_at(fd, footer, sizeof footer, *end - kXzFooter)) return std::nullopt;
        if (footer[10] != 'Y' || footer[11] != 'Z' || footer[8] != 0 || crc32(footer + 4, 6) != le32(footer))
            return std::nullopt;
        const unsigned long long index_size = (static_cast<unsigned long long>(le32(footer + 4)) + 1) * 4;
        if (index_size > kLargestIndex || index_size + kXzHeader + kXzFooter > *end) return std::nullopt;
        std::string index(static_cast<size_t>(index_size), '\0');
        const unsigned long long index_at = *end - kXzFooter - index_size;
        if (!read_at(fd, index.data(), index.size(), index_at)) return std::nullopt;
        const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
        if (bytes[0] != 0 || crc32(bytes, index.size() - 4) != le32(bytes + index.size() - 4)) return std::nullopt;
        size_t pos = 1;
        const size_t records_end = index.size() - 4;
        unsigned long long records = 0, blocks = 0, uncompressed = 0;
        if (!vli(index, pos, records_end, records)) return std::nullopt;
        for (unsigned long long r = 0; r < records; ++r) {
            unsigned long long unpadded = 0, size = 0;
            if (!vli(index, pos, records_end, unpadded) || !vli(index, pos, records_end, size) || unpadded == 0)
                return std::nullopt;
            blocks = sum(blocks, (unpadded + 3) / 4 * 4);
            uncompressed = sum(uncompressed, size);
        }
        for (size_t pad = (4 - pos % 4) % 4; pad > 0; --pad)
            if (pos >= records_end || bytes[pos++] != 0) return std::nullopt;
        if (pos != records_end) return std::nullopt;
        if (blocks > index_at || index_at - blocks < kXzHeader) return std::nullopt;
        const unsigned long long header_at = index_at - blocks - kXzHeader;
        unsigned char header[kXzHeader];
        if (!read_at(fd, header, sizeof header, header_at) || std::memcmp(header, kXzMagic, sizeof kXzMagic) != 0 ||
            header[6] != footer[8] || header[7] != footer[9] || crc32(header + 6, 2) != le32(header + 8))
            return std::nullopt;
        total = sum(total, uncompressed);
        ++streams;
        *end = header_at;
    }
    if (!streams) return std::nullopt;
    return total;
}

// ISIZE, the last four bytes: the last member's length modulo 2^32. Taken only where this file
// could have given it as the length of a whole tar stream in one member; anything else is no
// figure (several members, 4 GiB and more, padding, a cut or damaged file: the listing tells).
std::optional<unsigned long long> gzip_length(FileBytes& fd) {
    // a member's header (10 bytes, more with a name) and trailer (8)
    constexpr unsigned long long kFrame = 18;
    // deflate's best: a 258-byte match in two bits
    constexpr unsigned long long kBestRatio = 1032;
    const auto size = size_of(fd);
    unsigned char trailer[4];
    if (!size || *size < kFrame + 2 || !read_at(fd, trailer, 4, *size - 4)) return std::nullopt;
    const unsigned long long figure = le32(trailer);
    const unsigned long long deflated = *size - kFrame;
    // a tar stream is whole 512-byte blocks, two empty ones at its end (a file ending in zeros
    // gives 0)
    if (figure < 1024 || figure % 512 != 0) return std::nullopt;
    // more than the file's bytes can give: the last four bytes are no trailer
    if (figure / kBestRatio > deflated) return std::nullopt;
    // less than one member of this size gives (deflate's stored blocks add 5 bytes to 64 KiB, the
    // rest leaves room for a member's name): the last of several members, or wrapped at 4 GiB
    if (figure + deflated / 256 + 1024 < deflated) return std::nullopt;
    return figure;
}

// A tar stream from its first byte: its first block is a header, as GNU tar tells a tar that is
// not compressed, whatever its first name's bytes.
bool plain_tar(FileBytes& fd) {
    char header[512];
    return read_at(fd, header, sizeof header, 0) && tar_header(std::string_view(header, sizeof header));
}

}  // namespace

Compression compression_of(int fd) {
    FileBytes file = FileBytes::read_here(fd);
    return compression_of(file);
}

Compression compression_of(FileBytes& fd) {
    unsigned char head[6] = {};
    if (!read_at(fd, head, sizeof head, 0)) return Compression::Other;
    if (plain_tar(fd)) return Compression::None;
    if (head[0] == 0x1F && head[1] == 0x8B && head[2] == 8) return Compression::Gzip;
    if (std::memcmp(head, kXzMagic, sizeof kXzMagic) == 0) return Compression::Xz;
    return Compression::Other;
}

std::optional<StreamLength> stream_length(int fd) {
    FileBytes file = FileBytes::read_here(fd);
    return stream_length(file);
}

std::optional<StreamLength> stream_length(FileBytes& fd) {
    switch (compression_of(fd)) {
        case Compression::Xz:
            if (const auto n = xz_length(fd)) return StreamLength{*n, true};
            return std::nullopt;
        case Compression::Gzip:
            if (const auto n = gzip_length(fd)) return StreamLength{*n, false};
            return std::nullopt;
        case Compression::None:
            // the file is the stream: what the tool writes never passes its size
            if (const auto n = size_of(fd)) return StreamLength{*n, true};
            return std::nullopt;
        case Compression::Other:
            break;
    }
    return std::nullopt;
}

}  // namespace kiv::filemanager
