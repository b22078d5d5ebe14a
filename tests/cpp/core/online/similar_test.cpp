/*
 * Checks the text steps behind a list of similar titles: a key read from configuration text, a
 * version line, the request address, coloured screen lines, and a JSON answer turned into titles.
 * Each test passes literals and compares results, so none needs a network or leaves anything for
 * the next. The media type settles both the address and the JSON member that holds the title.
 */
#include "core/online/similar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim = kiv::online::similar;

TEST(SimilarTitles, KeyFromTheConfiguration) {
    // In the "tmdbApi" case two lines match and the later one gives "k2". The lone "\r" has to end
    // that line: otherwise the value would run on to the next "=" and come out as "k2\rother".
    const std::pair<const char*, const char*> cases[] = {
        {"tmdb = abc123 \n", "abc123"},
        {"tmdbkey=abc=def\n", "abc"},               // only up to the second "="
        {"tmdb=first\ntmdb=second\n", "second"},     // the later line wins
        {"tmdb\nTMDB=upper\nimdb=x\n", ""},           // no "=", upper case, other key
        {"tmdbApi=k1\r\ntmdb=k2\rother=1", "k2"},    // every line end
        {"tmdb=\xC2\xA0k\xE3\x80\x80\n", "k"},        // Python's white space
        {"", ""},
        {"tm=db\n", ""},
        {"  tmdb=x\n", ""},                           // the first four characters
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(sim::api_key(text), key) << text;
}

TEST(SimilarTitles, VersionLine) {
    EXPECT_EQ(sim::version_line("2.1 beta \nsecond\n"), "2.1 beta \n");
    EXPECT_EQ(sim::version_line("3.0\r\nx"), "3.0\n");
    EXPECT_EQ(sim::version_line("4.0"), "4.0");
    EXPECT_EQ(sim::version_line(""), "");
    EXPECT_EQ(sim::version_line("\xFF\n"), "");
}

TEST(SimilarTitles, MediaTypeAndAddress) {
    EXPECT_EQ(sim::media_type("movie"), "movie");
    EXPECT_EQ(sim::media_type("tv"), "tv");
    EXPECT_EQ(sim::media_type("series"), "tv");
    // The comparison is exact: "Series" with a capital is an unknown type and falls back to
    // "movie".
    EXPECT_EQ(sim::media_type("Series"), "movie");
    EXPECT_EQ(sim::media_type(""), "movie");
    EXPECT_EQ(sim::title_key("movie"), "title");
    EXPECT_EQ(sim::title_key("tv"), "name");
    EXPECT_EQ(sim::address("https://api.example/3/", "tv", "1399", "k"), "https://api.example/3/tv/1399/similar?api_key=k");
}

TEST(SimilarTitles, TitleAndCountLines) {
    EXPECT_EQ(sim::title_line("Similar", "Heat"), "\\c000F5FA5Similar - Heat");
    EXPECT_EQ(sim::count_line("Count", 0), "\\c000F5FA5Count: \\c00??????0");
    EXPECT_EQ(sim::count_line("Count", 12), "\\c000F5FA5Count: \\c00??????12");
}

TEST(SimilarTitles, AnswerReadToAPageOfTitles) {
    // failures name themselves; the key picks the member
    EXPECT_EQ(sim::read_answer("<html>", "title").failure, "the answer is not JSON");
    EXPECT_EQ(sim::read_answer(R"({"results":[]} x)", "title").failure, "the answer is not JSON");
    // The brackets balance, so this is well-formed JSON and only its depth of 100 arrays gets it
    // refused.
    EXPECT_EQ(sim::read_answer(std::string(100, '[') + std::string(100, ']'), "title").failure,
              "the answer is nested too deeply");
    const auto tv = sim::read_answer(R"({"results":[{"title":"A","name":"B"}]})", "name");
    EXPECT_EQ(tv.titles, std::vector<std::string>{"B"});
    EXPECT_TRUE(tv.complete && tv.failure.empty());

    // a title is cut after kMaxTitle characters, never inside one
    std::string long_title;
    for (std::size_t i = 0; i < sim::kMaxTitle + 5; ++i) long_title += "\xC4\x8D";
    std::string body = R"({"results":[{"title":")" + long_title + R"("})";
    for (int i = 0; i < 30; ++i) body += R"(,{"title":"t)" + std::to_string(i) + R"("})";
    body += "]}";
    const auto page = sim::read_answer(body, "title");
    // 31 results go in and kMaxRows come out. The long title takes index 0, so "t0" sits at 1 and
    // "t18" at 19. Each character of the long title is two bytes, hence the cut at 2 * kMaxTitle
    // bytes.
    ASSERT_EQ(page.titles.size(), sim::kMaxRows);
    EXPECT_EQ(page.titles[0], long_title.substr(0, 2 * sim::kMaxTitle));
    EXPECT_EQ(page.titles[19], "t18");
}
