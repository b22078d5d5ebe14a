/*
 * Replaces HTML character references in one left-to-right pass, copying the text between them as
 * it stands. unescape() decides at each "&" between a numeric reference, whose value
 * append_numeric() turns into UTF-8, and a name, which named_reference() looks up in a constant
 * table by binary search. `done` marks the end of the input already handled, so replaced text is
 * not scanned again: "&amp;lt;" gives "&lt;".
 */
#include "core/html/unescape.h"

#include "core/charset/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kiv::html {
namespace {

using kiv::charset::append_utf8;

// Numeric references below 0xA0 that HTML5 reads as Windows-1252 (and NUL, CR).
uint32_t remapped(uint32_t n) {
    static const uint16_t c1[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (n == 0) return 0xFFFD;
    if (n == 0x0D) return 0x0D;
    if (n >= 0x80 && n <= 0x9F) return c1[n - 0x80];
    // Zero means "no replacement"; the table holds no zero, so the two cannot be confused.
    return 0;
}

// Code points that a numeric reference may not produce: they vanish.
bool dropped(uint32_t n) {
    if ((n >= 0x1 && n <= 0x8) || n == 0xB || (n >= 0xE && n <= 0x1F) || (n >= 0x7F && n <= 0x9F)) return true;
    if (n >= 0xFDD0 && n <= 0xFDEF) return true;
    return (n & 0xFFFE) == 0xFFFE;  // U+xFFFE and U+xFFFF of every plane
}

// remapped() has to be asked first: 128 gives U+20AC and 129 stays U+0081, although dropped()
// covers both numbers.
void append_numeric(std::string& out, uint32_t n) {
    if (uint32_t r = remapped(n)) {
        append_utf8(out, r);
    } else if ((n >= 0xD800 && n <= 0xDFFF) || n > 0x10FFFF) {
        append_utf8(out, 0xFFFD);
    } else if (!dropped(n)) {
        append_utf8(out, n);
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that passed is_hex(); the 0x20 bit folds "A" to "a", so both give 10.
int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool ends_name(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&' || c == '#' || c == ';'; }
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// The binary search needs kEntities sorted by the bytes of its names. A ";" is part of the name,
// so "amp;" and "amp" are separate keys.
std::string_view named_reference(std::string_view name) {
    const auto* begin = detail::kEntities;
    const auto* end = detail::kEntities + detail::kEntityCount;
    const auto* it = std::lower_bound(begin, end, name, [](const detail::Entity& e, std::string_view n) {
        return std::string_view(e.name) < n;
    });
    if (it != end && std::string_view(it->name) == name) return it->value;
    return {};
}

std::string unescape(std::string_view text) {
    size_t amp = text.find('&');
    if (amp == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    const size_t n = text.size();
    while (amp != std::string_view::npos) {
        out.append(text.substr(done, amp - done));
        size_t p = amp + 1;
        if (p < n && text[p] == '#') {
            size_t digits = p + 1;
            bool hex = false;
            // An "x" counts only with a hex digit behind it; otherwise, as in "&#x;", the "&" is
            // kept and the scan goes on after it.
            if (digits < n && (text[digits] == 'x' || text[digits] == 'X') && digits + 1 < n && is_hex(text[digits + 1])) {
                hex = true;
                ++digits;
            } else if (!(digits < n && is_digit(text[digits]))) {
                out += '&';
                done = amp + 1;
                amp = text.find('&', done);
                continue;
            }
            uint32_t value = 0;
            size_t q = digits;
            while (q < n && (hex ? is_hex(text[q]) : is_digit(text[q]))) {
                // Growth stops once the value passes 0x10FFFF, so it stays at or below 0x10FFFFFF
                // and cannot wrap, however many digits follow; append_numeric() then writes
                // U+FFFD.
                if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + (hex ? hex_value(text[q]) : text[q] - '0');
                ++q;
            }
            if (q < n && text[q] == ';') ++q;
            append_numeric(out, value);
            done = q;
        } else {
            // Up to 32 characters of a name, then an optional ";".
            size_t q = p;
            int chars = 0;
            while (q < n && !ends_name(text[q])) {
                // Continuation bytes are not counted, so the limit is in characters and the cut
                // never falls inside one.
                if (!continuation(text[q]) && ++chars > 32) break;
                ++q;
            }
            if (q == p) {
                out += '&';
                done = amp + 1;
                amp = text.find('&', done);
                continue;
            }
            if (q < n && text[q] == ';') ++q;
            const std::string_view name = text.substr(p, q - p);
            std::string_view value = named_reference(name);
            if (!value.empty()) {
                out.append(value);
            } else {
                // The longest known name the run begins with (at least two characters).
                bool found = false;
                // The name is not empty here, so size() - 1 cannot wrap. For "&ampx" the lengths
                // run down from 3, "amp" matches and the output is "&x".
                for (size_t len = name.size() - 1; len >= 2; --len) {
                    if (continuation(name[len])) continue;  // names are ASCII: cut at characters only
                    std::string_view v = named_reference(name.substr(0, len));
                    if (!v.empty()) {
                        out.append(v).append(name.substr(len));
                        found = true;
                        break;
                    }
                }
                if (!found) out.append("&").append(name);
            }
            done = q;
        }
        amp = text.find('&', done);
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace kiv::html
