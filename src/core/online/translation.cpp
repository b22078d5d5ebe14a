#include "core/online/translation.h"

#include <string.h>

#include <cstdint>
#include <cstring>

#include "core/http/url.h"

namespace kiv::online::translation {

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::size_t split_point(std::string_view text) {
    const std::size_t first_half = (characters(text) + 1) / 2;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == first_half) return i;
        ++seen;
    }
    return text.size();
}

std::string address(std::string_view root, std::string_view destination, std::string_view source,
                    std::string_view text) {
    if (!root.empty() && root.back() == '/') root.remove_suffix(1);
    std::string out(root);
    out.append("/m?tl=").append(destination).append("&sl=").append(source).append("&q=");
    out.append(http::percent_encode(text, "/"));
    return out;
}

namespace {

// Length of the valid UTF-8 sequence at `p`, or the length of its longest valid beginning as a
// negative number (at least 1 byte is then replaced).
int sequence_at(std::string_view s, std::size_t p) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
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

}  // namespace

std::string page_text(std::string_view body) {
    std::size_t p = 0;
    while (p < body.size()) {
        // Eight ASCII bytes at a time.
        if (p + 8 <= body.size()) {
            std::uint64_t word;
            std::memcpy(&word, body.data() + p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const int n = sequence_at(body, p);
        if (n < 0) break;
        p += static_cast<std::size_t>(n);
    }
    if (p == body.size()) return std::string(body);
    std::string out(body.substr(0, p));
    out.reserve(body.size() + 16);
    while (p < body.size()) {
        const int n = sequence_at(body, p);
        if (n > 0) {
            out.append(body.substr(p, static_cast<std::size_t>(n)));
            p += static_cast<std::size_t>(n);
        } else {
            out.append("\xEF\xBF\xBD");
            p += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

std::optional<std::string_view> first_translation(std::string_view page) {
    static constexpr std::string_view opening = "class=\"";
    const char* const end = page.data() + page.size();
    for (const char* at = page.data();;) {
        // glibc's memmem scans far faster than a character-by-character find.
        const void* hit = ::memmem(at, static_cast<size_t>(end - at), opening.data(), opening.size());
        if (!hit) return std::nullopt;
        at = static_cast<const char*>(hit) + 1;
        std::string_view rest(static_cast<const char*>(hit) + opening.size(),
                              static_cast<size_t>(end - static_cast<const char*>(hit)) - opening.size());
        std::size_t skip = 0;
        if (rest.substr(0, 4) == "t0\">")
            skip = 4;
        else if (rest.substr(0, 18) == "result-container\">")
            skip = 18;
        else
            continue;
        rest = rest.substr(skip);
        const std::size_t close = rest.find('<');
        // No "<" after this element: none after any later one either.
        if (close == std::string_view::npos) return std::nullopt;
        return rest.substr(0, close);
    }
}

}  // namespace kiv::online::translation
