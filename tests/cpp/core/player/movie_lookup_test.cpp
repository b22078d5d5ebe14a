/*
 * Checks the film lookup in kiv::player::menus without a network. The first tests cover the pure
 * helpers that build addresses, find an id in a page, mask the key and recognise pictures; the
 * later ones send a LookupInput through run_lookup. Its requests go through a Net whose two
 * functions FakeNet supplies, one to fetch an address and one to save a poster. FakeNet finds
 * answers by the full address, so an address built differently shows up as a failed request. The
 * order inside run_lookup is locale, IMDb id if needed, TMDb, poster, and a second TMDb request
 * when the description is empty. The last test writes real files in a temporary directory.
 */
#include "core/player/movie_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace menus = kiv::player::menus;
using menus::Fetched;

namespace {

// The four base addresses have hosts of their own, so a request sent to the wrong service finds no
// answer.
const menus::Endpoints kEnd{"http://api", "http://img", "http://imdb", "http://geo", "0123456789abcdef0123456789abcdef"};
// The leading bytes are those of a JPEG file, which is all the picture check looks at; the rest
// need not decode.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";

// Answers by address (query included); anything else fails as no connection.
struct FakeNet {
    // The key is the whole address with its query, so parameter order and encoding are tested as
    // well.
    std::map<std::string, Fetched> answers;
    std::vector<menus::Fetch> asked;
    std::vector<std::string> saved;
    bool save_ok = true;

    menus::Net net() {
        // Both functions hold a pointer to this object, so it must outlive the Net and stay where
        // it is.
        return {[this](const menus::Fetch& f) {
                    asked.push_back(f);
                    auto it = answers.find(f.url);
                    // An address without an answer looks like a broken connection, which
                    // run_lookup treats differently from an answer with an error status.
                    return it == answers.end() ? Fetched{false, false, "failed: no connection", 0, {}} : it->second;
                },
                [this](const std::string& body, std::string& error) {
                    // The body is recorded before the outcome is decided, so a save that fails
                    // still shows up in saved.
                    saved.push_back(body);
                    if (!save_ok) error = "disk full";
                    return save_ok;
                }};
    }
};

// "ok" means that the exchange was completed, not that the server agreed: ok("{}", 404) is an
// answer too.
Fetched ok(std::string body, long status = 200) { return {true, false, "", status, std::move(body)}; }
Fetched failure() { return {false, false, "time-out", 0, {}}; }

// Spoiler and cover are left at their defaults, so the lookup has to fill them. Title, file name
// and no_info have different texts, which lets a test see which fallback was taken.
menus::LookupInput input(std::string id = "tt0137523", std::string query = "Fight Club") {
    menus::LookupInput in;
    in.imdb_id = std::move(id);
    in.query = std::move(query);
    in.language = "de";
    in.title = "Fight Club (1999)";
    in.file_name = "fight.club.1999.mkv";
    in.no_info = "No info";
    in.poster_path = "/tmp/temp.jpg";
    return in;
}

// Uses kEnd.key while globals are being initialised, which works because kEnd is defined earlier
// in this same file.
const std::string kFindDe = "http://api/3/find/tt0137523?api_key=" + kEnd.key + "&external_source=imdb_id&language=de";
// The second request for a description: the same address without its language parameter.
const std::string kFindRepeat = "http://api/3/find/tt0137523?api_key=" + kEnd.key + "&external_source=imdb_id";
const std::string kSearchDe =
    "http://api/3/search/multi?api_key=" + kEnd.key + "&query=Fight+Club&page=1&include_adult=true&language=de";

const char* kFilm = R"({"movie_results":[{"title":"Kampfclub","overview":"Ein Film.","poster_path":"/p.jpg"}],"tv_results":[]})";

}  // namespace

TEST(LookupAddresses, PlainWordsAsWrittenOtherTextsEncoded) {
    EXPECT_EQ(menus::search_url(kEnd, "Fight Club", "de"), kSearchDe);
    EXPECT_EQ(menus::find_url(kEnd, "tt0137523", "de"), kFindDe);
    EXPECT_EQ(menus::repeat_url(kFindDe), kFindRepeat);
    // Each blank becomes its own plus sign, and an empty language still leaves its parameter in
    // place.
    EXPECT_EQ(menus::search_url(kEnd, "A  b", ""),
              "http://api/3/search/multi?api_key=" + kEnd.key + "&query=A++b&page=1&include_adult=true&language=");
    // Left as they are, & would end the query value and # would cut off the rest of the address.
    EXPECT_NE(menus::search_url(kEnd, "R&D #1?+%", "").find("&query=R%26D+%231%3F%2B%25&page=1"), std::string::npos);
    // The id goes into the path and is encoded as well, so a stray & cannot start a parameter
    // there. The first 25 characters end just after the encoded sign and the x.
    EXPECT_EQ(menus::find_url(kEnd, "tt1&x=y", "").substr(0, 25), "http://api/3/find/tt1%26x");
    EXPECT_EQ(menus::poster_url(kEnd, "/abc.jpg"), "http://img/t/p/w342/abc.jpg");
    EXPECT_EQ(menus::geoip_url(kEnd), "http://geo/json");
}

// A season mark such as (S01E02), in either letter case, makes the title a series and is taken
// out, while the year of a film stays. In "A (s1) b (s1)" both copies go: the blanks around the
// first one remain as two, and the ends are trimmed.
TEST(LookupAddresses, ImdbTitles) {
    struct Case {
        const char* title;
        const char* asked;
        bool series;
    };
    const Case cases[] = {
        {"Show (S01E02)", "Show", true},
        {"Movie", "Movie", false},
        {"Movie (2019) (S01)", "Movie  (S01)", true},
        {"Film (2019)", "Film (2019)", false},
        {"A (s1) b (s1)", "A  b", true},
    };
    for (const Case& c : cases) {
        const auto [asked, series] = menus::imdb_title(c.title);
        EXPECT_EQ(asked, c.asked) << c.title;
        EXPECT_EQ(series, c.series) << c.title;
    }
    EXPECT_EQ(menus::imdb_url(kEnd, "Show (S01E02)"), "http://imdb/find?s=tt&exact=true&ttype=tv&q=Show");
    EXPECT_EQ(menus::imdb_url(kEnd, "Movie"), "http://imdb/find?s=tt&exact=true&ttype=ft&q=Movie");
    // Blanks become %20 in this address, unlike the plus signs of the TMDb search.
    EXPECT_EQ(menus::imdb_url(kEnd, "A B&C"), "http://imdb/find?s=tt&exact=true&ttype=ft&q=A%20B%26C");
}

// An id counts only if it is "tt" plus digits up to the closing quote, with no blank after the
// colon. Others are skipped, so "tt12a" gives way to "tt77". The first match on the page wins, not
// the lowest number.
TEST(LookupAddresses, FirstTitleIdInPageOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(x "titleId":"tt0000002" y "titleId":"tt0000001")", "tt0000002"},
        {R"("titleId":"tt" "titleId":"ttx1" "titleId":"tt12a" "titleId":"tt77")", "tt77"},
        {R"("titleId": "tt1")", ""},
        {R"("titleId":"tt123)", ""},
        {"", ""},
    };
    for (const auto& [page, id] : cases) EXPECT_EQ(menus::first_title_id(page), id) << page;
}

// The masking has to catch each key in the text, whether an & or the end of the text follows it.
TEST(LookupAddresses, KeyNeverInLogText) {
    EXPECT_EQ(menus::without_key("failed: http://x/3/find?api_key=abc&q=1 and api_key=def"),
              "failed: http://x/3/find?api_key=***&q=1 and api_key=***");
}

TEST(LookupAddresses, PictureSignatures) {
    EXPECT_TRUE(menus::is_picture(kJpeg));
    EXPECT_TRUE(menus::is_picture("\x89PNG\r\n\x1A\nrest"));
    EXPECT_TRUE(menus::is_picture("GIF89a..."));
    // WebP shares its RIFF start with other formats such as WAVE, so the name at byte 8 must be
    // checked too. The length 16 is given because the zero bytes would otherwise end the string
    // early.
    EXPECT_TRUE(menus::is_picture(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)));
    EXPECT_FALSE(menus::is_picture(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)));
    EXPECT_FALSE(menus::is_picture("<html>Not Found</html>"));
    EXPECT_FALSE(menus::is_picture(""));
}

TEST(Lookup, FilmFoundWithPoster) {
    FakeNet n;
    n.answers[kFindDe] = ok(kFilm);
    n.answers["http://img/t/p/w342/p.jpg"] = ok(kJpeg);
    const auto r = menus::run_lookup(input(), kEnd, n.net());
    EXPECT_EQ(r.locale, "de");
    EXPECT_EQ(r.local_name, "Kampfclub");
    EXPECT_EQ(r.spoiler, "Ein Film.");
    EXPECT_EQ(r.cover, "/tmp/temp.jpg");
    EXPECT_EQ(n.saved, std::vector<std::string>{kJpeg});
    ASSERT_EQ(n.asked.size(), 2u);  // IMDb not asked for a "tt" id, no second request
    // The picture request carries its own size limit, so a huge body is refused instead of filling
    // memory.
    EXPECT_EQ(n.asked[1].max_body, menus::kMaxPoster);
    EXPECT_EQ(n.asked[1].timeout, std::chrono::seconds(5));
    // The key is part of the TMDb addresses, so a log line that quotes one must mask it first.
    for (const auto& line : r.log) EXPECT_EQ(line.find(kEnd.key), std::string::npos);
}

// "geolocation" asks for the country and lower-cases it, RS becoming rs; a failed request, an
// error status or an unusable country falls back to en_US. "original" means an empty language, and
// other texts are used as they stand, which makes the capital G of "Geolocation" an ordinary
// value.
TEST(Lookup, LocaleTable) {
    struct Case {
        const char* language;
        std::optional<Fetched> geo;
        const char* locale;
    };
    const Case cases[] = {
        {"geolocation", ok(R"({"country":"RS"})"), "rs"},
        {"geolocation", ok(R"({"country":"RS"})", 403), "en_US"},
        {"geolocation", ok(R"({"city":"x"})"), "en_US"},
        {"geolocation", ok(R"({"country":null})"), "en_US"},
        {"geolocation", ok("not json"), "en_US"},
        {"geolocation", ok(R"({"country":"RS","x":)" + std::string(100000, '[') + "}"), "en_US"},  // far too deep
        {"geolocation", std::nullopt, "en_US"},
        {"original", std::nullopt, ""},
        {"Geolocation", std::nullopt, "Geolocation"},
    };
    for (const Case& c : cases) {
        FakeNet n;
        // Without an entry FakeNet reports no connection, which is the failed request of the
        // table.
        if (c.geo) n.answers["http://geo/json"] = *c.geo;
        auto in = input();
        in.language = c.language;
        const auto r = menus::run_lookup(in, kEnd, n.net());
        EXPECT_EQ(r.locale, c.locale) << c.language;
        if (std::string(c.language) == "geolocation") EXPECT_EQ(n.asked.front().timeout, std::chrono::seconds(2));
        // The country request comes first when there is one, so the TMDb address is then the
        // second entry. It is recorded although FakeNet has no answer for it.
        const std::string first = r.asked[std::string(c.language) == "geolocation" ? 1 : 0];
        // "&language=" has 10 characters, so the last 10 plus the length of the locale are
        // compared: for rs that is the final 12.
        EXPECT_EQ(first.substr(first.size() - 10 - std::string(c.locale).size()), std::string("&language=") + c.locale);
    }
}

TEST(Lookup, ImdbSearchWhenNoId) {
    FakeNet n;
    // IMDb is asked with the title, year included, and not with the shorter query that the TMDb
    // search uses.
    n.answers["http://imdb/find?s=tt&exact=true&ttype=ft&q=Fight%20Club%20%281999%29"] =
        ok(R"(<script>{"titleId":"tt0137523","x":1}</script>)");
    n.answers[kFindDe] = ok(kFilm);
    n.answers["http://img/t/p/w342/p.jpg"] = ok(kJpeg);
    const auto r = menus::run_lookup(input(""), kEnd, n.net());
    EXPECT_TRUE(n.asked[0].imdb_headers);
    EXPECT_EQ(r.local_name, "Kampfclub");
    // IMDb finds nothing: the search with the query
    FakeNet none;
    // Upper-case TT is not accepted as an id, so IMDb is asked first. That request fails here,
    // which does not end the lookup: it goes on with the TMDb search.
    auto in = input("TT0137523");
    none.answers[kSearchDe] = ok(R"({"results":[{"name":"Serie","overview":"O","poster_path":null}]})");
    const auto s = menus::run_lookup(in, kEnd, none.net());
    EXPECT_EQ(none.asked[1].url, kSearchDe);
    EXPECT_EQ(s.local_name, "Serie");
    EXPECT_EQ(s.cover, "");
    EXPECT_EQ(none.asked.size(), 2u);  // a null poster path asks for no poster
}

// The answer and its effects, from a player holding no results yet.
TEST(Lookup, AnswerAndFailureTable) {
    // The table separates several endings. A first request that fails leaves the title and "No
    // info"; a first answer with an error status or without JSON leaves all three texts empty.
    // Unusable entries and later failures give the file name with "No info" and drop what had been
    // found. A poster answer that is refused costs only the cover.
    const std::string pic = "http://img/t/p/w342/p.jpg";
    // 100 000 arrays in 200 KB: counts as not found
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        const char* name;
        std::map<std::string, Fetched> answers;
        const char* local_name;
        const char* spoiler;
        const char* cover;
    };
    // An empty description triggers the second request, a null one does not. The poster is fetched
    // before it, so in "second request fails after a poster" the picture was already saved, yet
    // the cover ends up empty. A null film title is replaced by the series name while the film's
    // own description is kept.
    const Case cases[] = {
        {"first request fails", {}, "Fight Club (1999)", "No info", ""},
        {"first answer 404", {{kFindDe, ok("{}", 404)}}, "", "", ""},
        {"first answer 403", {{kFindDe, ok("{}", 403)}}, "", "", ""},
        {"first answer not JSON", {{kFindDe, ok("<html>")}}, "", "", ""},
        {"series entry",
         {{kFindDe, ok(R"({"movie_results":[],"tv_results":[{"name":"S","overview":"O","poster_path":"/p.jpg"}]})")},
          {pic, ok(kJpeg)}},
         "S", "O", "/tmp/temp.jpg"},
        {"nothing in either list", {{kFindDe, ok(R"({"movie_results":[],"tv_results":[]})")}}, "fight.club.1999.mkv",
         "No info", ""},
        {"null title falls to the series name",
         {{kFindDe, ok(R"({"movie_results":[{"title":null,"overview":"O","poster_path":null}],"tv_results":[{"name":"S"}]})")}},
         "S", "O", ""},
        {"null overview everywhere", {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":null,"poster_path":null}]})")}},
         "fight.club.1999.mkv", "No info", ""},
        {"overview from the second request",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"","poster_path":null}]})")},
          {kFindRepeat, ok(R"({"movie_results":[{"overview":"English"}]})")}},
         "T", "English", ""},
        {"empty overview in both answers",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"","poster_path":null}]})")},
          {kFindRepeat, ok(R"({"movie_results":[{"overview":""}]})")}},
         "fight.club.1999.mkv", "No info", ""},
        {"second answer 500 keeps the empty description",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"","poster_path":null}]})")},
          {kFindRepeat, ok("", 500)}},
         "fight.club.1999.mkv", "No info", ""},
        {"second answer not JSON",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"","poster_path":null}]})")},
          {kFindRepeat, ok("oops")}},
         "fight.club.1999.mkv", "No info", ""},
        {"second request fails after a poster",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"","poster_path":"/p.jpg"}]})")}, {pic, ok(kJpeg)}},
         "fight.club.1999.mkv", "No info", ""},
        {"poster request fails", {{kFindDe, ok(kFilm)}}, "fight.club.1999.mkv", "No info", ""},
        {"poster answer is an error page", {{kFindDe, ok(kFilm)}, {pic, ok("<html>404</html>", 404)}}, "Kampfclub",
         "Ein Film.", ""},
        {"poster answer is no picture", {{kFindDe, ok(kFilm)}, {pic, ok("<html>hello</html>")}}, "Kampfclub",
         "Ein Film.", ""},
        {"poster too large", {{kFindDe, ok(kFilm)}, {pic, Fetched{false, true, "too large", 0, {}}}}, "Kampfclub",
         "Ein Film.", ""},
        {"number as title", {{kFindDe, ok(R"({"movie_results":[{"title":1984,"overview":2.5,"poster_path":""}]})")}},
         "1984", "2.5", ""},
        {"title nested far too deeply",
         {{kFindDe, ok(R"({"movie_results":[{"title":)" + deep + R"(,"overview":"O","poster_path":null}]})")}},
         "fight.club.1999.mkv", "No info", ""},
        {"poster path nested far too deeply",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"O","poster_path":)" + deep + "}]}")}},
         "fight.club.1999.mkv", "No info", ""},
        {"second answer nested far too deeply",
         {{kFindDe, ok(R"({"movie_results":[{"title":"T","overview":"","poster_path":null}]})")},
          {kFindRepeat, ok(R"({"movie_results":[{"overview":)" + deep + "}]}")}},
         "fight.club.1999.mkv", "No info", ""},
    };
    // Each case gets a new FakeNet, so no answer or saved poster carries over to the next.
    for (const Case& c : cases) {
        FakeNet n;
        n.answers = c.answers;
        const auto r = menus::run_lookup(input(), kEnd, n.net());
        EXPECT_EQ(r.local_name, c.local_name) << c.name;
        EXPECT_EQ(r.spoiler, c.spoiler) << c.name;
        EXPECT_EQ(r.cover, c.cover) << c.name;
        for (const auto& line : r.log) EXPECT_EQ(line.find(kEnd.key), std::string::npos) << c.name;
    }
}

TEST(Lookup, SearchWithEmptyResultsKeepsTheCover) {
    FakeNet n;
    n.answers[kSearchDe] = ok(R"({"results":[]})");
    // With no id and no answer from IMDb the lookup reaches the TMDb search. Its empty list gives
    // the fallback texts, but a cover the caller passed in survives even that.
    auto in = input("");
    in.cover = "/given.jpg";
    const auto r = menus::run_lookup(in, kEnd, n.net());
    EXPECT_EQ(r.spoiler, "No info");
    EXPECT_EQ(r.local_name, "fight.club.1999.mkv");
    EXPECT_EQ(r.cover, "/given.jpg");
}

// What the log hears: a film TMDb does not know is a note, an answer it cannot read an error.
TEST(Lookup, AFilmTmdbDoesNotKnowIsANoteAndAnAnswerWithoutItsMembersAnError) {
    const std::string imdb = "http://imdb/find?s=tt&exact=true&ttype=ft&q=Fight%20Club%20%281999%29";
    // An empty list is a proper answer, even when the series list is absent; only a missing list,
    // a list of the wrong type or an entry without its members counts as unreadable.
    const std::vector<std::string> unknown{"TMDb lookup: TMDb knows no such film"};
    const std::vector<std::string> unreadable{"TMDb lookup: answer: a list, entry or member is missing"};
    struct Case {
        const char* name;
        std::string id, url, answer;
        std::vector<std::string> notes, log;
    } cases[] = {
        {"found by its id: both lists empty", "tt0137523", kFindDe, R"({"movie_results":[],"tv_results":[]})", unknown, {}},
        {"found by its id: the film list alone, empty", "tt0137523", kFindDe, R"({"movie_results":[]})", unknown, {}},
        {"searched by its title: no results", "", kSearchDe, R"({"results":[],"total_results":0})", unknown, {}},
        {"no lists at all", "tt0137523", kFindDe, R"({})", {}, unreadable},
        {"a list that is no list", "", kSearchDe, R"({"results":{}})", {}, unreadable},
        {"an entry without its members", "tt0137523", kFindDe, R"({"movie_results":[{}],"tv_results":[]})", {},
         unreadable},
    };
    for (const Case& c : cases) {
        FakeNet n;
        // The case without an id passes through IMDb first. This page holds no title id, so the
        // lookup moves on to the search without a failed request on the way.
        n.answers[imdb] = ok("<html>No results found</html>");
        n.answers[c.url] = ok(c.answer);
        const auto r = menus::run_lookup(input(c.id), kEnd, n.net());
        EXPECT_EQ(r.spoiler, "No info") << c.name;
        // Notes and log are compared whole, so a line in the wrong one, or an extra line in
        // either, fails the case.
        EXPECT_EQ(r.notes, c.notes) << c.name;
        EXPECT_EQ(r.log, c.log) << c.name;
    }
}

// Values the caller already has are not overwritten and save their requests; only the name still
// comes from TMDb.
TEST(Lookup, GivenDescriptionAndCoverAreKept) {
    FakeNet n;
    n.answers[kFindDe] = ok(kFilm);
    auto in = input();
    in.spoiler = "Given";
    in.cover = "/given.jpg";
    const auto r = menus::run_lookup(in, kEnd, n.net());
    EXPECT_EQ(r.spoiler, "Given");
    EXPECT_EQ(r.cover, "/given.jpg");
    EXPECT_EQ(r.local_name, "Kampfclub");
    EXPECT_EQ(n.asked.size(), 1u);  // no poster, no second request
}

TEST(Lookup, FailedPosterWriteIsTheFailureRow) {
    FakeNet n;
    n.answers[kFindDe] = ok(kFilm);
    n.answers["http://img/t/p/w342/p.jpg"] = ok(kJpeg);
    // A poster that cannot be stored counts as a failure of the whole lookup, so the name and
    // description already found are dropped as well. That is harsher than an answer that is no
    // picture, which keeps them.
    n.save_ok = false;
    const auto r = menus::run_lookup(input(), kEnd, n.net());
    EXPECT_EQ(r.spoiler, "No info");
    EXPECT_EQ(r.local_name, "fight.club.1999.mkv");
    EXPECT_EQ(r.cover, "");
}

TEST(Lookup, WithoutKeyNoRequest) {
    FakeNet n;
    auto e = kEnd;
    e.key.clear();
    // No id and "geolocation" would each call for a request before TMDb is reached, so the empty
    // list of requests shows that the key is checked before either of them.
    auto in = input("");
    in.language = "geolocation";
    const auto r = menus::run_lookup(in, e, n.net());
    EXPECT_TRUE(n.asked.empty());
    EXPECT_EQ(r.spoiler, "No info");
    EXPECT_EQ(r.local_name, "Fight Club (1999)");
    EXPECT_EQ(r.cover, "");
    // a setting, not a failure
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.notes, std::vector<std::string>{"TMDb lookup: no TMDb key set, no request made"});
}

TEST(Lookup, NoTimeOutNoRequest) {
    FakeNet n;
    // The answer is ready on purpose: if a request were made, the description would be found and
    // the last check would fail.
    n.answers[kFindDe] = ok(kFilm);
    auto in = input();
    in.timeout_seconds = 0;
    const auto r = menus::run_lookup(in, kEnd, n.net());
    EXPECT_TRUE(n.asked.empty());
    EXPECT_EQ(r.spoiler, "No info");
}

TEST(PosterFile, ReplacesALinkInsteadOfFollowingIt) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("kiv-poster-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path victim = dir / "victim";
    // The unnamed stream closes at the end of the statement, so the content is on disk before
    // anything else touches the file.
    std::ofstream(victim) << "keep";
    const fs::path poster = dir / "temp.jpg";
    // The link stands where the poster will go. Opening that path for writing would follow it and
    // overwrite the victim, so the writer has to replace the directory entry itself.
    fs::create_symlink(victim, poster);
    std::string error;
    ASSERT_TRUE(menus::write_poster(poster.string(), kJpeg, error)) << error;
    EXPECT_FALSE(fs::is_symlink(poster));
    std::ifstream v(victim), p(poster, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "keep");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(p), {}), kJpeg);
    // Two entries, the victim and the poster; a temporary file left by the writer would make it
    // three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // nothing left behind
    // A missing directory is not created: the write returns false and fills in the error text.
    EXPECT_FALSE(menus::write_poster((dir / "missing" / "temp.jpg").string(), kJpeg, error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}
