#include "core/filemanager/opening.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace fm = kiv::filemanager;

TEST(Opening, ExtensionAfterTheLastDotOfTheName) {
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/media/hdd/Film.MKV", "MKV"},
        {"/media/hdd/show.part1.ts", "ts"},
        {"/home/root/.profile", ""},        // a leading dot starts none
        {"/home/root/..hidden", ""},
        {"/home/root/..x.ts", "ts"},
        {"/home/root/name.", ""},
        {"/media/hdd/v1.2/README", ""},     // a dot in a folder name is not the file's
        {"archive.tar.gz", "gz"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::extension_of(c.path), c.extension) << c.path;
}

TEST(Opening, NameAndFolderOfAPath) {
    EXPECT_EQ(fm::folder_part("/media/hdd/movies/a.mkv"), "/media/hdd/movies");
    EXPECT_EQ(fm::folder_part("/a.mkv"), "/");
    EXPECT_EQ(fm::folder_part("//a.mkv"), "//");
    EXPECT_EQ(fm::folder_part("/media/hdd//a.mkv"), "/media/hdd");
    EXPECT_EQ(fm::folder_part("a.mkv"), "");
}

TEST(Opening, FirstCollectionThatHoldsTheExtensionDecides) {
    // "ts" sits in two collections here: films come first, then music, then texts.
    const std::map<std::string, std::set<std::string>> collections = {
        {"EXTENSIONS_MOVIE", {"mkv", "ts"}}, {"EXTENSIONS_MUSIC", {"mp3", "ts", "txt"}},
        {"EXTENSIONS_TEXT", {"txt"}},         {"EXTENSIONS_PICTURE", {"png"}},
        {"EXTENSIONS_IPK", {"ipk"}},          {"EXTENSIONS_SCRIPT", {"sh"}},
        {"EXTENSIONS_ZIP", {"zip"}},          {"EXTENSIONS_TAR", {"gz"}},
        {"EXTENSIONS_RAR", {"rar"}},          {"EXTENSIONS_ARCHIVE", {"7z"}},
    };
    auto kind = [&](const std::string& ext) {
        return fm::classify([&](const char* name) { return collections.at(name).count(ext) > 0; });
    };
    EXPECT_EQ(kind("ts"), fm::FileKind::Film);
    EXPECT_EQ(kind("txt"), fm::FileKind::Music);
    EXPECT_EQ(kind("png"), fm::FileKind::Picture);
    EXPECT_EQ(kind("ipk"), fm::FileKind::Package);
    EXPECT_EQ(kind("sh"), fm::FileKind::Script);
    for (const char* archive : {"zip", "gz", "rar", "7z"}) EXPECT_EQ(kind(archive), fm::FileKind::Archive);
    EXPECT_EQ(kind(""), fm::FileKind::Other);
    EXPECT_EQ(kind("MKV"), fm::FileKind::Other);   // the caller lower-cases
}

TEST(Opening, TransportStreamsAndFallbackBackEnds) {
    for (const char* ts : {"ts", "stream", "tsv", "m2ts", "mts"}) EXPECT_TRUE(fm::is_transport_stream(ts));
    for (const char* other : {"mkv", "TS", "", "m2t"}) EXPECT_FALSE(fm::is_transport_stream(other));
    EXPECT_EQ(fm::fallback_backend(true), 1);
    EXPECT_EQ(fm::fallback_backend(false), 5002);
}
