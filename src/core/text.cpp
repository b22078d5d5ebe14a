#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/utf8.h"

namespace kiv::text {
namespace {

size_t sequence_length(std::string_view s, size_t i) { return kivnative::utf8_sequence_length(s, i); }

size_t unit_length(std::string_view s, size_t i) {
    size_t n = sequence_length(s, i);
    return n == 0 ? 1 : n;
}

// Length of the valid sequence at `p`, or minus the length of its longest valid beginning
// (at least 1): that many bytes become one U+FFFD, as in Python's decoder.
int replaced_at(std::string_view s, size_t p) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(p);
    if (b < 0x80) return 1;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        if (p + k >= s.size()) return -k;
        const unsigned char c = byte(p + k);
        const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (c < min || c > max) return -k;
    }
    return need + 1;
}

// Bytes at the start of `s` that are valid UTF-8.
size_t valid_prefix(std::string_view s) {
    size_t p = 0;
    while (p < s.size()) {
        // eight ASCII bytes at a time
        if (p + 8 <= s.size()) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const int n = replaced_at(s, p);
        if (n < 0) break;
        p += static_cast<size_t>(n);
    }
    return p;
}

}  // namespace

bool is_valid_utf8(std::string_view s) { return valid_prefix(s) == s.size(); }

std::string valid_utf8(std::string_view s) {
    size_t p = valid_prefix(s);
    if (p == s.size()) return std::string(s);
    std::string out(s.substr(0, p));
    out.reserve(s.size() + 16);
    while (p < s.size()) {
        const int n = replaced_at(s, p);
        if (n > 0) {
            out.append(s.substr(p, static_cast<size_t>(n)));
            p += static_cast<size_t>(n);
        } else {
            out.append("\xEF\xBF\xBD");
            p += static_cast<size_t>(-n);
        }
    }
    return out;
}

std::string edited_name(std::string_view name, std::string_view edited) {
    if (is_valid_utf8(name)) return std::string(edited);
    // the shown text's code points, each with the bytes of the name it stands for
    struct Unit {
        std::string_view shown, bytes;
    };
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::vector<Unit> shown;
    for (size_t p = 0; p < name.size();) {
        const int n = replaced_at(name, p);
        const size_t length = static_cast<size_t>(n > 0 ? n : -n);
        shown.push_back({n > 0 ? name.substr(p, length) : kReplacement, name.substr(p, length)});
        p += length;
    }
    const std::vector<std::string_view> typed = code_points(edited);
    const size_t rows = shown.size(), cols = typed.size();
    // the text around the edit is matched as it is; the edited middle through the subsequence
    size_t head = 0, tail = 0;
    while (head < rows && head < cols && shown[head].shown == typed[head]) ++head;
    while (tail < rows - head && tail < cols - head && shown[rows - 1 - tail].shown == typed[cols - 1 - tail]) ++tail;
    const size_t n = rows - head - tail, m = cols - head - tail;
    std::vector<std::string_view> from(cols);  // the name's bytes of each kept code point
    for (size_t i = 0; i < head; ++i) from[i] = shown[i].bytes;
    for (size_t i = 0; i < tail; ++i) from[cols - 1 - i] = shown[rows - 1 - i].bytes;
    // A longest common subsequence of the middles, a kept mark weighing more than all the other
    // code points together: a U+FFFD of the edit is first of all one the shown text had (no
    // keyboard types it), the text around it tells which. A name is short; a long middle is
    // typed text.
    if (n > 0 && m > 0 && n <= 1024 && m <= 4096) {
        const unsigned mark = static_cast<unsigned>(n) + 1;
        auto weight = [&](size_t i) { return shown[head + i].shown == kReplacement ? mark : 1u; };
        std::vector<unsigned> table((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> unsigned& { return table[i * (m + 1) + j]; };
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;) {
                const unsigned skip = std::max(at(i + 1, j), at(i, j + 1));
                at(i, j) = shown[head + i].shown == typed[head + j] ? std::max(skip, at(i + 1, j + 1) + weight(i)) : skip;
            }
        for (size_t i = 0, j = 0; i < n && j < m;) {
            if (shown[head + i].shown == typed[head + j] && at(i, j) == at(i + 1, j + 1) + weight(i)) {
                from[head + j] = shown[head + i].bytes;
                ++i, ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    std::string out;
    out.reserve(edited.size() + 8);
    for (size_t j = 0; j < cols; ++j) out.append(from[j].empty() ? typed[j] : from[j]);
    return out;
}

std::vector<std::string_view> code_points(std::string_view s) {
    std::vector<std::string_view> cps;
    for (size_t i = 0; i < s.size();) {
        size_t n = unit_length(s, i);
        cps.push_back(s.substr(i, n));
        i += n;
    }
    return cps;
}

size_t length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); i += unit_length(s, i)) ++count;
    return count;
}

std::string_view tail(std::string_view s, size_t start) {
    size_t i = 0;
    for (size_t k = 0; k < start && i < s.size(); ++k) i += unit_length(s, i);
    return s.substr(i);
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
}

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view base_name(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string fixed(double value, int decimals) {
    const int places = decimals > 0 ? decimals : 0;
    // the longest text: a sign, the 309 digits of the largest double, a point and the places
    std::string out(std::numeric_limits<double>::max_exponent10 + 3 + static_cast<size_t>(places), '\0');
    const auto result =
        std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, places);
    out.resize(static_cast<size_t>(result.ptr - out.data()));
    return out;
}

namespace {

// Whether a number that from_chars found out of range lies beyond the largest double (rather
// than below the smallest): the place of its first significant digit plus its exponent.
bool beyond_largest(std::string_view s) {
    size_t i = s.empty() || s[0] != '-' ? 0 : 1;
    long long place = 0;
    bool significant = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            for (++i; !significant && i < s.size() && s[i] == '0'; ++i) --place;
            if (i < s.size() && s[i] >= '1' && s[i] <= '9') significant = true;
            break;
        }
        if (s[i] != '0') significant = true;
        if (significant) ++place;
    }
    while (i < s.size() && s[i] != 'e' && s[i] != 'E') ++i;
    long long exponent = 0;
    if (i < s.size()) {
        std::string_view digits = s.substr(i + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000LL);
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

}  // namespace

std::optional<double> parse_number(std::string_view s) {
    // from_chars takes no "+", which strtod does; a second sign stays refused
    if (!s.empty() && s[0] == '+' && (s.size() == 1 || s[1] != '-')) s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (end != s.data() + s.size() || s.empty()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        const double sign = s[0] == '-' ? -1.0 : 1.0;
        return beyond_largest(s) ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace kiv::text
