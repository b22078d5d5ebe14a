// Text helpers for byte strings that hold UTF-8 (or whatever a file name holds): code points as
// Python's surrogate-escaping decoder would see them, splitting, trimming and lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::text {

// Splits UTF-8 text into code points; a byte that does not start a valid sequence counts as
// one unit, as Python's surrogateescape decoding would see it.
std::vector<std::string_view> code_points(std::string_view s);

// Web text as every widget, list row, file and log line can take it: each invalid UTF-8 sequence
// (a lone surrogate's three bytes included) becomes U+FFFD, as Python's decoder with
// errors="replace" reads it. The one conversion of text that comes from the web (host::valid_text
// from Python).
std::string valid_utf8(std::string_view s);
// Whether valid_utf8 would leave `s` as it is.
bool is_valid_utf8(std::string_view s);

// The bytes of a name edited as text. A field shows the name `name` as valid_utf8 does; the
// user's `edited` text comes back. Every U+FFFD that the edit kept from the shown text (matched,
// marks first, by the longest common subsequence of the two in code points) gets back the bytes
// it stood for; everything else is the edited text as it is. So an unchanged text gives the name
// itself, and a U+FFFD the user did not type never reaches the name, unless the edited middle
// (between the parts both texts begin and end with) is longer than a name (1024 shown or 4096
// typed code points): that is typed text, taken as it is.
std::string edited_name(std::string_view name, std::string_view edited);

// Number of code points, as Python's len() of the decoded text.
size_t length(std::string_view s);

// Python's s[start:] on the decoded text (start counted in code points, clamped).
std::string_view tail(std::string_view s, size_t start);

// Every piece between `sep`, empty pieces kept ("a//b" gives "a", "", "b").
std::vector<std::string> split(std::string_view s, char sep);

// Without leading and trailing white space (" \t\r\n\v\f").
std::string_view trim(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);

// The file name part of a path: everything after the last "/" (all of a path without one).
std::string_view base_name(std::string_view path);

// ASCII letters lower-cased, every other byte kept. Not std::tolower: the host sets LC_CTYPE to
// the user's language, and in Turkish "I" does not lower-case to "i".
std::string ascii_lower(std::string_view s);

// Numbers as text with a decimal point under every locale: the host sets LC_NUMERIC to the
// user's language, where printf and strtod write and read "2,0" for 2.0 and stop at a point.
//
// printf's "%.*f": `decimals` places (from 0), correctly rounded from the binary value ("inf",
// "nan").
std::string fixed(double value, int decimals);

// The whole text as a number, as strtod reads it in the C locale but with nothing left over: an
// optional sign, digits with an optional point, an optional exponent, or "inf", "infinity",
// "nan". A number beyond the largest double gives an infinity, one below the smallest a zero.
// Nothing for any other text (blanks, hexadecimal and an empty text included).
std::optional<double> parse_number(std::string_view s);

// The lines of a text, each without its "\n"; a final line without "\n" counts, an empty text
// has no lines. Use: for (std::string_view line : Lines(text)) ...
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    class iterator {
    public:
        iterator(std::string_view text, size_t pos) : text_(text), pos_(pos) { find_end(); }
        std::string_view operator*() const { return text_.substr(pos_, end_ - pos_); }
        iterator& operator++() {
            pos_ = end_ < text_.size() ? end_ + 1 : text_.size();
            find_end();
            return *this;
        }
        bool operator!=(const iterator& o) const { return pos_ != o.pos_; }

    private:
        void find_end() {
            size_t e = text_.find('\n', pos_);
            end_ = e == std::string_view::npos ? text_.size() : e;
        }
        std::string_view text_;
        size_t pos_, end_ = 0;
    };
    iterator begin() const { return {text_, 0}; }
    iterator end() const { return {text_, text_.size()}; }

private:
    std::string_view text_;
};

}  // namespace kiv::text
