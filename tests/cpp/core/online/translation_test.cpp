/*
 * Checks the text work around a web translation: building the request address, splitting a long
 * text into two halves, and finding the translated text in the returned page. Lengths are counted
 * in characters, while the split point is a byte offset that can be given to substr.
 */
#include "core/online/translation.h"

#include <gtest/gtest.h>

namespace tr = kiv::online::translation;

namespace {
std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}
}  // namespace

TEST(Translation, Address) {
    // The second argument becomes "tl" and the third "sl"; swapping them would turn the
    // translation round. A slash at the end of the base is not doubled, and "/" in the text stays
    // while "&" is escaped, as it would start a new parameter.
    EXPECT_EQ(tr::address("https://translate.example", "en", "de", "Guten Tag"),
              "https://translate.example/m?tl=en&sl=de&q=Guten%20Tag");
    EXPECT_EQ(tr::address("http://127.0.0.1:8000/", "auto", "auto", "a/b&c"),
              "http://127.0.0.1:8000/m?tl=auto&sl=auto&q=a/b%26c");
}

TEST(Translation, SplitCountsCharactersNotBytes) {
    const std::string two_bytes = "\xC5\xBE";          // one character
    const std::string four_bytes = "\xF0\x9F\x98\x80";  // one character
    struct Case {
        std::string text;
        size_t characters, first_half;
    } cases[] = {
        {repeat(two_bytes, 4999), 4999, 2500},
        {repeat(two_bytes, 5000), 5000, 2500},
        {repeat(four_bytes, 5001), 5001, 2501},
        {"a", 1, 1},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tr::characters(c.text), c.characters);
        const size_t at = tr::split_point(c.text);
        // An odd count gives the first half the extra character: 5001 splits into 2501 and 2500. A
        // split inside a character would upset these counts.
        EXPECT_EQ(tr::characters(c.text.substr(0, at)), c.first_half);
        EXPECT_EQ(tr::characters(c.text.substr(at)), c.characters - c.first_half);
    }
    // 4999 characters are 9998 bytes here, so a length taken in bytes would be twice as large.
    EXPECT_LT(tr::characters(repeat(two_bytes, 4999)), tr::kSplitLength);
}

TEST(Translation, FirstMatchOfTheResultElement) {
    const std::pair<const char*, const char*> found[] = {
        {"<div class=\"t0\">Good day</div>", "Good day"},
        {"<div class=\"result-container\">Hallo &amp; tsch\xC3\xBCss</div><div class=\"t0\">second</div>",
         "Hallo &amp; tsch\xC3\xBCss"},
        {"<p class=\"t1\">x</p><p class=\"t0\">line\nbreak</p>", "line\nbreak"},
        {"<p class=\"t0\"></p>", ""},
        {"<p class=\"t0\">a<b class=\"t0\">c", "a"},
    };
    // The text runs up to the next "<" of any tag, which is why "a<b" gives "a". Entities such as
    // "&amp;" come back undecoded.
    for (const auto& [page, text] : found) {
        auto got = tr::first_translation(page);
        ASSERT_TRUE(got.has_value()) << page;
        EXPECT_EQ(*got, text);
    }
    // No match is different from an empty one: an element without a following "<" gives no value,
    // while an empty element above gives "".
    for (const char* page : {"<div class=\"other\">x</div>", "<div class=\"t0\">never closed", "", "class=\"t0\""})
        EXPECT_FALSE(tr::first_translation(page).has_value()) << page;
}

