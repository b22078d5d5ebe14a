#include "core/html/unescape.h"

#include <gtest/gtest.h>

namespace html = kiv::html;

// The full comparison with Python's html.unescape is a Python test; these are the rules in words.
TEST(Unescape, References) {
    const std::pair<const char*, const char*> cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"it&#39;s", "it's"},
        {"&#x27;&#X27;&#039", "'''"},
        {"no references", "no references"},
        {"&amp", "&"},                                  // legacy name without ";"
        {"&ampx;", "&x;"},                              // longest known beginning
        {"&notit;", "\xC2\xACit;"},
        {"&unknown;", "&unknown;"},
        {"& ; &# &#x; &;", "& ; &# &#x; &;"},
        {"&#128;&#0;&#13;", "\xE2\x82\xAC\xEF\xBF\xBD\r"}, // Windows-1252 reading, NUL, CR
        {"a&#1;b&#xFFFF;c&#x7f;d", "abcd"},             // not allowed: dropped
        {"&#xD800;&#1114112;&#99999999999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"},
        {"&&amp;&", "&&&"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(html::unescape(in), out) << in;
}

TEST(Unescape, NamesStopAfterThirtyTwoCharacters) {
    const std::string long_name(40, 'a');
    EXPECT_EQ(html::unescape("&" + long_name + ";"), "&" + long_name + ";");
    EXPECT_EQ(html::named_reference("amp;"), "&");
    EXPECT_TRUE(html::named_reference("nosuch;").empty());
}
