// What a tar's own records say of the tar stream inside it, read without decompressing anything:
// the xz index, the gzip trailer, the size of a tar that is not compressed. The box's busybox xz
// cannot list a file's sizes, and a listing by the tool would decompress the whole archive once
// more.
#pragma once

#include <optional>

#include "core/filemanager/file_bytes.h"

namespace kiv::filemanager {

enum class Compression { Gzip, Xz, None, Other };

// By the first bytes of the open file: None for a tar stream from its first byte (a first block
// that is a header, tar_header of tar_headers.h, whatever its name), then gzip and xz by their magic;
// bzip2, zstd and anything else: Other.
Compression compression_of(int fd);
Compression compression_of(FileBytes& file);

// The length of the decompressed stream. That is the tar stream, whose every member has a
// 512-byte header and its data rounded up to 512 bytes, with two empty blocks at its end: never
// less than the members' bytes together. `exact` for xz, whose index gives each block's size, and
// for a tar that is not compressed, whose file is its stream (trailing bytes counted);
// gzip's trailer gives the last member's size modulo 4 GiB, a lower bound of the whole where it
// can be the length of a tar stream in one member of this file's size (a file of several members
// may still pass for one). Nothing for a file whose records are missing, damaged or cannot be
// this file's, and for a format that has none (bzip2): what its tool writes is watched instead.
struct StreamLength {
    unsigned long long bytes = 0;
    bool exact = false;
};
std::optional<StreamLength> stream_length(int fd);
// The same of a file read as `file` reads it (a file on a share: by children).
std::optional<StreamLength> stream_length(FileBytes& file);

}  // namespace kiv::filemanager
