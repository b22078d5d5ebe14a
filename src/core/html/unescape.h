// HTML character references, replaced as a browser reads them (the HTML5 rules, the same
// results as Python's html.unescape).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::html {

// `text` (UTF-8) with its named ("&amp;", also the legacy names without ";"), decimal ("&#39;")
// and hexadecimal ("&#x27;") references replaced. Surrogate code points encoded as three bytes
// pass through unchanged.
std::string unescape(std::string_view text);

// The text a named reference stands for ("amp;" or "amp" -> "&"); empty view when unknown.
std::string_view named_reference(std::string_view name);

namespace detail {
struct Entity {
    const char* name;
    const char* value;
};
extern const Entity kEntities[];
extern const std::size_t kEntityCount;
}  // namespace detail

}  // namespace kiv::html
