// The texts that carry numbers and the letters compared without case, under the locales the host
// sets from the user's language: German writes a decimal comma, Turkish lower-cases "I" to a
// dotless i. The locales are made with localedef into a folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "core/filemanager/scripts.h"
#include "core/filemanager/sizes.h"
#include "core/player/menus.h"
#include "core/player/numbers.h"
#include "core/player/offset.h"
#include "core/player/resume.h"
#include "core/player/stream_info.h"
#include "core/shell.h"
#include "core/sysinfo/texts.h"
#include "core/text.h"
#include "core/tracks/quickmenu.h"

namespace fs = std::filesystem;

namespace {

// Sets LC_NUMERIC and LC_CTYPE to `name` as the host does, and gives back the C locale after.
class UserLocale : public ::testing::Test {
protected:
    void use(const std::string& name) {
        std::string pattern = (fs::temp_directory_path() / "kiv-locale-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const std::string source = name.substr(0, name.find('.'));
        const std::string line = "localedef -i " + kiv::shell::quote(source) + " -f UTF-8 -- " +
                                 kiv::shell::quote((folder_ / name).string()) + " >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0) GTEST_SKIP() << "localedef cannot make " << name << " here";
        ::setenv("LOCPATH", folder_.c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, name.c_str()) || !std::setlocale(LC_CTYPE, name.c_str()))
            GTEST_SKIP() << name << " made by localedef does not load";
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_CTYPE, "C");
        ::unsetenv("LOCPATH");
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

private:
    fs::path folder_;
};

std::string printf_of(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

}  // namespace

// A skip or a failed assertion in `use` ends only the helper: the test ends there too.
#define USE_LOCALE(name)                                \
    do {                                                \
        use(name);                                      \
        if (IsSkipped() || HasFatalFailure()) return;   \
    } while (false)

TEST_F(UserLocale, GermanNumbersKeepTheirPoint) {
    USE_LOCALE("de_DE.UTF-8");
    ASSERT_EQ(printf_of(2.0), "2,0");  // the locale is in force: the C library writes a comma

    EXPECT_EQ(kiv::text::fixed(2.0, 1), "2.0");
    EXPECT_EQ(kiv::text::parse_number("23.976"), 23.976);
    EXPECT_EQ(kiv::text::parse_number("23,976"), std::nullopt);

    EXPECT_EQ(kiv::filemanager::human_size(2097152ULL), "2.0 MiB");
    EXPECT_EQ(kiv::filemanager::human_size(1536ULL * 1024 * 1024), "1.5 GiB");
    EXPECT_EQ(kiv::sysinfo::human_size(1536, 1), "1.5 KB");
    EXPECT_EQ(kiv::sysinfo::uptime_text("90061.75 12.5\n"), "1d  1h:01m");
    EXPECT_EQ(kiv::player::percentage_text(1, 3), "33.33");
    EXPECT_EQ(kiv::player::round_to(12.3456, 2), 12.35);
    EXPECT_EQ(kiv::player::offset_status("Delay: 1500.5 :pos")->line, "Delay 1.5s");
    EXPECT_EQ(kiv::player::menus::measured_fps(23976), 23.976);
    EXPECT_EQ(kiv::player::menus::unsupported_fps_line(23.9), "[getFps] unsupported fps: 23.9000!");
    EXPECT_EQ(kiv::tracks::fps_text(23976), "23.976");
    EXPECT_EQ(kiv::tracks::fps_label_text(kiv::tracks::fps_text(25000)), "25");
    EXPECT_EQ(kiv::player::snap_aspect(2.1), "2.10:1");
    const auto line = kiv::player::report_line(
        R"({"streams": [{"codec_type": "video", "width": 1920, "height": 1080, "avg_frame_rate": "24000/1001",
            "codec_name": "h264"}], "format": {"bit_rate": "12345678"}})");
    ASSERT_TRUE(std::holds_alternative<std::string>(line));
    EXPECT_EQ(std::get<std::string>(line), "1920x1080 | 16:9 | 23.976 | h264 | SDR | 12.35 Mbps");
}

TEST_F(UserLocale, TurkishLettersCompareAsAscii) {
    USE_LOCALE("tr_TR.UTF-8");
    ASSERT_NE(std::tolower('I'), 'i');  // the locale is in force: "I" is no capital "i" here

    EXPECT_EQ(kiv::text::ascii_lower("TRAILER.MKV"), "trailer.mkv");
    EXPECT_TRUE(kiv::player::is_trailer("Film - TRAILER", ""));
    EXPECT_TRUE(kiv::player::is_trailer("", "OFFICIAL TRAILER"));
    EXPECT_EQ(kiv::filemanager::script_interpreter("/media/hdd/INSTALL.SH"), "sh");
}
