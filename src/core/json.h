// JSON from outside (web answers, tool reports) read and written with a bound on its nesting, so
// that no recursion over it (ours, or the library's dump, copy and compare) can run out of stack.
// Every consumer of outside JSON reads it here:
//
//     nlohmann::json data;
//     switch (kiv::json::parse_answer(body, data)) { case kiv::json::Reading::ok: ... }   // a web answer
//     switch (kiv::json::parse(report, data)) { ... }                                   // a tool's report
//     std::optional<std::string> text = kiv::json::dump(data["title"]);   // nothing when too deep
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kiv::json {

// Arrays and objects inside each other deeper than this are refused: far more than any service
// answers, far less than a worker's stack holds.
constexpr int kMaxDepth = 64;

enum class Reading {
    ok,
    not_json,
    too_deep,  // nested deeper than kMaxDepth: counts as nothing found
};

// Reads `text` into `out` (null unless ok). The nesting is checked before anything is parsed.
template <class Json>
Reading parse(std::string_view text, Json& out);

// A web answer made fit to read: each invalid UTF-8 sequence and each \u escape of a lone
// surrogate (one not paired high-then-low) become U+FFFD, as kiv::text::valid_utf8 does for
// text, so that one bad character neither costs the whole answer nor reaches a widget. `body`
// itself when nothing changes, else a view of `holder`.
std::string_view readable(std::string_view body, std::string& holder);

// parse() of a web answer made readable first.
template <class Json>
Reading parse_answer(std::string_view body, Json& out);

// How deep `text` nests arrays and objects, counted outside strings; counting stops past `limit`
// (so the answer is at most limit + 1).
int nesting(std::string_view text, int limit = kMaxDepth);

// A value nested at most kMaxDepth deep (a scalar is 0 deep, [] and [1] are 1).
template <class Json>
bool within_depth(const Json& value);

// value.dump(), or nothing for a value nested deeper than kMaxDepth.
template <class Json>
std::optional<std::string> dump(const Json& value);

}  // namespace kiv::json
