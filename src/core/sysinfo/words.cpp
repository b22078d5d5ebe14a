/*
 * Splits and trims text by one shared test for white space. The results are views into the
 * caller's text, which must outlive them.
 */
#include "core/sysinfo/words.h"

namespace kiv::sysinfo {

bool is_space(char c) {
    // Bytes of multi-byte UTF-8 characters never match, whether char is signed or not.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || (c >= 0x1c && c <= 0x1f);
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        const size_t start = i;
        while (i < s.size() && !is_space(s[i])) ++i;
        // Trailing white space leaves an empty run, which is not a word.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

std::string_view strip(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace kiv::sysinfo
