/*
 * Builds the shell lines that analyse a media file or stream and export the result, and tidies the
 * report that comes back. An export first splits the item into an ExportTarget, whose folder and
 * file then become one quoted word of the option text.
 */
#include "core/filemanager/mediainfo.h"

#include <cctype>

#include "core/shell.h"
#include "core/text.h"

namespace kiv::filemanager {

std::string double_quoted(std::string_view word) {
    std::string q = "\"";
    for (char c : word) {
        // Inside double quotes the shell still expands these, so a name such as a$b is written
        // a\$b; blanks and single quotes need nothing.
        if (c == '"' || c == '$' || c == '`' || c == '\\') q += '\\';
        q += c;
    }
    q += '"';
    return q;
}

std::string program_word(std::string_view path) {
    for (char c : path) {
        // The cast matters: isalnum is undefined for the negative values that bytes above 127 take
        // where char is signed.
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
                           c == '-' || c == '+';
        if (!plain) return kiv::shell::quote(path);
    }
    return std::string(path);
}

std::string analysis_line(std::string_view program, std::string_view item, std::string_view option) {
    return program_word(program) + " " + double_quoted(item) + std::string(option);
}

std::string tidy_report(std::string_view report) {
    constexpr std::string_view kGap = "\t\t  :";
    std::string out;
    out.reserve(report.size());
    size_t from = 0;
    while (true) {
        const size_t hit = report.find(kGap, from);
        if (hit == std::string_view::npos) break;
        out.append(report.substr(from, hit - from));
        out += "::";
        // The search resumes behind the gap in the report itself, so inserted colons are never
        // searched again.
        from = hit + kGap.size();
    }
    out.append(report.substr(from));
    return out;
}

ExportTarget export_target(std::string_view item, std::string_view temporary_folder) {
    ExportTarget t;
    const size_t slash = item.rfind('/');
    std::string_view head = slash == std::string_view::npos ? std::string_view() : item.substr(0, slash + 1);
    t.file = std::string(slash == std::string_view::npos ? item : item.substr(slash + 1));
    // os.path.split: the folder loses its trailing slashes unless it is nothing but slashes
    if (head.find_first_not_of('/') != std::string_view::npos)
        while (!head.empty() && head.back() == '/') head.remove_suffix(1);
    t.folder = std::string(head);
    // The folder part is tested, not the item, so a bare file name beginning with "http" is no
    // stream.
    t.stream = kiv::text::starts_with(t.folder, "http") || kiv::text::starts_with(t.folder, "rtsp") ||
               kiv::text::starts_with(t.folder, "ftp");
    if (t.stream) t.folder = std::string(temporary_folder);
    return t;
}

std::string export_option(std::string_view option, const ExportTarget& target, std::string_view ending) {
    // Only the path is quoted; the option stays bare so that the shell splits it into its separate
    // words.
    return std::string(option) + double_quoted(target.folder + "/" + target.file + std::string(ending));
}

}  // namespace kiv::filemanager
