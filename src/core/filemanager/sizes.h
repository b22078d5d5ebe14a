// Sizes as people read them: a byte count scaled to the largest unit prefix it reaches, with a
// "," between groups of three digits ("1,023 B", "1.0 KiB", "1,024.0 KiB", "25.0 MiB"). The count
// may be larger than any machine word (a Python int), so it comes as its decimal digits and the
// prefix is chosen by exact integer comparison, never by a rounded logarithm.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::filemanager {

// "", "Ki", "Mi", "Gi", "Ti", "Pi", "Ei", "Zi", "Yi".
std::vector<std::string> binary_prefixes();

struct SizeFormat {
    unsigned power = 0;                            // the count is in units of base^power
    unsigned long base = 1024;                     // at least 2
    std::string unit = "B";
    std::vector<std::string> prefixes = binary_prefixes();  // at least one
};

// The text of `digits` (decimal, no sign) × base^power, negative when `negative`: the prefix k is
// the largest with base^k <= the count, at most the last prefix (0 for a count below 1); the value
// count / base^k, rounded once to the nearest double, is printed with no decimals for k = 0 and
// one decimal otherwise, then " ", the prefix and the unit. Throws std::invalid_argument for a
// base below 2 or digits that are no number, std::out_of_range for an empty prefix list and
// std::overflow_error for a value too large for a double.
std::string human_size(std::string_view digits, bool negative, const SizeFormat& format);

// The same for a count that fits a machine word.
std::string human_size(unsigned long long count, const SizeFormat& format = {});

}  // namespace kiv::filemanager
