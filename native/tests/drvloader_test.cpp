/*
 * Tests the driver loader at three levels: the block transform on its own, the file routines
 * DES_Decrypt and DES_Encrypt on temporary files, and the built program run as a child process
 * under a temporary root. Expected bytes come from make_archive, which puts the first 1024 bytes
 * through the bit routine; since that transform undoes itself, one helper both builds archives and
 * predicts restored files. The file tests hold an io_faults::Watch around a restore to pick the
 * way of copying, plan faults and count bytes. The program tests pack a real tar file whose
 * insmod.sh leaves a trace, then judge the run by its printed lines, that trace and what remains
 * in /dev.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "common/shell.h"
#include "des.h"
#include "io_faults.h"
#include "loader.h"
#include "testutil.h"

using kivnative::quote;
using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;
namespace fs = std::filesystem;

namespace {

using Block = std::array<uint8_t, 8>;

// Needs 16 hex digits: each pass reads at most two of them into one byte, so "0123..." gives 0x01,
// 0x23 and so on.
Block from_hex(const char* hex) {
    Block b{};
    for (int i = 0; i < 8; ++i) std::sscanf(hex + 2 * i, "%2hhx", &b[i]);
    return b;
}

std::string to_hex(const Block& b) {
    // 16 digits and a terminator. Each snprintf writes two digits and a NUL, which the next pass
    // overwrites; the last NUL lands in s[16].
    char s[17];
    for (int i = 0; i < 8; ++i) std::snprintf(s + 2 * i, 3, "%02x", b[i]);
    return s;
}

// One block through the bit routine. The tests use its result as the reference for the table
// routine and, by way of make_archive, for whole files.
Block decipher(const Block& in) {
    ElemType keys[16][48] = {};
    Block out{};
    DES_DecryptBlock(in.data(), keys, out.data());
    return out;
}

// Moves bit i to bit 7 - i: 0x01 becomes 0x80, and 0x13 (00010011) becomes 0xC8 (11001000).
uint8_t reverse_bits(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
    return r;
}

// Turns round the bits inside each byte but keeps the bytes in their order. The block is taken by
// value, so the caller's copy stays as it was.
Block reversed(Block b) {
    for (auto& v : b) v = reverse_bits(v);
    return b;
}

// The archive format: its first 1024 bytes pass through the loader's transform.
std::string make_archive(const std::string& tar_bytes) {
    std::string out = tar_bytes;
    ElemType keys[16][48] = {};
    // Only whole blocks are transformed: of a 13-byte string bytes 0 to 7 change and the last five
    // stay. Callers that want the loader's result for a short archive pad it to 1024 bytes first,
    // as restored() does.
    for (size_t b = 0; b + 8 <= 1024 && b + 8 <= out.size(); b += 8) {
        uint8_t plain[8];
        DES_DecryptBlock(reinterpret_cast<const uint8_t*>(out.data() + b), keys, plain);
        std::memcpy(out.data() + b, plain, 8);
    }
    return out;
}

}  // namespace

TEST(DrvloaderTransform, KnownAnswerAndInvolution) {
    EXPECT_EQ(to_hex(decipher(Block{})), "3165b297838dc4e5");
    for (const char* hex : {"0000000000000000", "ffffffffffffffff", "0123456789abcdef", "3165b297838dc4e5",
                            "8000000000000001", "7573746172000000"}) {
        Block b = from_hex(hex);
        // Applying the transform twice must give the input back; make_archive relies on this to
        // serve in both directions.
        EXPECT_EQ(decipher(decipher(b)), b) << hex;
        // A routine that merely copied its input would pass the check above, so each sample must
        // also change.
        EXPECT_NE(decipher(b), b) << hex;
    }
}

// The restore's word routine gives the bytes of the bit routine.
TEST(DrvloaderTransform, TableRoutineMatchesTheBitRoutine) {
    Block out{};
    decipher_block(Block{}.data(), out.data());
    EXPECT_EQ(to_hex(out), "3165b297838dc4e5");

    std::vector<Block> blocks;
    // The 64 blocks with a single bit set come first, so a wrong table entry shows up on a simple
    // input. For bit 10 this sets byte 1 to 1 << 2 = 0x04.
    for (int bit = 0; bit < 64; ++bit) {
        Block b{};
        b[bit / 8] = uint8_t(1 << (bit % 8));
        blocks.push_back(b);
    }
    // The fixed seed gives the same 20000 blocks in each run, so a failure can be repeated.
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 20000; ++i) {
        uint64_t v = rng();
        Block b;
        std::memcpy(b.data(), &v, 8);
        blocks.push_back(b);
    }
    std::vector<uint8_t> all;
    for (const Block& b : blocks) {
        decipher_block(b.data(), out.data());
        ASSERT_EQ(out, decipher(b)) << to_hex(b);
        all.insert(all.end(), b.begin(), b.end());
    }
    // Works in place on all the inputs laid end to end: 64 + 20000 blocks, 160512 bytes. Block i
    // therefore has its result at offset 8 * i, and a slip between neighbouring blocks would show
    // here though the single-block calls passed.
    decipher_blocks(all.data(), all.size());
    for (size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(0, std::memcmp(all.data() + 8 * i, decipher(blocks[i]).data(), 8)) << i;
}

TEST(DrvloaderTransform, BitOrderIsLeastSignificantFirst) {
    uint8_t bits[8];
    ByteToBit(0x01, bits);
    EXPECT_EQ(std::vector<int>(bits, bits + 8), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
    // 0xA0 is 10100000 in binary: bits 5 and 7 are set, so elements 5 and 7 are the ones expected.
    ByteToBit(0xA0, bits);
    EXPECT_EQ(std::vector<int>(bits, bits + 8), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 1}));

    // Element 8j + i is bit i of byte j; packing clears the bytes first.
    uint8_t bytes[8] = {0, 0, 0x80, 0, 0, 0, 0, 0x01}, bit64[64];
    Char8ToBit64(bytes, bit64);
    // Byte 2 holds 0x80, so its bit 7 goes to element 8 * 2 + 7 = 23; byte 7 holds 0x01, so its
    // bit 0 goes to 8 * 7 + 0 = 56.
    for (int e = 0; e < 64; ++e) EXPECT_EQ(bit64[e], (e == 23 || e == 56) ? 1 : 0) << e;
    uint8_t back[8];
    // Starting from all ones makes a packing routine that only sets bits fail the comparison.
    std::memset(back, 0xFF, 8);
    Bit64ToChar8(bit64, back);
    EXPECT_EQ(0, std::memcmp(back, bytes, 8));
}

// With the standard PC_2 the forward transform is FIPS DES on bit-reversed bytes: this pins every
// table but PC_2; the archive's own PC_2 then gives other round keys.
TEST(DrvloaderTransform, ForwardIsFipsDesExceptPc2) {
    // Positions count from 0: the values lie between 0 and 55 and pick 48 of the 56 key bits that
    // remain after the first key permutation.
    static const int kFipsPc2[48] = {13, 16, 10, 23, 0,  4,  2,  27, 14, 5,  20, 9,  22, 18, 11, 3,
                                     25, 7,  15, 6,  26, 19, 12, 1,  40, 51, 30, 36, 46, 54, 29, 39,
                                     50, 44, 32, 47, 43, 48, 38, 55, 33, 52, 45, 41, 49, 35, 28, 31};
    struct Vector {
        const char *key, *plain, *cipher;
    };
    const Vector vectors[] = {{"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
                              {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
                              {"ffffffffffffffff", "ffffffffffffffff", "7359b2163e4edc58"},
                              {"3000000000000000", "1000000000000001", "958e6e627a05557b"},
                              {"0123456789abcdef", "1111111111111111", "17668dfc7292532d"}};
    bool archive_pc2_differs = false;
    for (const auto& v : vectors) {
        // The standard counts bits from the most significant end of a byte, Char8ToBit64 from the
        // least. Key and plain text are therefore reversed going in, and the result is reversed
        // again before it is compared.
        Block key = reversed(from_hex(v.key)), plain = reversed(from_hex(v.plain)), out{};
        uint8_t key_bits[64], sub[16][48];
        Char8ToBit64(key.data(), key_bits);
        DES_MakeSubKeysWith(key_bits, sub, kFipsPc2);
        DES_EncryptBlock(plain.data(), sub, out.data());
        EXPECT_EQ(to_hex(reversed(out)), v.cipher) << v.key;

        DES_MakeSubKeys(key_bits, sub);
        DES_EncryptBlock(plain.data(), sub, out.data());
        // One differing vector is enough. A key whose bits are all equal, such as
        // ffffffffffffffff, gives the same round keys under either PC_2, so demanding a difference
        // from each vector would fail.
        archive_pc2_differs |= to_hex(reversed(out)) != v.cipher;
    }
    EXPECT_TRUE(archive_pc2_differs);
}

class DrvloaderFile : public ::testing::Test {
protected:
    // Must stay above `in` and `out`, whose initialisers read dir.path(): members are set up in
    // the order of declaration. Neither path exists until a test creates it, and the folder goes
    // with the fixture.
    TempDir dir;
    fs::path in = dir.path() / "in", out = dir.path() / "out";

    // Restores `in` to `to`; the line it prints is checked where it matters.
    int restore(const fs::path& to, std::string* printed = nullptr) {
        // GoogleTest allows one capture of standard output at a time, so a test must not hold its
        // own capture while it calls restore().
        testing::internal::CaptureStdout();
        int rc = DES_Decrypt(in.c_str(), "27182818", to.c_str());
        std::string text = testing::internal::GetCapturedStdout();
        if (printed) *printed = text;
        return rc;
    }
};

std::string pattern(size_t size, unsigned seed = 7) {
    std::string data(size, '\0');
    // The i >> 12 term makes 4096-byte stretches differ. Without it the data would repeat every
    // 256 bytes, and a copy shifted by a page would go unnoticed. With seed 7, byte 0 is 7 and
    // byte 4096 is 8.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed + (i >> 12)) & 0xFF);
    return data;
}

// What the loader must write for an archive: its zero-padded head transformed, the rest copied.
std::string restored(const std::string& data) {
    std::string head = data.substr(0, 1024);
    head.resize(1024, '\0');
    return make_archive(head) + (data.size() > 1024 ? data.substr(1024) : "");
}

// The restored file starts with the 1024 transformed bytes of a zeroed buffer holding the archive's
// head; the rest is a byte copy, the same whichever way the copy goes; the key plays no part.
TEST_F(DrvloaderFile, RestoreLayoutForShortAndLongArchives) {
    struct Way {
        const char* name;
        io_faults::Plan plan;
    };
    // An empty plan hinders nothing and only counts. The other two close the faster ways one after
    // the other, so that each fallback gets its turn.
    const Way ways[] = {{"kernel copy", {}},
                        {"sendfile, as on the box's kernel", {.no_copy_file_range = true}},
                        {"reads and writes", {.no_copy_file_range = true, .no_sendfile = true}}};
    // The sizes lie around the 1024-byte head: shorter than it and ending in a partial block,
    // exactly as long, one byte longer, and then well past it.
    for (size_t size : {13u, 1024u, 1025u, 1500u, 70000u, 300000u}) {
        const std::string data = pattern(size);
        write_file(in, data);
        for (const Way& way : ways) {
            SCOPED_TRACE(std::to_string(size) + ", " + way.name);
            // A new watch for each way starts the byte counts at zero. Nothing but restore() may
            // read `in` while it lives, or the sums below would be off.
            io_faults::Watch watch(in, way.plan);
            std::string printed;
            ASSERT_EQ(restore(out, &printed), 1);
            EXPECT_EQ(printed, "read des data length = " + std::to_string(std::min<size_t>(size, 1024)) + "\n");
            EXPECT_TRUE(read_file(out) == restored(data));
            // Only the head goes through our own reads unless the kernel offers no copy; the
            // copy takes the whole archive, whose head is then written over.
            auto moved = watch.moved();
            const long long whole = static_cast<long long>(size), head = std::min(whole, 1024LL);
            // For 1500 bytes, plain reads must add up to 1024 + 1500 = 2524: the head once for the
            // transform and once more as part of the copy. With a kernel copy only the 1024 go
            // through read.
            if (way.plan.no_sendfile) {
                EXPECT_EQ(moved.read, head + whole);
            } else {
                EXPECT_EQ(moved.read, head);
                // The sum is checked, not each call, since a file system may refuse
                // copy_file_range and leave the work to sendfile.
                EXPECT_EQ(moved.sendfile + moved.copy_file_range, whole);
            }
        }
        testing::internal::CaptureStdout();
        ASSERT_EQ(DES_Decrypt(in.c_str(), "00000000", out.c_str()), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(read_file(out) == restored(data));
    }
}

// A read error anywhere, or an archive that ends before its length, fails the restore; the archive
// itself is left as it was.
TEST_F(DrvloaderFile, ReadFailuresFailTheRestore) {
    const std::string data = pattern(200000);
    struct Case {
        const char* name;
        io_faults::Plan plan;
        bool prints_length;
    };
    // The length line tells how far the restore got. Offset 512 lies inside the head: a larger
    // read from the start is cut to 512 bytes and the next one gets EIO, so nothing is printed.
    // The other faults lie beyond 1024, after the line is out.
    const Case cases[] = {
        {"error in the head", {.fail_from = 512}, false},
        {"error in the kernel copy", {.fail_from = 70000}, true},
        {"error in sendfile", {.no_copy_file_range = true, .fail_from = 70000}, true},
        {"error in the plain copy", {.no_copy_file_range = true, .no_sendfile = true, .fail_from = 70000}, true},
        {"ends early", {.end_from = 150000}, true},
        {"ends early, plain copy", {.no_copy_file_range = true, .no_sendfile = true, .end_from = 150000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(in, data);
        std::string printed;
        {
            // The inner scope ends the watch before read_file(in) below, whose own reads would
            // otherwise meet the planned fault.
            io_faults::Watch watch(in, c.plan);
            EXPECT_EQ(restore(out, &printed), 0);
        }
        EXPECT_EQ(printed.empty(), !c.prints_length) << printed;
        EXPECT_TRUE(read_file(in) == data);
    }

    // A folder at the archive's path opens, but cannot be read.
    fs::remove(in);
    fs::create_directories(in / "sub");
    std::string printed;
    EXPECT_EQ(restore(out, &printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(fs::exists(in / "sub"));
}

// The restored file replaces whatever entry stands at its path: never written through a link.
TEST_F(DrvloaderFile, OutputReplacesTheEntryAtItsPath) {
    const std::string data = pattern(5000), other = "somebody else's file\n";
    fs::path victim = dir.path() / "victim";
    struct Case {
        const char* name;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"link to another file", [&] { fs::create_symlink(victim, out); }},
        {"link to the archive", [&] { fs::create_symlink(in, out); }},
        {"dangling link", [&] { fs::create_symlink(dir.path() / "nowhere", out); }},
        {"the archive by another name", [&] { fs::create_hard_link(in, out); }},
        {"a longer file", [&] { write_file(out, std::string(9000, 'x')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(in, data);
        write_file(victim, other);
        // Removes a link itself, not its target. The setup comes last because creating a link over
        // an existing entry throws, and a hard link needs `in` to be there already.
        fs::remove(out);
        fs::remove(dir.path() / "nowhere");
        c.setup();
        ASSERT_EQ(restore(out), 1);
        EXPECT_FALSE(fs::is_symlink(out));
        // In the last case the old file has 9000 bytes and the restored one 5000, so leftover
        // bytes at the end would show up here.
        EXPECT_TRUE(read_file(out) == restored(data));
        EXPECT_TRUE(read_file(in) == data);
        EXPECT_EQ(read_file(victim), other);
        // Opening a dangling link for writing with O_CREAT would create its target; its absence
        // shows that the link was not followed.
        EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
    }
}

// Archives of 2 GiB and more: a sparse one of just over 2 GiB, restored into a pipe that counts.
TEST_F(DrvloaderFile, ArchivesOf2GiBAndMore) {
    // Holes read fastest from a RAM file system.
    TempDir ram(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    in = ram.path() / "in";
    // The cast comes before the shift because 1 << 31 does not fit an int. The size, 2147487751,
    // is past the signed 32-bit range and a multiple of neither 4096 nor 8.
    const off_t size = (off_t(1) << 31) + 4096 + 7;
    const std::string head = pattern(1024), tail = "end of the archive";
    {
        int fd = ::open(in.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        // Writes the tail so that its last byte is the file's last. What lies between head and
        // tail is a hole, which reads as zeros and takes up no storage.
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - off_t(tail.size())), ssize_t(tail.size()));
        ::close(fd);
    }
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    long long total = 0;
    std::string first, last;
    // Opening a pipe waits for the other side, so the reader needs its own thread and must be
    // started before restore() is called.
    std::thread reader([&] {
        int fd = ::open(out.c_str(), O_RDONLY);
        std::vector<char> buf(1 << 20);
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
            // A read may return less than asked, so the head is gathered over several: after 1000
            // bytes, only 24 more are taken.
            if (first.size() < 1024) first.append(buf.data(), std::min<size_t>(size_t(n), 1024 - first.size()));
            last.append(buf.data(), size_t(n));
            // Keeps a sliding end of 64 bytes, enough for the 18 of `tail` even when they arrive
            // split over two reads.
            if (last.size() > 64) last.erase(0, last.size() - 64);
            total += n;
        }
        ::close(fd);
    });
    std::string printed;
    int rc = restore(out, &printed);
    // O_NONBLOCK keeps this open from waiting itself: with no reader on the pipe it gives -1, and
    // the close merely fails.
    if (rc != 1) ::close(::open(out.c_str(), O_WRONLY | O_NONBLOCK));  // lets a waiting reader go
    // The strings and the total belong to the reader until this join; only then may they be
    // compared.
    reader.join();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(printed, "read des data length = 1024\n");
    EXPECT_EQ(total, size);
    EXPECT_EQ(first, make_archive(head));
    EXPECT_EQ(last.substr(last.size() - tail.size()), tail);
}

TEST_F(DrvloaderFile, EncryptPadsTheLastPartialBlock) {
    write_file(in, "ABCDEFGHijklm");
    ASSERT_EQ(DES_Encrypt(in.c_str(), "12345678", out.c_str()), 1);
    std::string got = read_file(out);
    ASSERT_EQ(got.size(), 16u);

    // 13 bytes leave five for the second block. It is filled with zeros up to its last byte, which
    // holds the number of bytes added: 16 - 13 = 3.
    uint8_t key[8], key_bits[64], sub[16][48], block[8] = {'i', 'j', 'k', 'l', 'm', 0, 0, 3}, expect[8];
    std::memcpy(key, "12345678", 8);
    Char8ToBit64(key, key_bits);
    DES_MakeSubKeys(key_bits, sub);
    DES_EncryptBlock(block, sub, expect);
    EXPECT_EQ(0, std::memcmp(got.data() + 8, expect, 8));
    // The forward routine is not the inverse of the loader's.
    EXPECT_NE(make_archive(got.substr(0, 8)), "ABCDEFGH");
}

TEST_F(DrvloaderFile, ErrorCodesOfTheTwoRoutinesAreExchanged) {
    fs::path missing = dir.path() / "missing", unwritable = dir.path() / "no" / "such" / "file";
    write_file(in, "x");
    // A source that cannot be opened gives -3 here but -1 from DES_Encrypt, and an output that
    // cannot be opened gives the reverse. A caller must read the code by the routine it called.
    EXPECT_EQ(DES_Decrypt(missing.c_str(), "1", out.c_str()), -3);
    EXPECT_EQ(DES_Encrypt(missing.c_str(), "1", out.c_str()), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DES_Decrypt(in.c_str(), "1", unwritable.c_str()), -1);
    EXPECT_EQ(DES_Encrypt(in.c_str(), "1", unwritable.c_str()), -3);
    // Although `in` can be read, no length line appears when the output cannot be opened.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The whole program on a temporary root.
class DrvloaderFlow : public ::testing::Test {
protected:
    TempDir base;
    fs::path root = base.path() / "root";
    fs::path work = base.path() / "work";

    // Drops the leading slash: joining a path with an absolute one discards the left side, so root
    // / "/dev" would be the machine's real /dev.
    fs::path box(const std::string& p) const { return root / p.substr(1); }
    // Worked out on each call, because use_root() can change `root` in the middle of a test.
    fs::path installed() const { return box("/lib/modules/4.4.35/extra/dvbmodule"); }

    void SetUp() override { use_root("root"); }

    // Points the following calls at another root below `base`. /dev has to exist since the loader
    // puts its tar file there; the working folder is shared by all the roots.
    void use_root(const std::string& name) {
        root = base.path() / name;
        fs::create_directories(box("/dev"));
        fs::create_directories(work);
    }

    // A real tar file holding dvbko/<files>, in the archive format.
    std::string archive(const std::vector<std::pair<std::string, std::string>>& files) {
        TempDir stage;
        for (auto& [name, body] : files) write_file(stage.path() / "dvbko" / name, body, name == "insmod.sh");
        fs::path tar = stage.path() / "a.tar";
        // With -C the names in the tar file start at dvbko, so it unpacks below whatever folder
        // the loader names and not at the staging path.
        std::string cmd = "tar -cf " + quote(tar.string()) + " -C " + quote(stage.path().string()) + " dvbko";
        // An ASSERT would not compile here: it returns without a value, and this function returns
        // a string.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return make_archive(read_file(tar));
    }

    std::string script(int code) {
        return "#!/bin/sh\necho \"$1\" > \"$KIV_ROOT/insmod-ran\"\nexit " + std::to_string(code) + "\n";
    }

    // Runs the program in `work`, where it looks for its fallback archive, and waits for its end
    // before reading the output. The code is -1 if a signal ended it and 127 if it could not be
    // started.
    std::pair<int, std::string> run(const std::vector<std::pair<std::string, std::string>>& env = {}) {
        auto all = env;
        all.push_back({"KIV_ROOT", root.string() + "/"});
        fs::path out = base.path() / "stdout";
        pid_t pid = testutil::spawn(testutil::beside_me("drvloader"), all, work, out);
        int code = testutil::wait_exit(pid);
        return {code, read_file(out)};
    }

    // Holds after failed runs as well: neither the restored tar file nor the unpacked folder may
    // stay behind.
    void expect_clean() {
        EXPECT_FALSE(fs::exists(box("/dev/dvbko.tar")));
        EXPECT_FALSE(fs::exists(box("/dev/dvbko")));
    }
};

TEST_F(DrvloaderFlow, RestoresUnpacksLoadsAndCleansUp) {
    const std::string bytes = archive({{"insmod.sh", script(0)}, {"hi_fb.ko", std::string(3000, 'k')}});
    write_file(installed(), bytes);
    auto [code, out] = run({{"DRVLOADER_KEY", "98765432"}});
    EXPECT_EQ(code, 0);
    // Comparing the whole text also fixes the order of the steps and rules out further lines.
    EXPECT_EQ(out, "read des data length = 1024\ndes_decrypt is ok\ntar is ok\ninsmod is ok\n");
    // The double slash is part of the argument that the loader passes to the script.
    EXPECT_EQ(read_file(root / "insmod-ran"), root.string() + "/dev//dvbko\n");
    expect_clean();
    EXPECT_EQ(read_file(installed()), bytes);
}

// Quoted lines: a blank in the root would make rm -rf take the sibling folder "box", a quote
// would break the line, and a ; would run the rest as a command.
TEST_F(DrvloaderFlow, ShellLinesHoldAnyRoot) {
    write_file(base.path() / "box" / "keep", "x");
    for (const char* name : {"box dev", "box'q", "box;touch injected;x"}) {
        SCOPED_TRACE(name);
        use_root(name);
        const std::string bytes = archive({{"insmod.sh", script(0)}});
        write_file(installed(), bytes);
        auto [code, out] = run();
        EXPECT_EQ(out, "read des data length = 1024\ndes_decrypt is ok\ntar is ok\ninsmod is ok\n");
        EXPECT_EQ(read_file(root / "insmod-ran"), root.string() + "/dev//dvbko\n");
        expect_clean();
        EXPECT_EQ(read_file(installed()), bytes);
        EXPECT_TRUE(fs::exists(base.path() / "box" / "keep"));
        // Searches everything below `base`, because an injected touch would create its file in
        // whichever folder the shell was running in.
        for (auto& e : fs::recursive_directory_iterator(base.path()))
            EXPECT_NE(e.path().filename(), "injected") << e.path();
    }
}

TEST_F(DrvloaderFlow, FallsBackToTheArchiveInTheWorkingFolder) {
    // Nothing is placed at installed(), so only the copy in the program's current folder can be
    // found.
    write_file(work / "dvbmodule", archive({{"insmod.sh", script(0)}}));
    auto [code, out] = run();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("insmod is ok\n"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(root / "insmod-ran"));
    expect_clean();
}

TEST_F(DrvloaderFlow, NoArchiveIsASilentExit) {
    auto [code, out] = run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
    // An empty /dev shows that the run ended before the restore created its output.
    EXPECT_TRUE(fs::is_empty(box("/dev")));
}

TEST_F(DrvloaderFlow, FailuresSkipTheStepsThatDependOnThem) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> present, absent;
    };
    // Failed commands are printed as they went to the shell, with the root quoted; the message
    // about the missing script shows the plain path. The expected texts follow this difference.
    const std::string r = quote(root.string());
    const Case cases[] = {
        {"not a tar file", [&] { write_file(installed(), std::string(4096, 'z')); },
         {"des_decrypt is ok\n", "run shell script fail, script exit code: 2 tar -xf " + r + "/dev/dvbko.tar -C " + r + "/dev/\n"},
         {"tar is ok", "insmod"}},
        {"script missing", [&] { write_file(installed(), archive({{"readme", "no script"}})); },
         {"tar is ok\n", root.string() + "/dev//dvbko/insmod.sh is missing\n"},
         {"insmod is ok"}},
        {"script fails", [&] { write_file(installed(), archive({{"insmod.sh", script(5)}})); },
         {"tar is ok\n", "run shell script fail, script exit code: 5 " + r + "/dev//dvbko/insmod.sh " + r + "/dev//dvbko\n"},
         {"insmod is ok"}},
        {"restore fails", [&] {
             write_file(installed(), archive({{"insmod.sh", script(0)}}));
             // Without /dev the tar file cannot be created, so the restore fails although the
             // archive itself is good.
             fs::remove_all(box("/dev"));
         },
         {"des_decrypt failed\n"},
         {"des_decrypt is ok", "tar"}},
        {"a folder at the archive's path", [&] { fs::create_directories(installed()); },
         {"des_decrypt failed\n"},
         {"read des data length", "des_decrypt is ok", "tar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts clean: the one before may have left an archive, a trace or no /dev at
        // all.
        fs::remove_all(box("/dev"));
        fs::create_directories(box("/dev"));
        fs::remove_all(installed());
        fs::remove(root / "insmod-ran");
        c.setup();
        auto [code, out] = run();
        // The exit code is 0 for these failures too, so only the printed lines tell the cases
        // apart.
        EXPECT_EQ(code, 0);
        for (auto& s : c.present) EXPECT_NE(out.find(s), std::string::npos) << out;
        for (auto& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << out;
        // Only the failing script gets to run at all, and it writes its trace before it exits with
        // 5.
        EXPECT_EQ(fs::exists(root / "insmod-ran"), std::string(c.name) == "script fails");
        expect_clean();
    }
}
