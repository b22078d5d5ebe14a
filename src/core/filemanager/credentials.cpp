#include "core/filemanager/credentials.h"

#include <cctype>
#include <utility>
#include <vector>

namespace kiv::filemanager {

namespace {

bool ends_address(char c) {
    return c == '"' || c == '\'' || c == '`' || c == '#' || std::isspace(static_cast<unsigned char>(c));
}
bool scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string mask_credentials(std::string_view text) {
    std::string out;
    // what was masked in an address, to mask it again where the line repeats it (the export
    // file of a stream is named after the address's last part)
    std::vector<std::pair<std::string, std::string>> secrets;
    size_t from = 0;
    while (true) {
        const size_t sep = text.find("://", from);
        if (sep == std::string_view::npos) break;
        size_t scheme = sep;
        while (scheme > from && scheme_char(text[scheme - 1])) --scheme;
        size_t end = sep + 3;
        while (end < text.size() && !ends_address(text[end])) ++end;
        out.append(text.substr(from, sep + 3 - from));
        if (scheme == sep) {  // no scheme before "://": not an address
            from = sep + 3;
            continue;
        }
        std::string_view rest = text.substr(sep + 3, end - sep - 3);
        // user information ends at the last "@" before the path
        const size_t path_start = rest.find_first_of("/?");
        const std::string_view authority = rest.substr(0, path_start);
        const size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            out += "***@";
            secrets.emplace_back(std::string(rest.substr(0, at + 1)), "***@");
            rest.remove_prefix(at + 1);
        }
        const size_t query = rest.find('?');
        out.append(rest.substr(0, query == std::string_view::npos ? rest.size() : query));
        if (query != std::string_view::npos) {
            // every value of the query: names stay readable, tokens do not
            std::string_view q = rest.substr(query);
            const size_t masked_from = out.size();
            bool in_value = false;
            for (char c : q) {
                if (c == '=') {
                    out += "=***";
                    in_value = true;
                } else if (c == '&' || c == '?' || c == ';') {
                    out += c;
                    in_value = false;
                } else if (!in_value) {
                    out += c;
                }
            }
            if (q.find('=') != std::string_view::npos) secrets.emplace_back(std::string(q), out.substr(masked_from));
        }
        from = end;
    }
    out.append(text.substr(from));
    for (const auto& [raw, masked] : secrets) {
        for (size_t at = out.find(raw); at != std::string::npos; at = out.find(raw, at + masked.size()))
            out.replace(at, raw.size(), masked);
    }
    return out;
}

}  // namespace kiv::filemanager
