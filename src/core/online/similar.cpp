#include "core/online/similar.h"

#include <cstdint>

#include "core/json.h"
#include "core/online/translation.h"

namespace kiv::online::similar {
namespace {

// Code point at p of valid UTF-8 and its length.
uint32_t decode_at(std::string_view s, std::size_t p, std::size_t& len) {
    const auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    const uint32_t c = b(p);
    if (c < 0x80 || p + 1 >= s.size()) return len = 1, c;
    if (c < 0xE0) return len = 2, ((c & 0x1F) << 6) | (b(p + 1) & 0x3F);
    if (c < 0xF0 && p + 2 < s.size()) return len = 3, ((c & 0x0F) << 12) | ((b(p + 1) & 0x3F) << 6) | (b(p + 2) & 0x3F);
    if (p + 3 < s.size())
        return len = 4, ((c & 0x07) << 18) | ((b(p + 1) & 0x3F) << 12) | ((b(p + 2) & 0x3F) << 6) | (b(p + 3) & 0x3F);
    return len = 1, c;
}

// White space as Python's str.isspace sees it.
bool python_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view python_strip(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t len;
        if (!python_space(decode_at(s, start, len))) break;
        start += len;
    }
    std::size_t end = start, p = start;
    while (p < s.size()) {
        std::size_t len;
        const bool space = python_space(decode_at(s, p, len));
        p += len;
        if (!space) end = p;
    }
    return s.substr(start, end - start);
}

}  // namespace

std::string api_key(std::string_view config_text) {
    std::string_view key;
    std::size_t p = 0;
    while (p < config_text.size()) {
        std::size_t end = config_text.find_first_of("\r\n", p);
        if (end == std::string_view::npos) end = config_text.size();
        const std::string_view line = config_text.substr(p, end - p);
        p = end;
        if (p < config_text.size()) p += (config_text[p] == '\r' && p + 1 < config_text.size() && config_text[p + 1] == '\n') ? 2 : 1;
        const std::size_t first = line.find('=');
        if (first == std::string_view::npos || line.substr(0, 4) != "tmdb") continue;
        const std::size_t second = line.find('=', first + 1);
        key = line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    }
    return std::string(python_strip(key));
}

std::string version_line(std::string_view file) {
    const std::size_t end = file.find_first_of("\r\n");
    std::string line(file.substr(0, end));
    if (translation::page_text(line) != line) return "";
    if (end != std::string_view::npos) line += '\n';
    return line;
}

std::string_view media_type(std::string_view movie_or_series) {
    return movie_or_series == "tv" || movie_or_series == "series" ? "tv" : "movie";
}

std::string_view title_key(std::string_view media) { return media == "movie" ? "title" : "name"; }

std::string address(std::string_view base, std::string_view media, std::string_view id, std::string_view key) {
    std::string out(base);
    out.append(media).append("/").append(id).append("/similar?api_key=").append(key);
    return out;
}

std::string title_line(std::string_view similar, std::string_view title) {
    std::string out(kBlue);
    out.append(similar).append(" - ").append(title);
    return out;
}

std::string count_line(std::string_view count, std::size_t rows) {
    std::string out(kBlue);
    out.append(count).append(": ").append(kWhite).append(std::to_string(rows));
    return out;
}

}  // namespace kiv::online::similar
