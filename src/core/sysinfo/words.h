// White space as Python's str.split() and str.strip() see it in the texts the pages read.
#pragma once

#include <string_view>
#include <vector>

namespace kiv::sysinfo {

// Blank, tab, line and page breaks, and the separators 0x1c-0x1f.
bool is_space(char c);
// The words of a text, split at runs of white space; none for a blank text.
std::vector<std::string_view> words(std::string_view s);
// Without white space at either end.
std::string_view strip(std::string_view s);

}  // namespace kiv::sysinfo
