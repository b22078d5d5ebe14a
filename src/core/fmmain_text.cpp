/*
 * Text helpers with a small pair of file functions: shortening a path to a label's width, reading
 * tool output, and rewriting chosen sections of an INI text. replace_sections works on strings
 * alone, so a caller can read the old text with read_file_or_empty, pass it through, and store the
 * result with replace_file. The file functions report errors as std::system_error built from
 * errno, which is why errno is put back after each cleanup.
 */
#include "core/fmmain_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kiv::fmmain {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t sequence_length(std::string_view s, size_t i) {
    // Gives -1 past the end, which lies in no byte range below, so a sequence cut off by the end
    // counts as invalid.
    auto at = [&](size_t k) -> int { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : -1; };
    int c = at(0);
    if (c < 0x80) return 1;
    auto in = [&](size_t k, int lo, int hi) { int b = at(k); return b >= lo && b <= hi; };
    // The second byte's range depends on the first: E0 and F0 shut out overlong forms, ED the
    // surrogates, F4 what lies above U+10FFFF. C0 and C1 could only start overlong forms and fall
    // through to 0.
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Gives at least one part and keeps empty ones: "/a/b" gives "", "a", "b". truncate_path counts on
// that empty first part.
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

// A count of zero or less gives "", which truncate_path relies on for its first rounds.
std::string repeat(std::string_view piece, long times) {
    std::string r;
    for (long i = 0; i < times; ++i) r += piece;
    return r;
}

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

std::vector<std::string_view> code_points(std::string_view s) {
    std::vector<std::string_view> cps;
    size_t i = 0;
    while (i < s.size()) {
        size_t n = sequence_length(s, i);
        // An invalid byte stands as a piece of its own, so the loop moves on and the pieces
        // together are the whole input again. They are views into `s`, which must outlive them.
        if (n == 0) n = 1;
        cps.push_back(s.substr(i, n));
        i += n;
    }
    return cps;
}

// Tries the whole path, then folders replaced from the left by "...", then the end of the last
// name alone. When nothing fits, or a callback throws, the path comes back without its trailing
// slashes.
std::string truncate_path(std::string path, const std::function<int()>& label_width,
                          const std::function<int(const std::string&)>& measure) {
    if (path != "/") {
        while (!path.empty() && path.back() == '/') path.pop_back();
    }
    try {
        const int w = label_width();
        if (measure(path) <= w) return path;

        const std::vector<std::string> parts = split(path, '/');
        const long n = static_cast<long>(parts.size());
        for (long i = 0; i < n; ++i) {
            // For "/home/user/docs" the parts are "", "home", "user", "docs". Round 2 tries
            // "/.../user/docs" and round 3 "/.../.../docs"; the rounds before them shorten
            // nothing.
            std::string candidate = "/" + repeat(".../", i - 1);
            for (long k = i; k < n; ++k) {
                if (k > i) candidate += "/";
                candidate += parts[static_cast<size_t>(k)];
            }
            if (measure(candidate) <= w) return candidate;
        }

        const std::string prefix = repeat(".../", n - 2) + "...";
        const int prefix_width = measure(prefix);
        const std::string& last = parts.back();
        const auto cps = code_points(last);
        size_t offset = 0;
        for (size_t j = 0; j < cps.size(); ++j) {
            // One more code point is dropped from the front each round. `offset` counts bytes but
            // moves by whole code points, so no character is cut in two.
            std::string tail = last.substr(offset);
            if (measure(tail) < w - prefix_width) return prefix + tail;
            offset += cps[j].size();
        }
    } catch (...) {
        // The label could not be measured: show the path as it stands.
    }
    return path;
}

// Takes what stands between the first two separators: "x - 1.2 - text" gives "1.2". Without a
// second one the rest of the text counts, line feeds at its ends trimmed.
std::string plugin_version(std::string_view out) {
    const std::string_view sep = " - ";
    size_t a = out.find(sep);
    if (out.empty() || a == std::string_view::npos) return "n/a";
    std::string_view rest = out.substr(a + sep.size());
    size_t b = rest.find(sep);
    std::string_view v = trim(b == std::string_view::npos ? rest : rest.substr(0, b));
    return v.empty() ? "n/a" : std::string(v);
}

bool lists_package(std::string_view listing, std::string_view package) {
    size_t start = 0;
    while (start <= listing.size()) {
        size_t e = listing.find('\n', start);
        std::string_view line = listing.substr(start, e == std::string_view::npos ? std::string_view::npos : e - start);
        // The name may stand anywhere in a line, also inside a longer name.
        if (line.find(package) != std::string_view::npos) return true;
        if (e == std::string_view::npos) break;
        start = e + 1;
    }
    return false;
}

std::string format_section(const IniSection& s) {
    std::string r = "[" + s.name + "]\n";
    for (const auto& [k, v] : s.entries) r += k + " = " + v + "\n";
    // The blank line closes the section, so that the next header stands apart.
    r += "\n";
    return r;
}

// Each section named in `sections` is written anew in the place of its old one, and those not
// found go to the end. The old section is dropped up to the next header, with its comments and
// unknown keys; the other sections are copied byte for byte.
std::string replace_sections(std::string_view original, const std::vector<IniSection>& sections) {
    // A last fragment of blanks without a line feed stays at the very end; a new file gets one.
    std::string tail = original.empty() ? " " : "";
    size_t last_nl = original.rfind('\n');
    std::string_view last = last_nl == std::string_view::npos ? original : original.substr(last_nl + 1);
    if (!last.empty() && trim(last).empty()) {
        tail = std::string(last);
        original.remove_suffix(last.size());
    }

    std::vector<std::string_view> lines;
    for (size_t start = 0; start < original.size();) {
        size_t e = original.find('\n', start);
        size_t end = e == std::string_view::npos ? original.size() : e + 1;
        // The line feed stays with its line, so copied lines need nothing added.
        lines.push_back(original.substr(start, end - start));
        start = end;
    }
    auto header_name = [](std::string_view line) -> std::string_view {
        std::string_view t = trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
        return {};
    };
    auto target = [&](std::string_view name) -> const IniSection* {
        // The pointer leads into `sections`; `written` compares these addresses and not the names.
        for (const auto& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    };

    std::string out;
    std::vector<const IniSection*> written;
    const IniSection* skipping = nullptr;
    bool in_target = false;
    for (std::string_view line : lines) {
        std::string_view t = trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            // Every header decides anew: one that is not a target ends the skipping and is copied
            // itself.
            skipping = target(header_name(line));
            in_target = skipping != nullptr;
            if (in_target) {
                bool done = false;
                for (auto* w : written) done = done || w == skipping;
                // A second section of the same name in the old text is dropped without writing the
                // new one twice.
                if (!done) {
                    if (!out.empty() && out.back() != '\n') out += '\n';
                    out += format_section(*skipping);
                    written.push_back(skipping);
                }
                continue;
            }
        }
        if (!in_target) out += line;
    }
    for (const auto& s : sections) {
        bool done = false;
        for (auto* w : written) done = done || w == &s;
        if (done) continue;
        if (!out.empty()) {
            if (out.back() != '\n') out += '\n';
            // Together with the line above, this leaves a blank line before an added section:
            // "a=1" gets two line feeds, "a=1\n" one, and text that already ends in a blank line
            // none.
            if (out.size() < 2 || out[out.size() - 2] != '\n') out += '\n';
        }
        out += format_section(s);
    }
    return out + tail;
}

std::vector<IniSection> image_server_sections(std::string_view server, std::string_view image_version) {
    const std::string srv(server);
    const std::string images = "https://" + srv + ":443/OU/images/" + std::string(image_version) + "/";
    const std::string plugins = "https://" + srv + ":443/OU/images/Plugins/";
    // The entries are a list in the order format_section prints them. `url` goes in twice, as
    // "host" and as "url".
    auto remote = [](std::string name, const std::string& url, std::string path) {
        return IniSection{std::move(name),
                          {{"type", "http"},
                           {"host", url},
                           {"port", "443"},
                           {"rw", "no"},
                           {"path", std::move(path)},
                           {"user", ""},
                           {"pass", ""},
                           {"url", url},
                           {"vendor", "other"},
                           {"protocol", "Web server directory (HTTPS)"}}};
    };
    return {remote("Tarne2 Images", images, "/OU/images/6.5/"),
            remote("Tarne2 Plugins", plugins, "/OU/images/Plugins/")};
}

std::string read_file_or_empty(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        fail(path);
    }
    std::string data;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // `fail` reads errno, which close may have changed, so it is kept and put back.
            int e = errno;
            ::close(fd);
            errno = e;
            fail(path);
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

void replace_file(const std::string& path, std::string_view content) {
    size_t slash = path.rfind('/');
    // The temporary goes beside the target, as rename works only within one file system.
    std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp = dir + "." + base + ".XXXXXX";

    struct stat st {};
    // Decides the mode: an existing file passes its permission bits on, a new one keeps mkstemp's.
    bool had_original = ::stat(path.c_str(), &st) == 0;

    int fd = ::mkstemp(tmp.data());  // 0600
    if (fd < 0) fail(tmp);
    auto abandon = [&](const std::string& what) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        fail(what);
    };
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Does not return, so a negative `n` is never added to `done`.
            abandon(tmp);
        }
        done += static_cast<size_t>(n);
    }
    if (had_original && ::fchmod(fd, st.st_mode & 07777) != 0) abandon(tmp);
    // The content has to be on the disk before the rename makes it the file others read.
    if (::fsync(fd) != 0) abandon(tmp);
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        fail(tmp);
    }
    // Readers find the old file up to this step and the complete new one after it. On failure the
    // old one is still in place and the temporary is removed.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        fail(path);
    }
}

}  // namespace kiv::fmmain
