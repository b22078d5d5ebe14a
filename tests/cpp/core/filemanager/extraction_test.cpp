#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/filemanager/archives.h"
#include "core/filemanager/properties.h"
#include "core/filemanager/scripts.h"
#include "core/filemanager/sources.h"

namespace fm = kiv::filemanager;
using fm::ArchiveTool;

TEST(Properties, ExtensionOverTheWholePath) {
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/media/hdd/Film.MKV", "MKV"},
        {"/media/hdd/a.tar.gz", "gz"},
        {"/media/hdd/README", "/media/hdd/README"},          // no dot anywhere: the whole path
        {"/media/hdd/v1.2/README", "2/README"},              // the folder's dot counts
        {"/media/hdd/name.", ""},
        {"/media/hdd/.profile", "profile"},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::after_last_dot(c.path), c.extension) << c.path;
    EXPECT_EQ(fm::without_trailing_slash("/media/hdd/movies/"), "/media/hdd/movies");
    EXPECT_EQ(fm::without_trailing_slash("/media/hdd//"), "/media/hdd/");
    EXPECT_EQ(fm::without_trailing_slash("/media/hdd/x"), "/media/hdd/x");
    EXPECT_FALSE(fm::asks_before_opening_as_text(20971520));
    EXPECT_TRUE(fm::asks_before_opening_as_text(20971521));
    const auto rows = fm::properties_popup();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "get_regular_file_info");
    EXPECT_EQ(rows[1].label, "Metadata Info");
}

TEST(Extraction, ToolByTheFirstCollectionThatHoldsTheExtension) {
    const std::set<std::string> zip{"zip"}, tar{"tar", "gz"}, rar{"rar"}, seven{"7z"}, ipk{"ipk"};
    auto tool_of = [&](const std::string& ext) {
        return fm::archive_tool([&](const char* collection) {
            const std::string c = collection;
            const auto& set = c == "EXTENSIONS_ZIP" ? zip : c == "EXTENSIONS_TAR" ? tar : c == "EXTENSIONS_RAR" ? rar
                              : c == "EXTENSIONS_ARCHIVE"                          ? seven
                                                                                   : ipk;
            return set.count(ext) > 0;
        });
    };
    EXPECT_EQ(tool_of("zip"), ArchiveTool::Zip);
    EXPECT_EQ(tool_of("gz"), ArchiveTool::Tar);
    EXPECT_EQ(tool_of("rar"), ArchiveTool::Rar);
    EXPECT_EQ(tool_of("7z"), ArchiveTool::SevenZip);
    EXPECT_EQ(tool_of("ipk"), std::nullopt);
    EXPECT_EQ(tool_of("txt"), std::nullopt);
}

TEST(Extraction, LinesWithPlainNamesAndWithNamesThatWouldBreakOut) {
    const char* a = "/media/hdd/downloads/a b.zip";
    const char* d = "/media/hdd/out/";
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Zip, a, d), "unzip -o '/media/hdd/downloads/a b.zip' -d '/media/hdd/out/'");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Tar, a, d), "tar -xvf '/media/hdd/downloads/a b.zip' -C '/media/hdd/out/'");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Rar, a, d), "unrar x '/media/hdd/downloads/a b.zip' '/media/hdd/out/' -o+");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::SevenZip, a, d), "7za x '/media/hdd/downloads/a b.zip' -o'/media/hdd/out/' -y");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::Tar, "/m/it's;$(reboot).tar", "/m/o'ut/"),
              "tar -xvf '/m/it'\\''s;$(reboot).tar' -C '/m/o'\\''ut/'");
    EXPECT_EQ(fm::extraction_line(ArchiveTool::SevenZip, "/m/x.7z", "/m/a'b/"), "7za x '/m/x.7z' -o'/m/a'\\''b/' -y");
    EXPECT_EQ(fm::echo_then("Extracting, please wait...", "tar -xvf '/a.tar' -C '/'"),
              "echo Extracting, please wait...\ntar -xvf '/a.tar' -C '/'");
}

TEST(Extraction, TheWaitingMessageStaysOneHarmlessWord) {
    struct Case {
        const char* message;
        const char* command;
    } cases[] = {
        {"Extracting, please wait...", "echo Extracting, please wait..."},
        {"\u00abPlease wait...\u00bb", "echo \u00abPlease wait...\u00bb"},
        {"L'extraction, patientez...", "echo 'L'\\''extraction, patientez...'"},
        {"Bitte warten (1 $(reboot))", "echo 'Bitte warten (1 $(reboot))'"},
        {"", "echo ''"},
    };
    for (const Case& c : cases) EXPECT_EQ(fm::echo_command(c.message), c.command) << c.message;
}

TEST(Scripts, InterpreterBySuffixInAnyCase) {
    struct Case {
        const char* path;
        const char* interpreter;  // nullptr: none
    } cases[] = {
        {"/media/hdd/tools/backup.sh", "sh"}, {"/x/RUN.SH", "sh"},   {"/x/Fix.PY", "python"},
        {"/x/a.Py", "python"},                {"/x/a.pyc", nullptr}, {"/x/sh", nullptr},
        {"/x/a.bash", nullptr},               {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = fm::script_interpreter(c.path);
        if (c.interpreter)
            EXPECT_EQ(got, c.interpreter) << c.path;
        else
            EXPECT_EQ(got, std::nullopt) << c.path;
    }
    EXPECT_EQ(fm::script_line("sh", "/media/hdd/tools/backup.sh"), "sh '/media/hdd/tools/backup.sh'");
    EXPECT_EQ(fm::script_line("python", "/home/root/my 'x'.py"), "python '/home/root/my '\\''x'\\''.py'");
    EXPECT_EQ(fm::package_entry("/media/usb/tool_1.0_all.ipk"), "'/media/usb/tool_1.0_all.ipk'");
    EXPECT_EQ(fm::package_entry("/media/usb/a';reboot;'.ipk"), "'/media/usb/a'\\'';reboot;'\\''.ipk'");
}

TEST(Sources, SectionIsTheThirdField) {
    EXPECT_EQ(fm::remote_section("/net/Name/"), "Name");
    EXPECT_EQ(fm::remote_section("/top/My Drive/sub/"), "My Drive");
    EXPECT_EQ(fm::remote_section("//"), "");
    EXPECT_EQ(fm::remote_section("/net"), std::nullopt);
    EXPECT_EQ(fm::remote_section("dodaj_novi_izvor"), std::nullopt);
}
