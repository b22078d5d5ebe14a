/*
 * Prepares text for a translation request and picks the answer out of the returned page. The
 * functions share no state and work on bytes, treating UTF-8 only as far as needed to count and
 * cut at whole characters.
 */
#include "core/online/translation.h"

#include <string.h>

#include <cstring>

#include "core/http/url.h"

namespace kiv::online::translation {

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so "aé" (three bytes) counts as
    // 2.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::size_t split_point(std::string_view text) {
    // Rounds up: 5 characters put 3 in the first half. A single character leaves the second half
    // empty.
    const std::size_t first_half = (characters(text) + 1) / 2;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Reached only on a lead byte, so the cut never falls inside a character.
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

std::optional<std::string_view> first_translation(std::string_view page) {
    static constexpr std::string_view opening = "class=\"";
    const char* const end = page.data() + page.size();
    for (const char* at = page.data();;) {
        // glibc's memmem scans far faster than a character-by-character find.
        const void* hit = ::memmem(at, static_cast<size_t>(end - at), opening.data(), opening.size());
        if (!hit) return std::nullopt;
        // The next search starts one byte past this hit, so a rejected class attribute is not
        // found again.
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
        // A view into page, valid only while its buffer lives; it is empty when "<" follows at
        // once.
        return rest.substr(0, close);
    }
}

}  // namespace kiv::online::translation
