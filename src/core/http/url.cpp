/*
 * Takes addresses apart so that they can be shown without their secrets, and percent-encodes bytes
 * for use in one. split() cuts the text into views and join() puts back scheme, host and path
 * only, which is how user info, query and fragment disappear. redact() is that pair, mask_query()
 * adds the query's names again, and scrub() applies redact() to each address it finds in running
 * text.
 */
#include "core/http/url.h"

namespace kiv::http {
namespace {

struct Parts {
    std::string_view scheme;     // without "://"; empty when the text has none
    std::string_view host_port;  // authority without user:password@
    std::string_view path;
    std::string_view query;      // without "?"
    bool has_query = false;
};

Parts split(std::string_view url) {
    Parts p;
    std::string_view rest = url;
    const size_t sep = url.find("://");
    if (sep != std::string_view::npos) {
        p.scheme = url.substr(0, sep);
        rest = url.substr(sep + 3);
        const size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        // The last "@" counts, so a password that holds an "@" itself is removed whole.
        const size_t at = authority.rfind('@');
        p.host_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    // The fragment goes first, so a "?" inside it is not taken for the start of a query.
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const size_t question = rest.find('?');
    p.path = rest.substr(0, question);
    if (question != std::string_view::npos) {
        p.has_query = true;
        p.query = rest.substr(question + 1);
    }
    return p;
}

std::string join(const Parts& p) {
    std::string out;
    if (!p.scheme.empty()) {
        out.append(p.scheme).append("://").append(p.host_port);
    }
    out.append(p.path);
    return out;
}

bool scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

bool ends_address(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>' ||
           c == '`';
}

}  // namespace

std::string redact(std::string_view url) { return join(split(url)); }

// Separators and empty pieces keep their places: "a=1&b&&c=" becomes "a=***&***&&c=***". A piece
// without "=" is masked whole, since it may be a value.
std::string mask_query(std::string_view url) {
    const Parts p = split(url);
    std::string out = join(p);
    if (!p.has_query) return out;
    out += '?';
    size_t start = 0;
    for (;;) {
        const size_t amp = p.query.find('&', start);
        std::string_view piece = p.query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            if (eq == std::string_view::npos)
                out += "***";
            else
                out.append(piece.substr(0, eq)).append("=***");
        }
        if (amp == std::string_view::npos) break;
        out += '&';
        start = amp + 1;
    }
    return out;
}

std::string scrub(std::string_view text) {
    std::string out;
    size_t done = 0;
    size_t from = 0;
    for (;;) {
        const size_t sep = text.find("://", from);
        if (sep == std::string_view::npos) break;
        // The scheme is found by walking back from "://", but not past `done`, so text already
        // written is not taken twice.
        size_t start = sep;
        while (start > done && scheme_char(text[start - 1])) --start;
        size_t end = sep + 3;
        while (end < text.size() && !ends_address(text[end])) ++end;
        out.append(text.substr(done, start - done));
        out.append(redact(text.substr(start, end - start)));
        done = from = end;
    }
    out.append(text.substr(done));
    return out;
}

// Works on bytes: with "/" in `safe`, "a b/é" in UTF-8 becomes "a%20b/%C3%A9". Bytes from 0x80 up
// are encoded even when `safe` holds them.
std::string percent_encode(std::string_view bytes, std::string_view safe) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '.' || c == '-' || c == '~' || (c < 0x80 && safe.find(static_cast<char>(c)) != std::string_view::npos);
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace kiv::http
