#include "core/charset/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cs = kiv::charset;

namespace {

std::string encoded(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The code points of `text` as the strict rule has them, told apart from the decoder's own way:
// each character is read by its bit pattern alone and counts only where encoding it again gives
// the same bytes (no overlong form), it is no surrogate and no more than U+10FFFF. False where
// the text is no valid UTF-8.
bool reference(const std::string& text, std::vector<uint32_t>& cps) {
    cps.clear();
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = cp << 6 | (next & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || encoded(cp) != text.substr(i, length)) return false;
        cps.push_back(cp);
        i += length;
    }
    return true;
}

// Measures and decodes `text` in the three widths and checks them against the reference.
void check(const std::string& text) {
    std::vector<uint32_t> cps;
    const bool valid = reference(text, cps);
    const cs::Utf8Measure m = cs::measure_utf8(text);
    ASSERT_EQ(m.valid, valid) << testing::PrintToString(text);
    if (!valid) return;
    uint32_t largest = 0;
    for (uint32_t cp : cps)
        if (cp > 0x7F && cp > largest) largest = cp;
    ASSERT_EQ(m.chars, cps.size()) << testing::PrintToString(text);
    ASSERT_EQ(m.largest, largest) << testing::PrintToString(text);
    std::vector<uint32_t> wide(m.chars + 1, 0xABCDEF);
    ASSERT_EQ(cs::decode_utf8(text, wide.data()), wide.data() + m.chars);
    wide.pop_back();
    ASSERT_EQ(wide, cps) << testing::PrintToString(text);
    if (largest < 0x10000) {
        std::vector<uint16_t> narrow(m.chars);
        cs::decode_utf8(text, narrow.data());
        ASSERT_EQ(std::vector<uint32_t>(narrow.begin(), narrow.end()), cps) << testing::PrintToString(text);
    }
    if (largest < 0x100) {
        std::vector<uint8_t> bytes(m.chars);
        cs::decode_utf8(text, bytes.data());
        ASSERT_EQ(std::vector<uint32_t>(bytes.begin(), bytes.end()), cps) << testing::PrintToString(text);
    }
}

// Every byte on each side of a boundary of the rule (ASCII, the leads of each length, the
// continuations' ranges after E0, ED, F0 and F4, the bytes that never occur).
const unsigned char kEdges[] = {0x00, 0x0A, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};

}  // namespace

TEST(Utf8, EveryTwoBytesAndTheEdgesOfLongerSequencesAsTheStrictRuleHasThem) {
    std::vector<std::string> texts;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
    for (unsigned char a : kEdges)
        for (unsigned char b : kEdges)
            for (unsigned char c : kEdges) {
                texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                for (unsigned char d : kEdges)
                    texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
            }
    for (const std::string& text : texts) ASSERT_NO_FATAL_FAILURE(check(text));
}

TEST(Utf8, SequencesAmongAsciiWordsAndAtTheEndsOfTheText) {
    // the decoder takes ASCII eight bytes at a time: a sequence at each place of such a word,
    // cut short at the text's end, or read past it
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF",
                                  "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xED\xA0\x80", "\xE2\x82",
                                  "\xC3", "\x80", "\xF4\x90\x80\x80", "\xC0\xAF"};
    for (size_t before = 0; before <= 17; ++before)
        for (size_t after = 0; after <= 9; ++after)
            for (const std::string& piece : pieces)
                for (const std::string& second : {std::string(), piece}) {
                    const std::string text = std::string(before, 'a') + piece + std::string(after, 'z') + second;
                    ASSERT_NO_FATAL_FAILURE(check(text));
                    ASSERT_NO_FATAL_FAILURE(check(text.substr(0, text.size() - 1)));
                }
    ASSERT_NO_FATAL_FAILURE(check(""));
}
