#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

#include "des.h"
#include "loader.h"
#include "testutil.h"

using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;
namespace fs = std::filesystem;

namespace {

using Block = std::array<uint8_t, 8>;

Block from_hex(const char* hex) {
    Block b{};
    for (int i = 0; i < 8; ++i) std::sscanf(hex + 2 * i, "%2hhx", &b[i]);
    return b;
}

std::string to_hex(const Block& b) {
    char s[17];
    for (int i = 0; i < 8; ++i) std::snprintf(s + 2 * i, 3, "%02x", b[i]);
    return s;
}

Block decipher(const Block& in) {
    ElemType keys[16][48] = {};
    Block out{};
    DES_DecryptBlock(in.data(), keys, out.data());
    return out;
}

uint8_t reverse_bits(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
    return r;
}

Block reversed(Block b) {
    for (auto& v : b) v = reverse_bits(v);
    return b;
}

// The archive format: its first 1024 bytes pass through the loader's transform.
std::string make_archive(const std::string& tar_bytes) {
    std::string out = tar_bytes;
    ElemType keys[16][48] = {};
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
        EXPECT_EQ(decipher(decipher(b)), b) << hex;
        EXPECT_NE(decipher(b), b) << hex;
    }
}

TEST(DrvloaderTransform, BitOrderIsLeastSignificantFirst) {
    uint8_t bits[8];
    ByteToBit(0x01, bits);
    EXPECT_EQ(std::vector<int>(bits, bits + 8), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
    ByteToBit(0xA0, bits);
    EXPECT_EQ(std::vector<int>(bits, bits + 8), (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 1}));

    // Element 8j + i is bit i of byte j; packing clears the bytes first.
    uint8_t bytes[8] = {0, 0, 0x80, 0, 0, 0, 0, 0x01}, bit64[64];
    Char8ToBit64(bytes, bit64);
    for (int e = 0; e < 64; ++e) EXPECT_EQ(bit64[e], (e == 23 || e == 56) ? 1 : 0) << e;
    uint8_t back[8];
    std::memset(back, 0xFF, 8);
    Bit64ToChar8(bit64, back);
    EXPECT_EQ(0, std::memcmp(back, bytes, 8));
}

// With the standard PC_2 the forward transform is FIPS DES on bit-reversed bytes: this pins every
// table but PC_2; the archive's own PC_2 then gives other round keys.
TEST(DrvloaderTransform, ForwardIsFipsDesExceptPc2) {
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
        Block key = reversed(from_hex(v.key)), plain = reversed(from_hex(v.plain)), out{};
        uint8_t key_bits[64], sub[16][48];
        Char8ToBit64(key.data(), key_bits);
        DES_MakeSubKeysWith(key_bits, sub, kFipsPc2);
        DES_EncryptBlock(plain.data(), sub, out.data());
        EXPECT_EQ(to_hex(reversed(out)), v.cipher) << v.key;

        DES_MakeSubKeys(key_bits, sub);
        DES_EncryptBlock(plain.data(), sub, out.data());
        archive_pc2_differs |= to_hex(reversed(out)) != v.cipher;
    }
    EXPECT_TRUE(archive_pc2_differs);
}

class DrvloaderFile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path in = dir.path() / "in", out = dir.path() / "out";
};

// The restored file starts with the 1024 transformed bytes of a zeroed buffer holding the archive's
// head; the rest is a byte copy; the key plays no part.
TEST_F(DrvloaderFile, RestoreLayoutForShortAndLongArchives) {
    for (size_t size : {13u, 1024u, 1500u, 70000u}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        write_file(in, data);
        std::string head = data.substr(0, 1024);
        head.resize(1024, '\0');
        std::string expected = make_archive(head) + (size > 1024 ? data.substr(1024) : "");

        for (const char* key : {"27182818", "00000000"}) {
            testing::internal::CaptureStdout();
            ASSERT_EQ(DES_Decrypt(in.c_str(), key, out.c_str()), 1);
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      "read des data length = " + std::to_string(std::min<size_t>(size, 1024)) + "\n");
            EXPECT_EQ(read_file(out), expected) << size << " " << key;
        }
    }
}

TEST_F(DrvloaderFile, EncryptPadsTheLastPartialBlock) {
    write_file(in, "ABCDEFGHijklm");
    ASSERT_EQ(DES_Encrypt(in.c_str(), "12345678", out.c_str()), 1);
    std::string got = read_file(out);
    ASSERT_EQ(got.size(), 16u);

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
    EXPECT_EQ(DES_Decrypt(missing.c_str(), "1", out.c_str()), -3);
    EXPECT_EQ(DES_Encrypt(missing.c_str(), "1", out.c_str()), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DES_Decrypt(in.c_str(), "1", unwritable.c_str()), -1);
    EXPECT_EQ(DES_Encrypt(in.c_str(), "1", unwritable.c_str()), -3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(DrvloaderRunSystem, ReportsEachOutcome) {
    struct Case {
        const char* cmd;
        const char* out;
        bool ok;
    };
    const Case cases[] = {
        {"true", "", true},
        {"exit 3", "run shell script fail, script exit code: 3 exit 3\n", false},
        // The shell itself ends through a signal: the exit-status byte of the wait status is 0.
        {"kill -TERM $$", "exit status = [0] kill -TERM $$\n", false},
    };
    for (const auto& c : cases) {
        bool ok = !c.ok;
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_system(c.cmd, &ok), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.cmd;
        EXPECT_EQ(ok, c.ok) << c.cmd;
    }
}

// The whole program on a temporary root.
class DrvloaderFlow : public ::testing::Test {
protected:
    TempDir root;
    fs::path work = root.path() / "work";
    fs::path installed = root.box("/lib/modules/4.4.35/extra/dvbmodule");

    void SetUp() override {
        fs::create_directories(root.box("/dev"));
        fs::create_directories(work);
    }

    // A real tar file holding dvbko/<files>, in the archive format.
    std::string archive(const std::vector<std::pair<std::string, std::string>>& files) {
        TempDir stage;
        for (auto& [name, body] : files) write_file(stage.path() / "dvbko" / name, body, name == "insmod.sh");
        fs::path tar = stage.path() / "a.tar";
        std::string cmd = "tar -cf " + tar.string() + " -C " + stage.path().string() + " dvbko";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return make_archive(read_file(tar));
    }

    std::string script(int code) {
        return "#!/bin/sh\necho \"$1\" > \"$KIV_ROOT/insmod-ran\"\nexit " + std::to_string(code) + "\n";
    }

    std::pair<int, std::string> run(const std::vector<std::pair<std::string, std::string>>& env = {}) {
        auto all = env;
        all.push_back({"KIV_ROOT", root.path().string() + "/"});
        fs::path out = root.path() / "stdout";
        pid_t pid = testutil::spawn(DRVLOADER_BIN, all, work, out);
        int code = testutil::wait_exit(pid);
        return {code, read_file(out)};
    }

    void expect_clean() {
        EXPECT_FALSE(fs::exists(root.box("/dev/dvbko.tar")));
        EXPECT_FALSE(fs::exists(root.box("/dev/dvbko")));
    }
};

TEST_F(DrvloaderFlow, RestoresUnpacksLoadsAndCleansUp) {
    write_file(installed, archive({{"insmod.sh", script(0)}, {"hi_fb.ko", std::string(3000, 'k')}}));
    auto [code, out] = run({{"DRVLOADER_KEY", "98765432"}});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "read des data length = 1024\ndes_decrypt is ok\ntar is ok\ninsmod is ok\n");
    EXPECT_EQ(read_file(root.path() / "insmod-ran"), root.path().string() + "/dev//dvbko\n");
    expect_clean();
}

TEST_F(DrvloaderFlow, FallsBackToTheArchiveInTheWorkingFolder) {
    write_file(work / "dvbmodule", archive({{"insmod.sh", script(0)}}));
    auto [code, out] = run();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("insmod is ok\n"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(root.path() / "insmod-ran"));
    expect_clean();
}

TEST_F(DrvloaderFlow, NoArchiveIsASilentExit) {
    auto [code, out] = run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(fs::is_empty(root.box("/dev")));
}

TEST_F(DrvloaderFlow, FailuresSkipTheStepsThatDependOnThem) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> present, absent;
    };
    std::string r = root.path().string();
    const Case cases[] = {
        {"not a tar file", [&] { write_file(installed, std::string(4096, 'z')); },
         {"des_decrypt is ok\n", "run shell script fail, script exit code: 2 tar -xf " + r + "/dev/dvbko.tar -C " + r + "/dev/\n"},
         {"tar is ok", "insmod"}},
        {"script missing", [&] { write_file(installed, archive({{"readme", "no script"}})); },
         {"tar is ok\n", r + "/dev//dvbko/insmod.sh is missing\n"},
         {"insmod is ok"}},
        {"script fails", [&] { write_file(installed, archive({{"insmod.sh", script(5)}})); },
         {"tar is ok\n", "run shell script fail, script exit code: 5 " + r + "/dev//dvbko/insmod.sh " + r + "/dev//dvbko\n"},
         {"insmod is ok"}},
        {"restore fails", [&] {
             write_file(installed, archive({{"insmod.sh", script(0)}}));
             fs::remove_all(root.box("/dev"));
         },
         {"des_decrypt failed\n"},
         {"des_decrypt is ok", "tar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root.box("/dev"));
        fs::create_directories(root.box("/dev"));
        fs::remove(root.path() / "insmod-ran");
        c.setup();
        auto [code, out] = run();
        EXPECT_EQ(code, 0);
        for (auto& s : c.present) EXPECT_NE(out.find(s), std::string::npos) << out;
        for (auto& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << out;
        EXPECT_EQ(fs::exists(root.path() / "insmod-ran"), std::string(c.name) == "script fails");
        expect_clean();
    }
}
