#include "core/filemanager/labels.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/text.h"

namespace fm = kiv::filemanager;

namespace {

// 10 pixels per code point, as the host stand-in measures a 20-point font.
int width10(const std::string& s) { return 10 * static_cast<int>(kiv::text::code_points(s).size()); }

struct Measured {
    std::vector<std::string> seen;
    std::function<int(const std::string&)> fn() {
        return [this](const std::string& s) {
            seen.push_back(s);
            return width10(s);
        };
    }
};

std::string shorten(const std::string& path, int w, Measured* m = nullptr) {
    Measured local;
    Measured& mm = m ? *m : local;
    return fm::truncate_path(path, [w] { return w; }, mm.fn());
}

}  // namespace

TEST(TruncatePath, KeepsWhatFitsAndStripsTrailingSlashes) {
    struct Case {
        const char* path;
        int width;
        const char* expected;
    } cases[] = {
        {"/media/hdd/", 1000, "/media/hdd"},
        {"/media/hdd///", 1000, "/media/hdd"},
        {"/", 0, "/"},
        {"/media/hdd", 100, "/media/hdd"},  // width equal to the label: not shortened
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten(c.path, c.width), c.expected) << c.path;
}

TEST(TruncatePath, PhaseOneDropsLeadingComponents) {
    // "/media/hdd/movie/Series" is 23 wide; the candidates in order are
    // //media/hdd/movie/Series, /media/hdd/movie/Series, /.../hdd/movie/Series (21),
    // /.../.../movie/Series (21), /.../.../.../Series (19).
    Measured m;
    EXPECT_EQ(shorten("/media/hdd/movie/Series/", 210, &m), "/.../hdd/movie/Series");
    std::vector<std::string> expected = {"/media/hdd/movie/Series", "//media/hdd/movie/Series",
                                         "/media/hdd/movie/Series", "/.../hdd/movie/Series"};
    EXPECT_EQ(m.seen, expected);
    EXPECT_EQ(shorten("/media/hdd/movie/Series", 190), "/.../.../.../Series");
}

TEST(TruncatePath, PhaseTwoCutsTheLastComponent) {
    // Prefix ".../.../.../..." is 15 wide: a tail must be strictly below w - 150 pixels.
    Measured m;
    EXPECT_EQ(shorten("/media/hdd/movie/Series", 185, &m), ".../.../.../...ies");
    // One measurement for the prefix, then tails "Series", "eries", "ries", "ies".
    ASSERT_GE(m.seen.size(), 5u);
    EXPECT_EQ(m.seen[m.seen.size() - 5], ".../.../.../...");
    EXPECT_EQ(m.seen.back(), "ies");
    // A tail exactly w - prefix wide ("ies" at 180) is refused.
    EXPECT_EQ(shorten("/media/hdd/movie/Series", 180), ".../.../.../...es");
    // Nothing fits at all: the stripped path.
    EXPECT_EQ(shorten("/media/hdd/movie/Series/", 150), "/media/hdd/movie/Series");
    // Tails are cut by code point, not by byte.
    EXPECT_EQ(shorten("/media/hdd/\u010d\u0107\u017e\u0161\u0111\u010d\u0107\u017e\u0161\u0111", 150),
              ".../.../...\u017e\u0161\u0111");
}

TEST(TruncatePath, FailingMeasurementGivesThePathAsItStood) {
    int calls = 0;
    auto measure = [&](const std::string&) -> int {
        if (++calls > 1) throw std::runtime_error("gone");
        return 1000;
    };
    EXPECT_EQ(fm::truncate_path("/media/hdd/", [] { return 10; }, measure), "/media/hdd");
    EXPECT_EQ(fm::truncate_path("/a/", [] () -> int { throw 1; }, width10), "/a");
}

