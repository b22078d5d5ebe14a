// UTF-8 of a short text decoded by hand: first measured (its characters, its largest one, and
// whether it is valid UTF-8 as the interpreter's strict decoder judges it), then written in the
// width its largest character asks for. The text viewer makes each row of a UTF-8 file so, in
// its final size at once: the interpreter's own decoder guesses a size and shrinks its result,
// two allocations a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kiv::charset {

struct Utf8Measure {
    size_t chars = 0;
    uint32_t largest = 0;  // the largest code point past ASCII (0 where there is none)
    bool valid = true;     // false: no count or largest to go by
};

namespace utf8_detail {

inline bool ascii_word(const unsigned char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return (word & 0x8080808080808080ULL) == 0;
}

inline bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace utf8_detail

// Measures `text`. Invalid as Python's strict "utf-8" finds it: a lead byte C0, C1 or F5-FF, a
// continuation byte without its lead, a sequence cut short, an overlong form (E0 80-9F, F0 80-8F),
// a surrogate (ED A0-BF) or a code point past U+10FFFF (F4 90-BF).
inline Utf8Measure measure_utf8(std::string_view text) {
    using namespace utf8_detail;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    Utf8Measure m;
    uint32_t largest = 0;
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && ascii_word(s + i)) {
            i += 8;
            m.chars += 8;
            continue;
        }
        const unsigned char c = s[i];
        uint32_t cp;
        if (c < 0x80) {
            ++m.chars;
            i += 1;
            continue;
        } else if (c < 0xC2) {
            return {0, 0, false};
        } else if (c < 0xE0) {
            if (i + 1 >= n || !continuation(s[i + 1])) return {0, 0, false};
            cp = (static_cast<uint32_t>(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if (c < 0xF0) {
            if (i + 2 >= n || !continuation(s[i + 1]) || !continuation(s[i + 2])) return {0, 0, false};
            if ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] > 0x9F)) return {0, 0, false};
            cp = (static_cast<uint32_t>(c & 0x0F) << 12) | (static_cast<uint32_t>(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            i += 3;
        } else if (c < 0xF5) {
            if (i + 3 >= n || !continuation(s[i + 1]) || !continuation(s[i + 2]) || !continuation(s[i + 3]))
                return {0, 0, false};
            if ((c == 0xF0 && s[i + 1] < 0x90) || (c == 0xF4 && s[i + 1] > 0x8F)) return {0, 0, false};
            cp = (static_cast<uint32_t>(c & 0x07) << 18) | (static_cast<uint32_t>(s[i + 1] & 0x3F) << 12) |
                 (static_cast<uint32_t>(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            i += 4;
        } else {
            return {0, 0, false};
        }
        largest = cp > largest ? cp : largest;
        ++m.chars;
    }
    m.largest = largest;
    return m;
}

// Writes the characters of `text`, valid UTF-8 (measure_utf8), to `out`, each in a Char wide
// enough for the largest of them; gives the end of what it wrote.
template <class Char>
Char* decode_utf8(std::string_view text, Char* out) {
    using namespace utf8_detail;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && ascii_word(s + i)) {
            for (size_t k = 0; k < 8; ++k) out[k] = static_cast<Char>(s[i + k]);
            out += 8;
            i += 8;
            continue;
        }
        const unsigned char c = s[i];
        uint32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if (c < 0xE0) {
            cp = (static_cast<uint32_t>(c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if (c < 0xF0) {
            cp = (static_cast<uint32_t>(c & 0x0F) << 12) | (static_cast<uint32_t>(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            i += 3;
        } else {
            cp = (static_cast<uint32_t>(c & 0x07) << 18) | (static_cast<uint32_t>(s[i + 1] & 0x3F) << 12) |
                 (static_cast<uint32_t>(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            i += 4;
        }
        *out++ = static_cast<Char>(cp);
    }
    return out;
}

}  // namespace kiv::charset
