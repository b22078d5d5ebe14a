/*
 * Decides from tick counts and titles whether a playback can be resumed, and makes the texts and
 * the store key that go with it. Storing and offering use the same threshold, so a position too
 * small to store is not offered either. No state is kept here.
 */
#include "core/player/resume.h"

#include <cmath>

#include "common/utf8.h"
#include "core/player/numbers.h"
#include "core/player/seekbar.h"
#include "core/text.h"

namespace kiv::player {

bool is_trailer(std::string_view title, std::string_view title2) {
    return text::ascii_lower(title).find("- trailer") != std::string::npos ||
           text::ascii_lower(title2).find("trailer") != std::string::npos;
}

std::optional<long long> position_in_range(long long position, long long length) {
    if (position > 0 && position < length) return position;
    return std::nullopt;
}

std::optional<std::string> percentage_text(long long position, long long length) {
    if (length <= 0) return std::nullopt;
    return text::fixed(static_cast<double>(position) * 100.0 / static_cast<double>(length), 2);
}

bool worth_storing(std::optional<long long> position) { return position && *position >= kResumeThreshold; }

bool played_to_end(long long position, long long length) {
    // Without a positive length the end is unknown and nothing counts as played out. For a length
    // of 5400000 ticks (one minute) the end starts at 4500000.
    return length > 0 && position > 0 && position >= length - kEndMargin;
}

std::optional<std::string> resume_offer(long long stored) {
    if (stored < kResumeThreshold) return std::nullopt;
    std::string text = time_text(stored);
    // Two-digit hours make exactly 8 characters; 100 hours make 9 and get no offer. The threshold
    // itself, 6000000 ticks, reads "00:01:06".
    if (text.size() != 8) return std::nullopt;
    return text;
}

std::string percent_part(std::optional<double> percent) {
    if (!percent) return "";
    return " (" + float_text(*percent) + "%)";
}

namespace {

void append_hex(std::string& out, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int d = digits - 1; d >= 0; --d) out += kHex[(value >> (4 * d)) & 0xF];
}

}  // namespace

std::string points_key(std::string_view title) {
    if (text::is_valid_utf8(title)) return std::string(title);
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(title[i]); };
    std::string key;
    key.reserve(title.size() + 16);
    size_t i = 0;
    while (i < title.size()) {
        // Doubled, so that a backslash of the title cannot be taken for the start of an escape
        // written below.
        if (title[i] == '\\') {
            key += "\\\\";
            ++i;
        } else if (const size_t n = kivnative::utf8_sequence_length(title, i)) {
            key.append(title, i, n);
            i += n;
        } else if (byte(i) == 0xED && i + 2 < title.size() && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF &&
                   byte(i + 2) >= 0x80 && byte(i + 2) <= 0xBF) {
            // Rebuilds the surrogate from its three bytes: ED B3 A9 gives 0xDCE9, which lies in
            // the escape range and is written as "\xe9" after 0xDC00 is taken off.
            const unsigned cp = 0xD000u | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            if (cp >= 0xDC80 && cp <= 0xDCFF) {
                key += "\\x";
                append_hex(key, cp - 0xDC00, 2);
            } else {
                key += "\\u";
                append_hex(key, cp, 4);
            }
            i += 3;
        } else {
            key += "\\x";
            append_hex(key, byte(i), 2);
            ++i;
        }
    }
    return key;
}

}  // namespace kiv::player
