/*
 * Turns a decimal byte count of any length into a short text with a unit. The digits become a big
 * integer, which is scaled by base^power and compared exactly against powers of the base to choose
 * the prefix. Only then is it divided by that power and rounded to a double, which is printed with
 * grouped thousands. The integer helpers rely on having no high zero limbs, so each operation that
 * can leave some trims them.
 */
#include "core/filemanager/sizes.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/text.h"

namespace kiv::filemanager {
namespace {

// An unsigned integer of any size: 32-bit limbs, lowest first, no high zero limbs (0 is empty).
struct Big {
    std::vector<uint32_t> limbs;

    bool zero() const { return limbs.empty(); }
    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }
    // Position of the highest set bit plus one: limbs {0, 1} give 32 + 1 = 33.
    size_t bits() const {
        if (limbs.empty()) return 0;
        size_t n = 32 * (limbs.size() - 1);
        for (uint32_t top = limbs.back(); top; top >>= 1) ++n;
        return n;
    }
    bool bit(size_t i) const { return i / 32 < limbs.size() && (limbs[i / 32] >> (i % 32)) & 1u; }
    void set_bit(size_t i) {
        if (limbs.size() <= i / 32) limbs.resize(i / 32 + 1, 0);
        limbs[i / 32] |= 1u << (i % 32);
    }
    // Multiplies by `factor` and adds `add` in one pass. A 32-bit product plus a 32-bit carry
    // still fits 64 bits, so nothing is lost; zero times anything plus zero stays the empty
    // number.
    void mul_add(uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& l : limbs) {
            const uint64_t v = uint64_t(l) * factor + carry;
            l = uint32_t(v);
            carry = v >> 32;
        }
        if (carry) limbs.push_back(uint32_t(carry));
        trim();
    }
    // Divides in place; gives the remainder.
    uint32_t div_small(uint32_t divisor) {
        uint64_t rest = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            // Long division from the highest limb down. `rest` is below the divisor, so each
            // quotient digit fits one limb.
            const uint64_t v = (rest << 32) | limbs[i];
            limbs[i] = uint32_t(v / divisor);
            rest = v % divisor;
        }
        trim();
        return uint32_t(rest);
    }
    void shift_left(size_t n) {
        if (zero() || n == 0) return;
        const size_t whole = n / 32, part = n % 32;
        std::vector<uint32_t> out(limbs.size() + whole + 1, 0);
        for (size_t i = 0; i < limbs.size(); ++i) {
            // Widened to 64 bits so that the bits pushed out of this limb land in the next one;
            // for part = 0 that spill is zero.
            const uint64_t v = uint64_t(limbs[i]) << part;
            out[i + whole] |= uint32_t(v);
            out[i + whole + 1] |= uint32_t(v >> 32);
        }
        limbs = std::move(out);
        trim();
    }
    void subtract(const Big& other) {  // *this >= other
        int64_t borrow = 0;
        for (size_t i = 0; i < limbs.size(); ++i) {
            int64_t v = int64_t(limbs[i]) - borrow - (i < other.limbs.size() ? int64_t(other.limbs[i]) : 0);
            borrow = v < 0;
            // A negative difference borrows 2^32 from the next limb: 0 - 1 stores 0xFFFFFFFF and
            // leaves borrow 1.
            limbs[i] = uint32_t(v + (borrow << 32));
        }
        trim();
    }
};

int compare(const Big& a, const Big& b) {
    // Limb counts decide first, which is right only because neither number has high zero limbs.
    if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
    for (size_t i = a.limbs.size(); i-- > 0;)
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    return 0;
}

// Quotient and whether a remainder is left, by long division (the numbers are a few hundred
// bits at most).
Big divide(const Big& numerator, const Big& divisor, bool& remainder) {
    Big quotient, rest;
    for (size_t i = numerator.bits(); i-- > 0;) {
        rest.shift_left(1);
        if (numerator.bit(i)) {
            // A zero rest has no limb, and shifting it adds none, so one is needed to hold the
            // incoming bit.
            if (rest.zero()) rest.limbs.push_back(0);
            rest.limbs[0] |= 1u;
        }
        if (compare(rest, divisor) >= 0) {
            rest.subtract(divisor);
            quotient.set_bit(i);
        }
    }
    quotient.trim();
    remainder = !rest.zero();
    return quotient;
}

// numerator / divisor rounded once to the nearest double (ties to even), as Python divides ints.
double quotient_as_double(const Big& numerator, const Big& divisor) {
    if (numerator.zero()) return 0.0;
    // Scale so that the integer quotient has 55 or 56 bits: two more than a double keeps.
    const long shift = 55 + long(divisor.bits()) - long(numerator.bits());
    Big num = numerator, den = divisor;
    if (shift >= 0)
        num.shift_left(size_t(shift));
    else
        den.shift_left(size_t(-shift));
    bool sticky = false;
    const Big q = divide(num, den, sticky);
    uint64_t wide = 0;
    // At most 56 bits, so the quotient's two limbs fit one 64-bit word.
    for (size_t i = q.limbs.size(); i-- > 0;) wide = (wide << 32) | q.limbs[i];
    // 2 or 3, so the shift by extra - 1 below is never negative.
    const int extra = int(q.bits()) - 53;
    uint64_t kept = wide >> extra;
    const uint64_t dropped = wide & ((uint64_t(1) << extra) - 1);
    const uint64_t half = uint64_t(1) << (extra - 1);
    // Exactly half rounds up only when the division left a remainder (truly above half) or when
    // `kept` is odd (ties to even). A carry to 2^53 is still exact as a double.
    if (dropped > half || (dropped == half && (sticky || (kept & 1)))) ++kept;
    const double value = std::ldexp(double(kept), extra - int(shift));
    if (std::isinf(value)) throw std::overflow_error("size too large for a floating-point value");
    return value;
}

Big from_digits(std::string_view digits) {
    if (digits.empty()) throw std::invalid_argument("a size needs digits");
    Big n;
    for (char c : digits) {
        if (c < '0' || c > '9') throw std::invalid_argument("a size is made of decimal digits");
        // Leading zeros leave the number empty, so "007" and "7" give the same limbs.
        n.mul_add(10, uint32_t(c - '0'));
    }
    return n;
}

// "1234567.5" -> "1,234,567.5"
std::string group_thousands(const std::string& number) {
    const size_t sign = number.empty() || number[0] != '-' ? 0 : 1;
    size_t end = number.find('.');
    if (end == std::string::npos) end = number.size();
    std::string out = number.substr(0, sign);
    for (size_t i = sign; i < end; ++i) {
        // Counts digits left before the point: in "1234567.5" commas go in before i = 1 (6 left)
        // and i = 4 (3 left). The test against `sign` keeps "-123" from becoming "-,123".
        if (i > sign && (end - i) % 3 == 0) out += ',';
        out += number[i];
    }
    return out + number.substr(end);
}

}  // namespace

std::vector<std::string> binary_prefixes() {
    std::vector<std::string> prefixes{""};
    for (char c : std::string_view("KMGTPEZY")) prefixes.push_back(std::string(1, c) + "i");
    return prefixes;
}

std::string human_size(std::string_view digits, bool negative, const SizeFormat& format) {
    // The upper limit lets the base fit one limb, as mul_add and div_small need.
    if (format.base < 2 || format.base > UINT32_MAX) throw std::invalid_argument("the base of a size is 2 or more");
    if (format.prefixes.empty()) throw std::out_of_range("a size needs at least one unit prefix");
    const uint32_t base = uint32_t(format.base);
    Big count = from_digits(digits);
    for (unsigned i = 0; i < format.power; ++i) count.mul_add(base, 0);

    // The largest k with base^k <= count, at most the last prefix; a count below 1 (0 or
    // negative) stays at k = 0.
    size_t k = 0;
    Big divisor;
    divisor.limbs = {1};
    if (!negative) {
        Big rest = count;
        Big base_big;
        base_big.limbs = {base};
        // Dropping remainders does not change the choice: the floored rest reaches the base
        // exactly when count reaches base^(k+1). With base 1024, 1048575 leaves 1023 after one
        // step and stops at k = 1, so it prints as "1,024.0 KiB" rather than moving up to MiB.
        while (k + 1 < format.prefixes.size() && compare(rest, base_big) >= 0) {
            rest.div_small(base);
            // Keeps divisor equal to base^k, in step with `k`.
            divisor.mul_add(base, 0);
            ++k;
        }
    }
    // Divides the untouched count, not the floored `rest`, so the value is rounded only once
    // before printing.
    double value = quotient_as_double(count, divisor);
    if (negative) value = -value;

    const int decimals = k == 0 ? 0 : 1;
    return group_thousands(text::fixed(value, decimals)) + " " + format.prefixes[k] + format.unit;
}

std::string human_size(unsigned long long count, const SizeFormat& format) {
    return human_size(std::to_string(count), false, format);
}

}  // namespace kiv::filemanager
