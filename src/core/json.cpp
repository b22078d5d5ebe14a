/*
 * Bounds the nesting of JSON in both directions. On the way in, parse_answer repairs the text
 * through readable and hands it to parse, which counts brackets with nesting before the library
 * builds a value. On the way out, dump has within_depth walk the finished value before the library
 * recurses over it. The templates are defined here and instantiated at the end for the two
 * nlohmann value types.
 */
#include "core/json.h"

#include <algorithm>

#include "core/text.h"

namespace kiv::json {

// A single scan without recursion. Brackets are not matched by kind, since the parser rejects bad
// pairs later; `[{"a":"[["}]` gives 2, as the brackets inside the string do not count.
int nesting(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

namespace {

// The value of the four hexadecimal digits at `p`, or -1.
long hex4(std::string_view s, size_t p) {
    // An escape cut off by the end of the text also gives -1, which readable treats as no
    // surrogate and leaves for the parser to reject.
    if (p + 4 > s.size()) return -1;
    long v = 0;
    for (size_t i = p; i < p + 4; ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

// The result may view `holder`, so `holder` must outlive it and stay unchanged meanwhile.
std::string_view readable(std::string_view body, std::string& holder) {
    std::string_view text = body;
    if (!text::is_valid_utf8(body)) {
        holder = text::valid_utf8(body);
        text = holder;
    }
    bool own = text.data() == holder.data();
    // A backslash escapes the character after it, so pairs of them are stepped over whole.
    for (size_t p = text.find('\\'); p != std::string_view::npos; p = text.find('\\', p)) {
        if (p + 1 >= text.size()) break;
        if (text[p + 1] != 'u') {
            p += 2;
            continue;
        }
        const long unit = hex4(text, p + 2);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && text.substr(p + 6, 2) == "\\u") {
            const long next = hex4(text, p + 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                p += 12;
                continue;
            }
        }
        if (high || low) {
            // The text is copied at the first repair only; `own` says that `text` already views
            // `holder`.
            if (!own) {
                holder.assign(text);
                text = holder;
                own = true;
            }
            holder.replace(p, 6, "\\ufffd");  // the same length: `text` still views it whole
        }
        p += 6;
    }
    return text;
}

namespace {

// Bounded by `left`: never deeper than kMaxDepth + 1 calls.
template <class Json>
bool fits(const Json& value, int left) {
    if (!value.is_structured()) return true;
    // An empty array or object needs a level too. Starting from 64, the 64th nested array is met
    // with left = 1 and passes, the 65th with 0 and fails.
    if (left == 0) return false;
    for (const auto& item : value)
        if (!fits(item, left - 1)) return false;
    return true;
}

}  // namespace

template <class Json>
Reading parse(std::string_view text, Json& out) {
    // Cleared first so that both failure returns leave null; `text` must therefore not view a
    // string stored in `out`.
    out = nullptr;
    if (nesting(text) > kMaxDepth) return Reading::too_deep;
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return Reading::not_json;
    out = std::move(value);
    return Reading::ok;
}

template <class Json>
Reading parse_answer(std::string_view body, Json& out) {
    std::string holder;
    return parse(readable(body, holder), out);
}

template <class Json>
bool within_depth(const Json& value) {
    return fits(value, kMaxDepth);
}

template <class Json>
std::optional<std::string> dump(const Json& value) {
    if (!within_depth(value)) return std::nullopt;
    return value.dump();
}

// Other files see only the declarations, so a further Json type needs its own set of these lines
// to link.
template Reading parse(std::string_view, nlohmann::json&);
template Reading parse(std::string_view, nlohmann::ordered_json&);
template Reading parse_answer(std::string_view, nlohmann::json&);
template Reading parse_answer(std::string_view, nlohmann::ordered_json&);
template bool within_depth(const nlohmann::json&);
template bool within_depth(const nlohmann::ordered_json&);
template std::optional<std::string> dump(const nlohmann::json&);
template std::optional<std::string> dump(const nlohmann::ordered_json&);

}  // namespace kiv::json
