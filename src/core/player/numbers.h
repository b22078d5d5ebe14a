// Numbers written and rounded the way the player's texts show them: the player's Python
// heritage shows through in "(4.0)", "0.2s" and "12.35 Mbps".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::player {

// Python's repr() of a float: the shortest text that reads back as the same number, with ".0"
// after a whole number ("4.0", "0.2", "1.234", "1e+16", "-0.5", "inf", "nan").
std::string float_text(double x);

// Python's round(x, digits) of a float (correctly rounded, ties as the binary value falls).
double round_to(double x, int digits);

// Python's int() of a text: optional blanks, an optional sign, decimal digits (underscores
// between digits allowed), optional blanks. Nothing when the text is no such integer.
std::optional<long long> parse_int(std::string_view text);

// Python's float % float (the result takes the sign of the divisor).
double py_mod(double a, double b);

// Python's int // int (rounded down).
long long floor_div(long long a, long long b);

}  // namespace kiv::player
