/*
 * Splits paths into the parts that opening a file depends on and picks the file's kind by asking
 * the caller about one extension collection after another.
 */
#include "core/filemanager/opening.h"

#include "core/text.h"

namespace kiv::filemanager {

std::string extension_of(std::string_view path) {
    // Searching the base name alone keeps a dot in a folder's name from starting an extension;
    // "a.tar.gz" gives "gz".
    const std::string_view name = text::base_name(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // Only a dot with something other than dots before it starts an extension.
    if (name.find_first_not_of('.') >= dot) return {};
    return std::string(name.substr(dot + 1));
}

std::string folder_part(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    std::string_view head = path.substr(0, slash + 1);
    const size_t last = head.find_last_not_of('/');
    if (last == std::string_view::npos) return std::string(head);  // only "/": the root
    return std::string(head.substr(0, last + 1));
}

FileKind classify(const std::function<bool(const char* collection)>& holds) {
    // The table's order settles an extension held by several collections, so moving a row can
    // change a file's kind.
    for (const KindTest& test : kKindTests)
        if (holds(test.collection)) return test.kind;
    return FileKind::Other;
}

// The comparison is exact, so the extension must come in lower case.
bool is_transport_stream(std::string_view extension) {
    for (std::string_view ts : {"ts", "stream", "tsv", "m2ts", "mts"})
        if (extension == ts) return true;
    return false;
}

}  // namespace kiv::filemanager
