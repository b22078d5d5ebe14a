/*
 * Chooses an interpreter by a path's ending and builds shell text in which the path is quoted as
 * one word.
 */
#include "core/filemanager/scripts.h"

#include "core/shell.h"
#include "core/text.h"

namespace kiv::filemanager {
namespace {

// Only `text` is lowered, so `suffix` must be given in lower case or it never matches.
bool ends_with_any_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    return kiv::text::ascii_lower(text) == suffix;
}

}  // namespace

std::optional<std::string_view> script_interpreter(std::string_view path) {
    if (ends_with_any_case(path, ".py")) return "python";
    if (ends_with_any_case(path, ".sh")) return "sh";
    return std::nullopt;
}

std::string script_line(std::string_view interpreter, std::string_view path) {
    // The interpreter goes in unquoted, so it must already be a plain shell word.
    return std::string(interpreter) + " " + kiv::shell::quote(path);
}

std::string package_entry(std::string_view path) { return kiv::shell::quote(path); }

}  // namespace kiv::filemanager
