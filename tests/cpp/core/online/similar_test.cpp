#include "core/online/similar.h"

#include <gtest/gtest.h>

namespace sim = kiv::online::similar;

TEST(SimilarTitles, KeyFromTheConfiguration) {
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
    EXPECT_EQ(sim::media_type("Series"), "movie");
    EXPECT_EQ(sim::media_type(""), "movie");
    EXPECT_EQ(sim::title_key("movie"), "title");
    EXPECT_EQ(sim::title_key("tv"), "name");
    EXPECT_EQ(sim::address("https://api.example/3/", "tv", "1399", "k"), "https://api.example/3/tv/1399/similar?api_key=k");
}

TEST(SimilarTitles, RowsFromTheAnswer) {
    struct Case {
        const char* body;
        const char* media;
        bool decoded, complete;
        std::vector<std::string> rows;
    } cases[] = {
        {R"({"page":1,"results":[{"title":"Heat","id":9},{"title":"Ronin"}]})", "movie", true, true,
         {"\\c00??????Heat", "\\c00??????Ronin"}},
        {R"({"results":[{"name":"Dark","title":"no"}]})", "tv", true, true, {"\\c00??????Dark"}},
        {R"({"results":[]})", "movie", true, true, {}},
        {R"({"results":null})", "movie", true, true, {}},
        {R"({"results":[{"title":"A"},{"name":"B"},{"title":"C"}]})", "movie", true, false, {"\\c00??????A"}},
        {R"({"results":[{"title":"A"},{"title":5}]})", "movie", true, false, {"\\c00??????A"}},
        {R"({"results":["A"]})", "movie", true, false, {}},
        {R"({"results":"text"})", "movie", true, false, {}},
        {R"({"page":1})", "movie", true, false, {}},
        {R"([1,2])", "movie", true, false, {}},
        {"<html>not json</html>", "movie", false, true, {}},
        {"", "movie", false, true, {}},
    };
    for (const auto& c : cases) {
        const sim::Answer a = sim::read_answer(c.body, c.media);
        EXPECT_EQ(a.decoded, c.decoded) << c.body;
        EXPECT_EQ(a.complete, c.complete) << c.body;
        EXPECT_EQ(a.rows, c.rows) << c.body;
        EXPECT_FALSE(a.too_deep) << c.body;
    }
}

TEST(SimilarTitles, AnAnswerNestedFarTooDeeplyIsNotRead) {
    const std::string deep(100000, '[');
    const sim::Answer a = sim::read_answer(R"({"results":[{"title":"A","x":)" + deep + std::string(100000, ']') + "}]}",
                                           "movie");
    EXPECT_FALSE(a.decoded);
    EXPECT_TRUE(a.too_deep);
    EXPECT_TRUE(a.rows.empty());
    EXPECT_TRUE(a.data.is_null());
}

TEST(SimilarTitles, TitleAndCountLines) {
    EXPECT_EQ(sim::title_line("Similar", "Heat"), "\\c000F5FA5Similar - Heat");
    EXPECT_EQ(sim::count_line("Count", 0), "\\c000F5FA5Count: \\c00??????0");
    EXPECT_EQ(sim::count_line("Count", 12), "\\c000F5FA5Count: \\c00??????12");
}
