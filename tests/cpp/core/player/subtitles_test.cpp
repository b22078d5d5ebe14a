#include "core/player/subtitles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace player = kiv::player;
namespace fs = std::filesystem;

TEST(DelayStep, StepsLimitsAndTexts) {
    struct Case {
        long long from;
        bool plus, zero;
        long long delay;
        const char* status;
    };
    const Case cases[] = {
        {0, true, false, 200, "Delayed by: 200:neg"},
        {1000, true, false, 1200, "Delayed by: 1200:neg"},
        {-400, true, false, -200, "Ahead by: 200:neg"},
        {400, false, false, 200, "Delayed by: 200:pos"},
        {-200, true, false, 0, ": 0:neg"},
        {200, false, false, 0, ": 0:pos"},
        {1400, true, true, 1400, "Delayed by: 1400:neg"},
        {59800, true, false, 60000, "Delayed by: 60000:neg"},
        {60000, true, false, 60000, "Delayed by: 60000:neg"},
        {-59800, false, false, -60000, "Ahead by: 60000:pos"},
        {-60000, false, false, -60000, "Ahead by: 60000:pos"},
    };
    for (const Case& c : cases) {
        const player::DelayStep s = player::delay_step(c.from, c.plus, c.zero, "Delayed by", "Ahead by");
        EXPECT_EQ(s.delay, c.delay) << c.from;
        EXPECT_EQ(s.status, c.status) << c.from;
    }
    // the limit's text is fixed, the others are translated
    EXPECT_EQ(player::delay_step(60000, true, false, "X", "Y").status, "Delayed by: 60000:neg");
    EXPECT_EQ(player::delay_step(59800, true, false, "X", "Y").status, "X: 60000:neg");
}

TEST(LocalSubtitles, StemAndExtension) {
    EXPECT_EQ(player::subtitle_stem("/m/Film.2019.mkv"), "/m/Film.2019");
    EXPECT_EQ(player::subtitle_stem("/m.d/Film"), "/m.d/Film");
    EXPECT_EQ(player::subtitle_stem("Film.mkv"), "Film");
    EXPECT_EQ(player::subtitle_stem("/m/.hidden"), "/m/");
    EXPECT_TRUE(player::is_webvtt("/m/Film.en.vtt"));
    EXPECT_FALSE(player::is_webvtt("/m/Film.VTT"));
    EXPECT_FALSE(player::is_webvtt("/m.vtt/Film"));
}

TEST(LocalSubtitles, PickFiltersAndSortsStably) {
    struct Case {
        const char* film;
        std::vector<std::string> listed;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"/m/Film.mkv", {"/m/Film.vtt", "/m/Film.en.srt", "/m/Film.srt", "/m/Film.mkv"}, "/m/Film.srt"},
        {"/m/Film.mkv", {"/m/Film.vtt", "/m/Film.mkv"}, "/m/Film.vtt"},
        {"/m/Film.mkv", {"/m/Film.sub", "/m/Film.vtt"}, "/m/Film.sub"},
        {"/m/Film.mkv", {"/m/Film.SRT", "/m/Film.mkv", "/m/Film.nfo"}, std::nullopt},
        {"/m/Film.mkv", {}, std::nullopt},
        // a folder whose name holds "sub" or "srt" lets nothing else in: the film is no subtitle
        {"/subs/Film.mkv", {"/subs/Film.mkv", "/subs/Film.vtt"}, "/subs/Film.vtt"},
        // every key ends at the folder's "srt": the listing order decides
        {"/srt/Film.mkv", {"/srt/Film.vtt", "/srt/Film.srt"}, "/srt/Film.vtt"},
        {"/m/Film.mkv", {"/m/Film.srt.bak", "/m/Film.srtx"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(player::pick_subtitle(c.film, c.listed), c.chosen) << c.film;
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kiv-subs-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
    fs::path dir_;
};

TEST_F(Folder, CandidatesAreTheFilesNamedAfterTheFilmTakenLiterally) {
    for (const char* n : {"Film [1080p].mkv", "Film [1080p].srt", "Film 1.srt", "Other.srt", ".Film [1080p].srt"})
        touch(n);
    fs::create_directory(dir_ / "Film [1080p].d");
    const std::string film = (dir_ / "Film [1080p].mkv").string();
    auto found = player::subtitle_candidates(film);
    std::sort(found.begin(), found.end());
    const std::string base = dir_.string() + "/";
    EXPECT_EQ(found, (std::vector<std::string>{base + "Film [1080p].d", base + "Film [1080p].mkv",
                                               base + "Film [1080p].srt"}));
    EXPECT_EQ(player::pick_subtitle(film, player::subtitle_candidates(film)), base + "Film [1080p].srt");
    EXPECT_TRUE(player::subtitle_candidates(dir_.string() + "/missing/Film.mkv").empty());
    EXPECT_TRUE(player::subtitle_candidates("http://host/Film.mkv").empty());
}

TEST_F(Folder, HiddenEntriesOnlyForAHiddenStem) {
    touch(".Film.srt");
    touch("Film.srt");
    auto hidden = player::subtitle_candidates((dir_ / ".Film.mkv").string());
    EXPECT_EQ(hidden, std::vector<std::string>{(dir_ / ".Film.srt").string()});
    auto everything = player::subtitle_candidates((dir_ / ".mkv").string());  // the stem is the folder
    EXPECT_EQ(everything, std::vector<std::string>{(dir_ / "Film.srt").string()});
}

TEST_F(Folder, AListingInSlicesFindsWhatTheWholeOneFinds) {
    for (int i = 0; i < 300; ++i) touch("clip" + std::to_string(i) + ".mkv");
    for (const char* n : {"Film.srt", "Film.en.srt", "Film.vtt"}) touch(n);
    const std::string film = (dir_ / "Film.mkv").string();
    player::CandidateListing listing(film);
    int steps = 0;
    while (!listing.step(std::chrono::microseconds(0))) ++steps;
    EXPECT_GE(steps, 3);  // a step with no time left still lists a run of entries
    EXPECT_EQ(listing.candidates(), player::subtitle_candidates(film));
    EXPECT_EQ(listing.candidates().size(), 3u);

    player::CandidateListing missing(dir_.string() + "/missing/Film.mkv");
    EXPECT_TRUE(missing.complete());
    EXPECT_TRUE(missing.candidates().empty());
}
