#include "core/json.h"

#include <algorithm>

namespace kiv::json {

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

// Bounded by `left`: never deeper than kMaxDepth + 1 calls.
template <class Json>
bool fits(const Json& value, int left) {
    if (!value.is_structured()) return true;
    if (left == 0) return false;
    for (const auto& item : value)
        if (!fits(item, left - 1)) return false;
    return true;
}

}  // namespace

template <class Json>
Reading parse(std::string_view text, Json& out) {
    out = nullptr;
    if (nesting(text) > kMaxDepth) return Reading::too_deep;
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return Reading::not_json;
    out = std::move(value);
    return Reading::ok;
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

template Reading parse(std::string_view, nlohmann::json&);
template Reading parse(std::string_view, nlohmann::ordered_json&);
template bool within_depth(const nlohmann::json&);
template bool within_depth(const nlohmann::ordered_json&);
template std::optional<std::string> dump(const nlohmann::json&);
template std::optional<std::string> dump(const nlohmann::ordered_json&);

}  // namespace kiv::json
