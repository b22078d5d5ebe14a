/*
 * Turns numbers into text and back, and does the arithmetic where C++ and Python differ. Floats
 * are taken apart into digits and an exponent and set out again, integers are read digit by digit
 * with an overflow check, and the remainder and division are corrected when the signs differ. The
 * functions share no state.
 */
#include "core/player/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text.h"

namespace kiv::player {

std::string float_text(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // The shortest round-trip digits, then Python's choice between plain and exponent form:
    // plain while the decimal point falls within 16 places left of the digits' end and 4 right.
    char buf[64];
    // 12.5 is written as "1.25e+01", which gives the digits "125", the exponent 1 and the point 2,
    // hence "12.5".
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (c != '.') digits += c;
    int exponent = 0;
    // from_chars takes a minus but no plus, so the plus is stepped over.
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int point = exponent + 1;  // digits d1d2... stand for 0.d1d2... * 10^point
    if (x == 0.0) return sign + "0.0";
    // 0.0001 has point -3 and stays plain, 0.00001 has point -4 and becomes "1e-05"; at the other
    // end 1e16 has point 17 and becomes "1e+16".
    if (point <= -4 || point > 16) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + e;
    }
    std::string whole, fraction;
    // Zeros fill the gap on whichever side the digits fall short: 0.05 has point -1 and gets one
    // after the dot, 1200 has the digits "12" and point 4 and gets two before it.
    if (point <= 0) {
        whole = "0";
        fraction = std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
        fraction = "0";
    } else {
        whole = digits.substr(0, static_cast<size_t>(point));
        fraction = digits.substr(static_cast<size_t>(point));
    }
    return sign + whole + "." + fraction;
}

double round_to(double x, int digits) {
    if (!std::isfinite(x)) return x;
    // The fixed text rounds the exact binary value correctly, as Python's round does.
    return text::parse_number(text::fixed(x, digits)).value_or(x);
}

std::optional<long long> parse_int(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    bool last_digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            // An underscore must follow a digit and cannot end the text, so "1_000" reads as 1000
            // while "_1", "1__0" and "1_" are refused.
            if (!last_digit || i + 1 == text.size()) return std::nullopt;
            last_digit = false;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        // Tested before the multiplication, which would otherwise overflow; a larger number gives
        // nothing.
        if (value > (9223372036854775807LL - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
        last_digit = true;
    }
    if (!last_digit) return std::nullopt;
    return negative ? -value : value;
}

double py_mod(double a, double b) {
    double m = std::fmod(a, b);
    // fmod takes the sign of a, so -1 and 3 give -1, and adding b makes it 2. An exact multiple
    // stays zero.
    if (m != 0.0 && ((b < 0) != (m < 0))) m += b;
    return m;
}

long long floor_div(long long a, long long b) {
    long long q = a / b;
    // Division in C++ drops the fraction: -7 / 2 gives -3, corrected here to -4. The divisor must
    // not be zero.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace kiv::player
