#include "core/json.h"

#include <gtest/gtest.h>

#include <string>

namespace json = kiv::json;

namespace {

std::string nested(int depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

// Built in code, not parsed: the dump's own bound is what holds.
nlohmann::json built(int depth) {
    nlohmann::json value = nlohmann::json::array();
    for (int i = 1; i < depth; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

}  // namespace

TEST(Json, NestingIsCountedOutsideStrings) {
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"12", 0},
        {"[]", 1},
        {R"({"a":{"b":[1,[2]]},"c":[]})", 4},
        {R"(["[[[{{{"])", 1},          // brackets in a string
        {R"(["\"[[[", "]"])", 1},       // an escaped quote does not end the string
        {R"(["\\", [[]]])", 3},         // an escaped backslash does
        {"]]][[", 2},                   // closers without openers are not negative
    };
    for (const auto& [text, depth] : cases) EXPECT_EQ(json::nesting(text), depth) << text;
    // counting stops past the limit: a long text is not read to its end
    EXPECT_EQ(json::nesting(nested(100000), 10), 11);
}

TEST(Json, ParseRefusesTooDeepAndNotJson) {
    nlohmann::json out = 1;
    EXPECT_EQ(json::parse(nested(json::kMaxDepth, "1"), out), json::Reading::ok);
    EXPECT_TRUE(json::within_depth(out));
    EXPECT_EQ(json::parse(nested(json::kMaxDepth + 1), out), json::Reading::too_deep);
    EXPECT_TRUE(out.is_null());
    // 100 000 arrays in 200 KB: once a crash of the worker that read it
    EXPECT_EQ(json::parse(nested(100000), out), json::Reading::too_deep);
    nlohmann::ordered_json ordered;
    EXPECT_EQ(json::parse(R"({"title":)" + nested(100000) + "}", ordered), json::Reading::too_deep);
    EXPECT_EQ(json::parse("<html>", out), json::Reading::not_json);
    EXPECT_TRUE(out.is_null());
    EXPECT_EQ(json::parse(R"({"b":1,"a":[2]})", ordered), json::Reading::ok);
    EXPECT_EQ(ordered.dump(), R"({"b":1,"a":[2]})");
}

TEST(Json, DumpIsBounded) {
    EXPECT_EQ(json::dump(built(3)), "[[[]]]");
    EXPECT_EQ(json::dump(built(json::kMaxDepth)).value_or("").size(), 2u * json::kMaxDepth);
    EXPECT_FALSE(json::dump(built(json::kMaxDepth + 1)));
    EXPECT_FALSE(json::dump(built(100000)));
    EXPECT_EQ(json::dump(nlohmann::json("text")), "\"text\"");
}

// What Python's json.loads followed by the one conversion of web text makes of an answer.
TEST(Json, AnAnswerIsReadWithWhatCannotBeEncodedReplaced) {
    const std::string mark = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {R"(["A\ud800B"])", "A" + mark + "B"},
        {R"(["\udc00\ud800\u0041"])", mark + mark + "A"},     // low first, high before a non-low
        {R"(["\uD83D\uDE00"])", "\xF0\x9F\x98\x80"},          // a pair stays one character
        {R"(["\\ud800"])", "\\ud800"},                         // an escaped backslash, then text
        {R"(["\\\ud800"])", "\\" + mark},
        {R"(["x\ud800"])", "x" + mark},                        // at the very end
        {"[\"Caf\xE9\"]", "Caf" + mark},                        // Latin-1
        {"[\"\xED\xA0\x80\"]", mark + mark + mark},              // a surrogate's own bytes
        {R"(["plain é"])", "plain é"},
    };
    for (const auto& [body, text] : cases) {
        nlohmann::json data;
        ASSERT_EQ(json::parse_answer(body, data), json::Reading::ok) << body;
        EXPECT_EQ(data[0].get<std::string>(), text) << body;
    }
    // nothing to mend: the body itself, no copy
    std::string holder;
    const std::string clean = R"({"a":"\u00e9\uD83D\uDE00"})";
    EXPECT_EQ(json::readable(clean, holder).data(), clean.data());
    // a document that is no JSON stays none
    nlohmann::json data;
    EXPECT_EQ(json::parse_answer(R"(\ud800)", data), json::Reading::not_json);
    EXPECT_EQ(json::parse_answer(R"(["\u12"])", data), json::Reading::not_json);
}
