/*
 * Checks rules for pictures on plain values: which names count, how each is read, where it is
 * centred, and how a list is counted and searched. Tables of cases hold the expected results, and
 * a failed row prints its input. Only the listing test touches the disk, in a temporary folder
 * that it makes and removes itself.
 */
#include "core/filemanager/pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fm = kiv::filemanager;

// Only the ending counts, in either case. The jpg, jpeg and png endings need their dot, so "xjpg"
// is refused; gif and bmp do not, so "photobmp" passes.
TEST(Pictures, Filter) {
    struct Case {
        const char* name;
        bool picture;
    } cases[] = {
        {"a.jpg", true},     {"PHOTO.JPG", true}, {"x.png", true},      {"x.Jpeg", true},
        {"x.jpeg", true},    {"anim.gif", true},  {"photobmp", true},   {"pregif", true},
        {"x.bmp", true},     {"x.tif", false},    {"x.jpg.txt", false}, {"jpg", false},
        {"xjpg", false},     {"png", false},      {"", false},          {"\xc3\xa9t\xc3\xa9.PNG", true},
    };
    for (const auto& c : cases) EXPECT_EQ(fm::is_picture_name(c.name), c.picture) << c.name;
}

// The last four characters decide, dot included: "photobmp" ends in "obmp" and goes Direct,
// although the filter above takes it as a picture.
TEST(Pictures, Road) {
    using R = fm::Road;
    struct Case {
        const char* name;
        bool stretch;
        R road;
    } cases[] = {
        {"/p/a.GIF", false, R::Decoder}, {"/p/a.bmp", false, R::Decoder}, {"/p/a.jpg", false, R::Direct},
        {"/p/a.jpeg", false, R::Direct},  // its last four characters are "jpeg"
        {"/p/a.png", true, R::Decoder},   {"/p/photobmp", false, R::Direct}, {"gif", false, R::Direct},
    };
    for (const auto& c : cases) EXPECT_EQ(fm::road_of(c.name, c.stretch), c.road) << c.name;
}

TEST(Pictures, LoaderByTheKindTheLibraryRead) {
    using L = fm::Loader;
    struct Case {
        const char* format;
        L loader;
    } cases[] = {
        {"PNG", L::Png},      {"JPEG", L::Jpeg}, {"MPO", L::Jpeg},  // a camera's JPEG with a second picture
        {"GIF", L::Decoder},  {"BMP", L::Decoder}, {"TIFF", L::None}, {"WEBP", L::None}, {"", L::None},
        {"png", L::None},     // the library names its kinds in capitals
    };
    for (const auto& c : cases) EXPECT_EQ(fm::loader_of(c.format), c.loader) << c.format;
}

// On 1920x1080, 801x601 leaves 1119 and 479, halved to 559 and 239. A width of 1920 or more gives
// 0, 0 even for a picture 10 high, while too great a height zeroes y alone: 1000x1200 stays at x
// 460.
TEST(Pictures, CentredOnTheScreenWithHalvesDropped) {
    struct Case {
        int w, h, x, y;
    } cases[] = {
        {800, 600, 560, 240}, {801, 601, 559, 239}, {2000, 500, 0, 0},   {1000, 1200, 460, 0},
        {1920, 10, 0, 0},     {1919, 1079, 0, 0},   {1, 1, 959, 539},    {1918, 1080, 1, 0},
    };
    for (const auto& c : cases) {
        const auto o = fm::centred(c.w, c.h);
        EXPECT_EQ(o.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(o.y, c.y) << c.w << "x" << c.h;
    }
}

TEST(Pictures, PositionTextAndPlace) {
    EXPECT_EQ(fm::position_text(2, 12, "of"), "3 of 12");
    EXPECT_EQ(fm::position_text(0, 0, "von"), "1 von 0");
    const std::vector<std::string> paths = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
    EXPECT_EQ(fm::place_of(paths, "/p/c.jpg"), 2u);
    // A path that is not listed gives 0, the same answer as the first picture's.
    EXPECT_EQ(fm::place_of(paths, "/p/gone.jpg"), 0u);
}

TEST(Pictures, ListingKeepsTheFoldersOrderAndFullPaths) {
    char tmpl[] = "/tmp/kiv-pictures-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    for (const char* n : {"b.png", "notes.txt", "A.JPG", "sub.gif", "c.tif"}) std::ofstream(dir + "/" + n) << "x";
    ::mkdir((dir + "/folder.png").c_str(), 0755);  // entries are not tested for being files
    auto found = fm::list_pictures(dir);
    auto with_slash = fm::list_pictures(dir + "/");
    EXPECT_EQ(found, with_slash);
    // The folder's own order depends on the file system, so a sorted copy is compared; capitals
    // sort first.
    std::vector<std::string> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{dir + "/A.JPG", dir + "/b.png", dir + "/folder.png", dir + "/sub.gif"}));
    EXPECT_TRUE(fm::list_pictures(dir + "/missing").empty());
    std::system(("rm -rf '" + dir + "'").c_str());
}
