// The loader's transform against libcrypto's DES: with the all-zero key every round key is zero,
// so DES in ECB is the loader's key-free rounds on bytes whose bits run the other way.
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>
#include <random>
#include <vector>

#include "des.h"

namespace {

uint8_t reverse_bits(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
    return r;
}

// libcrypto's DES in ECB with the all-zero key over `data`, each byte's bits turned around on the
// way in and out.
std::vector<uint8_t> peer(std::vector<uint8_t> data) {
    DES_cblock key = {0};
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    for (auto& b : data) b = reverse_bits(b);
    for (size_t at = 0; at + 8 <= data.size(); at += 8) {
        DES_cblock block;
        std::memcpy(block, data.data() + at, 8);
        DES_ecb_encrypt(&block, reinterpret_cast<DES_cblock*>(data.data() + at), &schedule, DES_ENCRYPT);
    }
    for (auto& b : data) b = reverse_bits(b);
    return data;
}

}  // namespace

TEST(DrvloaderPeer, EveryRoutineGivesLibcryptosBytes) {
    // every single bit, then random blocks; 8 * 4 + 3 blocks: the four-block runs and the rest
    std::vector<uint8_t> data(64 * 8, 0);
    for (int bit = 0; bit < 64; ++bit) data[8 * bit + bit / 8] = uint8_t(1 << (bit % 8));
    std::mt19937_64 rng(20250611);
    for (int i = 0; i < 20003 * 8; ++i) data.push_back(uint8_t(rng()));
    const std::vector<uint8_t> want = peer(data);

    std::vector<uint8_t> ours = data;
    decipher_blocks(ours.data(), ours.size());
    ASSERT_EQ(ours, want);

    ElemType keys[16][48] = {};
    for (size_t at = 0; at < data.size(); at += 8) {
        uint8_t one[8], bits[8];
        decipher_block(data.data() + at, one);
        DES_DecryptBlock(data.data() + at, keys, bits);
        ASSERT_EQ(0, std::memcmp(one, want.data() + at, 8)) << at;
        ASSERT_EQ(0, std::memcmp(bits, want.data() + at, 8)) << at;
    }
}
