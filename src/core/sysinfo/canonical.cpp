/*
 * Resolves a path one component at a time, following symbolic links as they are met until the end
 * or a loop, then makes the result absolute and normalises it as text. The order matters:
 * normalised first, "link/.." would be cut to the folder that holds the link, not the parent of
 * the link's target. One table of links, shared by the recursive calls, keeps finished results and
 * reveals loops.
 */
#include "core/sysinfo/canonical.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <vector>

#include "core/files.h"

namespace kiv::sysinfo {
namespace {

std::string join(const std::string& a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (a.back() == '/') return a + std::string(b);
    return a + "/" + std::string(b);
}

// ("/a/b", "c") of "/a/b/c"; the folder keeps a lone "/".
std::pair<std::string, std::string> split_last(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {"", p};
    // The slash is kept at first so that the root survives the trimming: "/c" gives ("/", "c") and
    // "/a//c" gives ("/a", "c").
    std::string head = p.substr(0, slash + 1);
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    return {head, p.substr(slash + 1)};
}

std::string read_link(const std::string& p) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(p.c_str(), buffer.data(), buffer.size());
        if (n < 0) kiv::files::fail(p);
        // readlink cuts a long target without an error and adds no NUL, so a full buffer may hold
        // only a part: it is read again with twice the room until some is left over.
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

using Seen = std::map<std::string, std::optional<std::string>>;

// Returns the path so far and whether it resolved without a loop.
std::pair<std::string, bool> join_real(std::string path, std::string_view rest, Seen& seen) {
    if (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
        path = "/";
    }
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (!path.empty()) {
                auto [head, tail] = split_last(path);
                // A path that ends in ".." has no name to take off, so one more is added: ".."
                // becomes "../..". At the root the head is "/" again, so ".." stays there.
                path = tail == ".." ? join(join(head, ".."), "..") : head;
            } else {
                path = "..";
            }
            continue;
        }
        const std::string next = join(path, name);
        struct stat st {};
        // A failed lstat counts as no link, which is how a missing component is kept as written.
        const bool is_link = ::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (!is_link) {
            path = next;
            continue;
        }
        auto known = seen.find(next);
        if (known != seen.end()) {
            if (known->second) {
                path = *known->second;
                continue;
            }
            return {join(next, rest), false};  // a loop: stop here
        }
        // No value marks a link still being resolved, so meeting it again further down is a loop.
        // With /x/a pointing to itself, "/x/a/b" comes back as "/x/a/b".
        seen[next] = std::nullopt;
        // A relative target counts from path, the folder that holds the link, not from next; an
        // absolute one starts again at "/".
        auto [resolved, ok] = join_real(path, read_link(next), seen);
        if (!ok) return {join(resolved, rest), false};
        path = resolved;
        seen[next] = path;
    }
    return {path, true};
}

// os.path.abspath: made absolute and normalised without looking at the file system.
std::string absolute(const std::string& p) {
    std::string full = p;
    if (full.empty() || full.front() != '/') {
        std::vector<char> cwd(4096);
        if (::getcwd(cwd.data(), cwd.size())) full = join(cwd.data(), p);
    }
    // These are views into full, which must stay unchanged until out is built.
    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // At the root there is nothing to take off, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(name);
    }
    std::string out;
    for (auto part : parts) out += "/" + std::string(part);
    return out.empty() ? "/" : out;
}

}  // namespace

std::string canonical_path(std::string_view path) {
    Seen seen;
    // The loop flag is dropped here: a path with a loop is returned with its remaining components
    // unresolved.
    return absolute(join_real("", path, seen).first);
}

// A path that ends in "/" gives an empty text.
std::string_view last_component(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace kiv::sysinfo
