// Addresses: what of them may reach a log line, and the percent-encoding of request values.
#pragma once

#include <string>
#include <string_view>

namespace kiv::http {

// An address fit for a log line: scheme://host[:port]/path, without `user:password@`, query or
// fragment. A text without "://" keeps what precedes its first "?" or "#".
std::string redact(std::string_view url);

// As `redact`, but the query stays with every value masked: "?id=***&key=***" (a piece without
// "=" becomes "***").
std::string mask_query(std::string_view url);

// Every address inside a text (an error message) in its redacted form.
std::string scrub(std::string_view text);

// Percent-encoding of bytes (text as UTF-8): ASCII letters, digits, "_", ".", "-", "~" and the
// characters of `safe` stay; every other byte becomes %XX with upper-case hex digits.
std::string percent_encode(std::string_view bytes, std::string_view safe = "/");

}  // namespace kiv::http
