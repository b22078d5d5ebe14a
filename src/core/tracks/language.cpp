/*
 * Turns language codes into display text through the caller's lookup, falling back to the code
 * itself where the lookup has no name.
 */
#include "core/tracks/language.h"

namespace kiv::tracks {

std::string audio_language(std::string_view codes, const LanguageLookup& lookup) {
    std::string out;
    size_t start = 0;
    // Runs at least once, so an empty text is still looked up as one empty part; "a/" gives two
    // parts, the second empty.
    for (bool first = true;; first = false) {
        const size_t slash = codes.find('/', start);
        const std::string part(codes.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (!first) out += " / ";
        const auto name = lookup(part);
        out += name ? *name : part;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string subtitle_language(const std::string& code, const LanguageLookup& lookup) {
    if (code == "und") return "";
    const auto name = lookup(code);
    return name ? *name : code;
}

}  // namespace kiv::tracks
