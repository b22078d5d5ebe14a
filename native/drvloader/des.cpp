#include "des.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

// Archives of 2 GiB and more on the 32-bit box.
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets");

namespace {

constexpr int IP_Table[64] = {57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                          61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
                          56, 48, 40, 32, 24, 16, 8,  0, 58, 50, 42, 34, 26, 18, 10, 2,
                          60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22, 14, 6};

constexpr int IP_1_Table[64] = {39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22, 62, 30,
                            37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28,
                            35, 3, 43, 11, 51, 19, 59, 27, 34, 2, 42, 10, 50, 18, 58, 26,
                            33, 1, 41, 9,  49, 17, 57, 25, 32, 0, 40, 8,  48, 16, 56, 24};

constexpr int E_Table[48] = {31, 0,  1,  2,  3,  4,  3,  4,  5,  6,  7,  8,  7,  8,  9,  10,
                         11, 12, 11, 12, 13, 14, 15, 16, 15, 16, 17, 18, 19, 20, 19, 20,
                         21, 22, 23, 24, 23, 24, 25, 26, 27, 28, 27, 28, 29, 30, 31, 0};

constexpr int P_Table[32] = {15, 6, 19, 20, 28, 11, 27, 16, 0,  14, 22, 25, 4,  17, 30, 9,
                         1,  7, 23, 13, 31, 26, 2,  8,  18, 12, 29, 5,  21, 10, 3,  24};

constexpr int PC_1[56] = {56, 48, 40, 32, 24, 16, 8,  0,  57, 49, 41, 33, 25, 17,
                      9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43, 35,
                      62, 54, 46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21,
                      13, 5,  60, 52, 44, 36, 28, 20, 12, 4,  27, 19, 11, 3};

// Permuted choice 2 of the archive format: the last entry is 30 where the standard table has
// 31. It only shapes the round keys of the forward direction.
constexpr int PC_2[48] = {13, 16, 10, 23, 0,  4,  2,  27, 14, 5,  20, 9,  22, 18, 11, 3,
                      25, 7,  15, 6,  26, 19, 12, 1,  40, 51, 30, 36, 46, 54, 29, 39,
                      50, 44, 32, 47, 43, 48, 38, 55, 33, 52, 45, 41, 49, 35, 28, 30};

constexpr int MOVE_TIMES[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr int S[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// ---- the loader's transform on 64-bit words ---------------------------------------------
// Element e of the bit arrays is bit e of the block read as a little-endian word. The initial
// and final permutations are a byte reversal, a transpose of the 8x8 bit matrix and a byte
// shuffle, done with bit swaps; each S-box with the permutation after it is one table per
// six-bit input, so a round costs 8 look-ups in 2 KiB of tables and no key.

constexpr uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
constexpr uint32_t rotr(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

// The halves are kept turned left by three: box i's six inputs, the right half's bits
// 4i-1 .. 4i+4 (mod 32), then stand at bits 2..7 of byte i/2 of the half (even boxes) or of the
// half turned right by four (odd boxes), so each index is a mask and at most one shift.
constexpr int kTurn = 3;

struct SpTables {
    uint32_t sp[8][64];
};

constexpr SpTables make_sp_tables() {
    SpTables t{};
    for (int box = 0; box < 8; ++box)
        for (int in = 0; in < 64; ++in) {
            int b[6];
            for (int k = 0; k < 6; ++k) b[k] = (in >> k) & 1;
            int v = S[box][2 * b[0] + b[5]][8 * b[1] + 4 * b[2] + 2 * b[3] + b[4]];
            int sbox_out[32] = {};
            for (int k = 0; k < 4; ++k) sbox_out[4 * box + k] = (v >> (3 - k)) & 1;
            uint32_t w = 0;
            for (int m = 0; m < 32; ++m)
                if (sbox_out[P_Table[m]]) w |= uint32_t(1) << m;
            t.sp[box][in] = rotl(w, kTurn);
        }
    return t;
}

// The expansion picks the bits named above: true of this table, and checked here.
constexpr bool expansion_is_rotations() {
    for (int i = 0; i < 48; ++i)
        if (E_Table[i] != (4 * (i / 6) - 1 + i % 6 + 32) % 32) return false;
    return true;
}
static_assert(expansion_is_rotations());

// The initial permutation takes bit m(r) of byte 7-c to bit c of byte r, m = 1,3,5,7,0,2,4,6
// (the rule that initial_permutation's steps follow): the table is checked against it here.
constexpr bool permutation_is_a_transpose() {
    constexpr int m[8] = {1, 3, 5, 7, 0, 2, 4, 6};
    for (int k = 0; k < 64; ++k) {
        if (IP_Table[k] != 8 * (7 - k % 8) + m[k / 8]) return false;
        if (IP_1_Table[IP_Table[k]] != k) return false;
    }
    return true;
}
static_assert(permutation_is_a_transpose());

alignas(64) constexpr SpTables kSp = make_sp_tables();

// Table `box` at the six bits 2..7 of x >> shift: the masked byte is the entry's byte offset.
template <int box>
inline uint32_t sp_at(uint32_t x, int shift) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(kSp.sp[box]) + ((x >> shift) & 0xfc), sizeof v);
    return v;
}

inline uint32_t round_function(uint32_t right) {
    const uint32_t odd = rotr(right, 4);
    return ((sp_at<0>(right, 0) ^ sp_at<2>(right, 8)) ^ (sp_at<4>(right, 16) ^ sp_at<6>(right, 24))) ^
           ((sp_at<1>(odd, 0) ^ sp_at<3>(odd, 8)) ^ (sp_at<5>(odd, 16) ^ sp_at<7>(odd, 24)));
}

// Exchanges the bits of x under `mask` with those `shift` places above them.
inline uint64_t swap_bits(uint64_t x, uint64_t mask, int shift) {
    const uint64_t t = (x ^ (x >> shift)) & mask;
    return x ^ t ^ (t << shift);
}

// The initial permutation: the right half in the low 32 bits, the left in the high ones.
inline uint64_t initial_permutation(uint64_t w) {
    uint64_t x = __builtin_bswap64(w);
    x = swap_bits(x, 0x00AA00AA00AA00AAull, 7);   // the 8x8 transpose ...
    x = swap_bits(x, 0x0000CCCC0000CCCCull, 14);
    x = swap_bits(x, 0x00000000F0F0F0F0ull, 28);
    x = swap_bits(x, 0x0000FF000000FF00ull, 8);   // ... then bytes 0,2,4,6 low, 1,3,5,7 high
    return swap_bits(x, 0x00000000FFFF0000ull, 16);
}

// Its inverse: the same steps in the other order (each is its own inverse).
inline uint64_t final_permutation(uint64_t x) {
    x = swap_bits(x, 0x00000000FFFF0000ull, 16);
    x = swap_bits(x, 0x0000FF000000FF00ull, 8);
    x = swap_bits(x, 0x00000000F0F0F0F0ull, 28);
    x = swap_bits(x, 0x0000CCCC0000CCCCull, 14);
    x = swap_bits(x, 0x00AA00AA00AA00AAull, 7);
    return __builtin_bswap64(x);
}

// N blocks side by side: each round waits for its table look-ups, so independent blocks fill
// the wait.
template <int N>
inline void decipher_words(uint64_t* w) {
    uint32_t left[N], right[N];
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i) {
        const uint64_t x = initial_permutation(w[i]);
        left[i] = rotl(static_cast<uint32_t>(x >> 32), kTurn);
        right[i] = rotl(static_cast<uint32_t>(x), kTurn);
    }
    // Two rounds a step, the halves trading places instead of being swapped.
    for (int r = 0; r < 16; r += 2) {
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) left[i] ^= round_function(right[i]);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i) right[i] ^= round_function(left[i]);
    }
    // The last round leaves the halves unswapped: after an even count they stand swapped once.
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        w[i] = final_permutation(uint64_t(rotr(right[i], kTurn)) << 32 | rotr(left[i], kTurn));
}

// A block as a little-endian word: one load or store, byte by byte as it is on any machine.
inline uint64_t load_word(const uint8_t* b) {
    uint64_t w;
    std::memcpy(&w, b, sizeof w);
    return std::endian::native == std::endian::little ? w : __builtin_bswap64(w);
}

inline void store_word(uint64_t w, uint8_t* b) {
    if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
    std::memcpy(b, &w, sizeof w);
}

template <int N>
void permute(ElemType* data, const int (&table)[N]) {
    ElemType tmp[N];
    for (int i = 0; i < N; ++i) tmp[i] = data[table[i]];
    std::memcpy(data, tmp, N);
}

void key_bits(const char* keyStr, ElemType bits[64]) {
    ElemType key[8] = {0};
    if (keyStr) std::memcpy(key, keyStr, strnlen(keyStr, 8));  // the first 8 bytes, no terminator
    Char8ToBit64(key, bits);
}

// ---- files -------------------------------------------------------------------------------

// The restored archive replaces whatever stands at its path: it is never written through a
// symbolic link, nor into the archive itself by another name.
int open_output(const char* path, int in) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool replace = fd < 0 && errno == ELOOP;
    struct stat in_st, out_st;
    if (fd >= 0 && ::fstat(in, &in_st) == 0 && ::fstat(fd, &out_st) == 0 && in_st.st_dev == out_st.st_dev &&
        in_st.st_ino == out_st.st_ino) {
        ::close(fd);
        fd = -1;
        replace = true;
    }
    if (replace) {
        if (::unlink(path) != 0) return -1;
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd >= 0 && ::fstat(fd, &out_st) == 0 && S_ISREG(out_st.st_mode) && out_st.st_size > 0 &&
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Up to `size` bytes, fewer only at the end of the file; -1 on a read error.
ssize_t read_full(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool write_full(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool pwrite_full(int fd, const uint8_t* data, size_t size, off_t at) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// Ways to copy the archive, fastest first. copy_file_range is newer than the box's
// kernel, sendfile is not; a way that these two files or this kernel do not offer hands over to
// the next, which may go on where the other stopped since all three move the file offsets.
enum class CopyWay { file_range, sendfile, read_write };

// Since glibc 2.30 the wrapper is the bare system call (before, it copied in user space or did
// not exist); older C libraries of an image's toolchain get the system call itself.
ssize_t copy_range(int in, int out, size_t count) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 30)
    return ::copy_file_range(in, nullptr, out, nullptr, count, 0);
#elif defined(SYS_copy_file_range)
    return ::syscall(SYS_copy_file_range, in, nullptr, out, nullptr, count, 0u);
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool try_next_way(int err) { return err == ENOSYS || err == EXDEV || err == EINVAL || err == EOPNOTSUPP; }

// Copies `length` bytes from `in` to `out` at their offsets. False when the archive cannot be
// read, ends early, or the copy cannot be written.
bool copy_bytes(int in, int out, off_t length) {
    constexpr off_t kChunk = off_t(1) << 30;
    constexpr size_t kBuffer = size_t(1) << 17;
    std::unique_ptr<uint8_t[]> buffer;
    CopyWay way = CopyWay::file_range;
    while (length > 0) {
        off_t count = std::min<off_t>(length, kChunk);
        ssize_t n;
        switch (way) {
            case CopyWay::file_range:
                n = copy_range(in, out, size_t(count));
                break;
            case CopyWay::sendfile:
                n = ::sendfile(out, in, nullptr, size_t(count));
                break;
            case CopyWay::read_write:
                if (!buffer) buffer.reset(new uint8_t[kBuffer]);
                n = ::read(in, buffer.get(), std::min(size_t(count), kBuffer));
                if (n > 0 && !write_full(out, buffer.get(), static_cast<size_t>(n))) return false;
                break;
        }
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing moved: this way may not suit these files (some file systems report an empty
        // file to the kernel copies); the plain reads have the last word on the end of the file.
        if (way != CopyWay::read_write && (n == 0 || try_next_way(errno))) {
            way = static_cast<CopyWay>(static_cast<int>(way) + 1);
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

int ByteToBit(ElemType ch, ElemType bit[8]) {
    for (int i = 0; i < 8; ++i) bit[i] = (ch >> i) & 1;
    return 0;
}

int BitToByte(const ElemType bit[8], ElemType* ch) {
    for (int i = 0; i < 8; ++i) *ch |= static_cast<ElemType>(bit[i] << i);
    return 0;
}

int Char8ToBit64(const ElemType ch[8], ElemType bit[64]) {
    for (int j = 0; j < 8; ++j) ByteToBit(ch[j], bit + 8 * j);
    return 0;
}

int Bit64ToChar8(const ElemType bit[64], ElemType ch[8]) {
    std::memset(ch, 0, 8);
    for (int j = 0; j < 8; ++j) BitToByte(bit + 8 * j, ch + j);
    return 0;
}

int DES_PC1_Transform(const ElemType key[64], ElemType tempbts[56]) {
    for (int i = 0; i < 56; ++i) tempbts[i] = key[PC_1[i]];
    return 0;
}

int DES_PC2_Transform(const ElemType key[56], ElemType tempbts[48]) {
    for (int i = 0; i < 48; ++i) tempbts[i] = key[PC_2[i]];
    return 0;
}

int DES_ROL(ElemType data[56], int time) {
    ElemType tmp[56];
    for (int i = 0; i < 28; ++i) {
        tmp[i] = data[(i + time) % 28];
        tmp[28 + i] = data[28 + (i + time) % 28];
    }
    std::memcpy(data, tmp, 56);
    return 0;
}

int DES_MakeSubKeysWith(const ElemType key[64], ElemType subKeys[16][48], const int pc2[48]) {
    ElemType temp[56];
    DES_PC1_Transform(key, temp);
    for (int r = 0; r < 16; ++r) {
        DES_ROL(temp, MOVE_TIMES[r]);
        for (int i = 0; i < 48; ++i) subKeys[r][i] = temp[pc2[i]];
    }
    return 0;
}

int DES_MakeSubKeys(const ElemType key[64], ElemType subKeys[16][48]) {
    ElemType temp[56];
    DES_PC1_Transform(key, temp);
    for (int r = 0; r < 16; ++r) {
        DES_ROL(temp, MOVE_TIMES[r]);
        DES_PC2_Transform(temp, subKeys[r]);
    }
    return 0;
}

int DES_IP_Transform(ElemType data[64]) {
    permute(data, IP_Table);
    return 0;
}

int DES_IP_1_Transform(ElemType data[64]) {
    permute(data, IP_1_Table);
    return 0;
}

int DES_E_Transform(ElemType data[48]) {
    permute(data, E_Table);
    return 0;
}

int DES_P_Transform(ElemType data[32]) {
    permute(data, P_Table);
    return 0;
}

int DES_XOR(ElemType R[], const ElemType L[], int count) {
    for (int i = 0; i < count; ++i) R[i] ^= L[i];
    return 0;
}

int DES_SBOX(ElemType data[48]) {
    for (int i = 0; i < 8; ++i) {
        const ElemType* b = data + 6 * i;
        int row = 2 * b[0] + b[5];
        int col = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
        int v = S[i][row][col];
        // Box i writes elements 4i..4i+3, below the inputs 6(i+1).. of the boxes after it.
        ElemType* out = data + 4 * i;
        out[0] = (v >> 3) & 1;
        out[1] = (v >> 2) & 1;
        out[2] = (v >> 1) & 1;
        out[3] = v & 1;
    }
    return 0;
}

int DES_Swap(ElemType left[32], ElemType right[32]) {
    ElemType tmp[32];
    std::memcpy(tmp, left, 32);
    std::memcpy(left, right, 32);
    std::memcpy(right, tmp, 32);
    return 0;
}

int DES_EncryptBlock(const ElemType plainBlock[8], ElemType subKeys[16][48], ElemType cipherBlock[8]) {
    ElemType bits[64], buf[48];
    Char8ToBit64(plainBlock, bits);
    DES_IP_Transform(bits);
    for (int r = 0; r < 16; ++r) {
        std::memcpy(buf, bits + 32, 32);
        DES_E_Transform(buf);
        DES_XOR(buf, subKeys[r], 48);
        DES_SBOX(buf);
        DES_P_Transform(buf);
        DES_XOR(bits, buf, 32);
        if (r != 15) DES_Swap(bits, bits + 32);
    }
    DES_IP_1_Transform(bits);
    Bit64ToChar8(bits, cipherBlock);
    return 0;
}

int DES_DecryptBlock(const ElemType cipherBlock[8], ElemType subKeys[16][48], ElemType plainBlock[8]) {
    (void)subKeys;
    ElemType bits[64], buf[48];
    Char8ToBit64(cipherBlock, bits);
    DES_IP_Transform(bits);
    for (int r = 15; r >= 0; --r) {
        std::memcpy(buf, bits + 32, 32);
        DES_E_Transform(buf);
        DES_SBOX(buf);
        DES_P_Transform(buf);
        DES_XOR(bits, buf, 32);
        if (r != 0) DES_Swap(bits, bits + 32);
    }
    DES_IP_1_Transform(bits);
    Bit64ToChar8(bits, plainBlock);
    return 0;
}

void decipher_block(const uint8_t in[8], uint8_t out[8]) {
    uint64_t w = load_word(in);
    decipher_words<1>(&w);
    store_word(w, out);
}

void decipher_blocks(uint8_t* data, size_t size) {
    size_t b = 0;
    for (; b + 32 <= size; b += 32) {
        uint64_t w[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) w[i] = load_word(data + b + 8 * i);
        decipher_words<4>(w);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) store_word(w[i], data + b + 8 * i);
    }
    for (; b + 8 <= size; b += 8) decipher_block(data + b, data + b);
}

int DES_Encrypt(const char* plainFile, const char* keyStr, const char* cipherFile) {
    FILE* in = std::fopen(plainFile, "rb");
    if (!in) return -1;
    FILE* out = std::fopen(cipherFile, "wb");
    if (!out) {
        std::fclose(in);
        return -3;
    }
    ElemType bKey[64], subKeys[16][48];
    key_bits(keyStr, bKey);
    DES_MakeSubKeys(bKey, subKeys);

    ElemType block[8], result[8];
    long count = 0;
    for (;;) {
        size_t n = std::fread(block, 1, 8, in);
        if (n == 8) {
            if (count < 1024) {
                DES_EncryptBlock(block, subKeys, result);
                std::fwrite(result, 1, 8, out);
            } else {
                std::fwrite(block, 1, 8, out);
            }
            count += 8;
            continue;
        }
        if (n > 0) {
            if (count < 1024) {
                std::memset(block + n, 0, 7 - n);
                block[7] = static_cast<ElemType>(8 - n);
                DES_EncryptBlock(block, subKeys, result);
                std::fwrite(result, 1, 8, out);
            } else {
                std::fwrite(block, 1, n, out);
            }
        }
        break;
    }
    std::fclose(in);
    std::fclose(out);
    return 1;
}

int DES_Decrypt(const char* cipherFile, const char* keyStr, const char* plainFile) {
    int in = ::open(cipherFile, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -3;
    int out = open_output(plainFile, in);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    ElemType bKey[64], subKeys[16][48];
    key_bits(keyStr, bKey);
    DES_MakeSubKeys(bKey, subKeys);

    int result = 1;
    off_t length = ::lseek(in, 0, SEEK_END);
    // Zeroed so that an archive shorter than 1024 bytes restores to the same bytes every time.
    ElemType head[1024] = {0};
    ssize_t got = length < 0 || ::lseek(in, 0, SEEK_SET) != 0 ? -1 : read_full(in, head, sizeof head);
    struct stat out_st;
    if (got < 0 || ::fstat(out, &out_st) != 0) {
        result = 0;  // a folder, or an archive that cannot be read
    } else {
        std::printf("read des data length = %d\n", static_cast<int>(got));
        decipher_blocks(head, sizeof head);
        if (S_ISREG(out_st.st_mode)) {
            // The kernel copies fastest with both files at the same page offsets: the whole
            // archive goes across from its start, then its head is written over.
            if (::lseek(in, 0, SEEK_SET) != 0 || !copy_bytes(in, out, length) ||
                !pwrite_full(out, head, sizeof head, 0))
                result = 0;
        } else if (!write_full(out, head, sizeof head) || (length > got && !copy_bytes(in, out, length - got))) {
            result = 0;
        }
    }
    ::close(in);
    // A full /dev must not pass for a restored archive.
    if (::close(out) != 0 && result == 1) result = 0;
    return result;
}
