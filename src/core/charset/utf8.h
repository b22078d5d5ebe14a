// UTF-8 of a short text decoded by hand: first measured (its characters, its largest one, and
// whether it is valid UTF-8 as the interpreter's strict decoder judges it), then written in the
// width its largest character asks for. The text viewer makes each row of a UTF-8 file so, in
// its final size at once: the interpreter's own decoder guesses a size and shrinks its result,
// two allocations a row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kiv::charset {

struct Utf8Measure {
    size_t chars = 0;
    uint32_t largest = 0;  // the largest code point past ASCII (0 where there is none)
    bool valid = true;     // false: no count or largest to go by
};

// Whether the 8 bytes at `at` are all ASCII.
inline bool ascii_word(const unsigned char* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return (word & 0x8080808080808080ULL) == 0;
}

namespace utf8_detail {

// The code point of the valid sequence of `length` bytes at `s`.
inline uint32_t code_point(const unsigned char* s, size_t length) {
    switch (length) {
    case 1:
        return s[0];
    case 2:
        return (static_cast<uint32_t>(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
        return (static_cast<uint32_t>(s[0] & 0x0F) << 12) | (static_cast<uint32_t>(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default:
        return (static_cast<uint32_t>(s[0] & 0x07) << 18) | (static_cast<uint32_t>(s[1] & 0x3F) << 12) |
               (static_cast<uint32_t>(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    }
}

}  // namespace utf8_detail

// Measures `text`; invalid where Python's strict "utf-8" finds it so (kivnative's sequences).
inline Utf8Measure measure_utf8(std::string_view text) {
    using namespace utf8_detail;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    Utf8Measure m;
    uint32_t largest = 0;
    for (size_t i = 0; i < n;) {
        if (i + 8 <= n && ascii_word(s + i)) {
            i += 8;
            m.chars += 8;
            continue;
        }
        const size_t length = kivnative::utf8_sequence_length(text, i);
        if (length == 0) return {0, 0, false};
        if (length > 1) largest = std::max(largest, code_point(s + i, length));
        ++m.chars;
        i += length;
    }
    m.largest = largest;
    return m;
}

// Appends the UTF-8 bytes of code point `cp` to `out`.
inline void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Writes the characters of `text`, valid UTF-8 (measure_utf8), to `out`, each in a Char wide
// enough for the largest of them; gives the end of what it wrote.
template <class Char>
Char* decode_utf8(std::string_view text, Char* out) {
    using namespace utf8_detail;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (i + 8 <= n && ascii_word(s + i)) {
            for (size_t k = 0; k < 8; ++k) out[k] = static_cast<Char>(s[i + k]);
            out += 8;
            i += 8;
            continue;
        }
        const unsigned char c = s[i];
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        *out++ = static_cast<Char>(code_point(s + i, length));
        i += length;
    }
    return out;
}

}  // namespace kiv::charset
