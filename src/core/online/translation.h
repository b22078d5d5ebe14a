// The translation client's text rules: the request address, where a long text is cut in two,
// and where the translation stands in the answer page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::online::translation {

// Texts of this many characters or more go in two halves.
constexpr std::size_t kSplitLength = 5000;

// Characters (code points) of UTF-8 text.
std::size_t characters(std::string_view text);

// Byte offset where the second half begins: after ceil(n / 2) of the n characters.
std::size_t split_point(std::string_view text);

// root + "/m?tl=<destination>&sl=<source>&q=<text percent-encoded as UTF-8>"; the language
// codes go in as given. A "/" at the end of root is not doubled.
std::string address(std::string_view root, std::string_view destination, std::string_view source,
                    std::string_view text);

// What the pattern (?s)class="(?:t0|result-container)">(.*?)< captures at its first match:
// the text after the element's ">" up to the next "<". None when the page has no such element
// (or nothing after it is closed by a "<"). Works on the raw body: an invalid sequence never
// hides an ASCII character, so the match is the one in the decoded page; pass the capture
// through text::valid_utf8.
std::optional<std::string_view> first_translation(std::string_view page);

}  // namespace kiv::online::translation
