// The media information screen's command lines: the analysis of a file or stream address and the
// export options.
#pragma once

#include <string>
#include <string_view>

namespace kiv::filemanager {

// `word` between double quotes, with the four characters that still act there ("\"", "$", "`",
// "\\") escaped by a backslash; the shell hands the word on unchanged.
std::string double_quoted(std::string_view word);

// A fixed program path as a word of a shell line: as it is when it holds only plain characters
// (so the box's line stays as written), quoted otherwise.
std::string program_word(std::string_view path);

// "<program> \"<item>\"<option>": the analysis of a file or stream address.
std::string analysis_line(std::string_view program, std::string_view item, std::string_view option);

// The replacement the report gets before it is shown: tab, tab, blank, blank, colon -> "::".
std::string tidy_report(std::string_view report);

// Where an export goes: the item split at its last "/" (the folder keeps no trailing "/" unless
// it is the root), with the folder of a stream address (its folder part starts with "http",
// "rtsp" or "ftp") replaced by `temporary_folder`.
struct ExportTarget {
    std::string folder;
    std::string file;
    bool stream;
};
ExportTarget export_target(std::string_view item, std::string_view temporary_folder);

// The option text of an export: `option` (" --Output=HTML --Logfile=" ...) and the export file
// "<folder>/<file><ending>" between double quotes.
std::string export_option(std::string_view option, const ExportTarget& target, std::string_view ending);

}  // namespace kiv::filemanager
