#include "core/filemanager/text_editor.h"

#include <sys/stat.h>

#include <cstring>

#include "core/files.h"

namespace kiv::filemanager {

bool detector_says_ascii(std::string_view data) {
    if (data.empty()) return false;
    // one pass over the bytes, branch-free so the compiler can widen it
    unsigned char high = 0;
    bool special = false;
    for (unsigned char c : data) {
        high |= c;
        special |= (c == 0) | (c == 0x1b);
    }
    if ((high & 0x80) != 0 || special) return false;
    return data.find("~{") == std::string_view::npos;
}

std::vector<LineSpan> split_lines(std::string_view text) {
    std::vector<LineSpan> lines;
    const char* base = text.data();
    const char* end = base + text.size();
    auto find = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    // memchr is much faster than a byte loop; each search runs again only once passed, so a
    // file of lone "\r" ends costs no more than one of "\n" ends
    const char* nl = find(base, '\n');
    const char* cr = find(base, '\r');
    const char* p = base;
    while (p < end) {
        if (nl < p) nl = find(p, '\n');
        if (cr < p) cr = find(p, '\r');
        const char* stop = cr < nl ? cr : nl;
        lines.push_back({static_cast<size_t>(p - base), static_cast<size_t>(stop - p), stop != end});
        if (stop == end) break;
        p = stop + 1;
        if (*stop == '\r' && p < end && *p == '\n') ++p;
    }
    return lines;
}

std::string row_of(std::string_view text, const LineSpan& line) {
    std::string row(text.substr(line.start, line.length));
    if (line.ended) row += '\n';
    return row;
}

std::string edit_text(std::string_view row) {
    std::string out(row);
    if (!row.empty() && row.back() == '\n') std::erase(out, '\n');
    return out;
}

size_t insert_position(long index, size_t count) {
    if (index < 0) return 0;
    return static_cast<size_t>(index) > count ? count : static_cast<size_t>(index);
}

bool names_a_row(long index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

void write_backup(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) kiv::files::fail(path);
    const std::string copy = path + ".bak";
    kiv::files::replace_file(copy, kiv::files::read_file(path), st.st_mode & 07777);
    // an older backup keeps its own mode through the replace: the copy takes the file's
    const std::string written = kiv::files::resolve_links(copy);
    if (::chmod(written.c_str(), st.st_mode & 07777) != 0) kiv::files::fail(written);
}

}  // namespace kiv::filemanager
