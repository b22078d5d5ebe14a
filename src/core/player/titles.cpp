#include "core/player/titles.h"

#include <cstdio>

#include "core/text.h"

namespace kiv::player {

namespace {
std::string two_digits(long long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", n);
    return buf;
}
}  // namespace

std::optional<std::string> display_title(const ReleaseParse& p) {
    const auto missing = [](const ParseField& f) { return f.kind == ParseField::Missing; };
    const auto usable = [](const ParseField& f) { return f.kind == ParseField::Value; };
    if (!missing(p.season) && !missing(p.episode) && !missing(p.title)) {
        if (!usable(p.season) || !usable(p.episode) || !usable(p.title)) return std::nullopt;
        return p.title.text + " (S" + two_digits(p.season.number) + "E" + two_digits(p.episode.number) + ")";
    }
    if (!missing(p.year) && !missing(p.title)) {
        if (!usable(p.year) || !usable(p.title)) return std::nullopt;
        return p.title.text + " (" + p.year.text + ")";
    }
    if (usable(p.title)) return p.title.text;
    return std::nullopt;
}

bool is_remote_source(std::string_view source) {
    for (std::string_view prefix : {"http", "ftp://", "sftp://", "rtmp://", "rtsp://"})
        if (text::starts_with(source, prefix)) return true;
    return false;
}

std::string short_title(std::string_view title) {
    return std::string(text::trim(title.substr(0, title.find('('))));
}

std::string status_line(std::string_view content) {
    const std::string_view line = text::trim(content);
    return line.empty() ? " " : std::string(line);
}

std::string loggable_source(std::string_view source) {
    const size_t scheme = source.find("://");
    if (scheme == std::string_view::npos) return std::string(source);
    const size_t host_from = scheme + 3;
    const size_t host_end = source.find_first_of("/?#", host_from);
    const std::string_view authority = source.substr(host_from, host_end == std::string_view::npos
                                                                    ? std::string_view::npos
                                                                    : host_end - host_from);
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(source);
    return std::string(source.substr(0, host_from)) + "***" + std::string(source.substr(host_from + at));
}

}  // namespace kiv::player
