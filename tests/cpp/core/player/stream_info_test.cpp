/*
 * Checks the one-line summary of a video's technical data, built in two ways. report_line reads a
 * JSON report and gives the line, a mark for no video, or a mark for unreadable input;
 * fallback_line builds a similar line from service facts. Most tests wrap a few JSON members with
 * report(), flatten the outcome with line() and compare text. Parts that cannot be determined drop
 * out together with their separator, so a bare report leaves just SDR.
 */
#include "core/player/stream_info.h"

#include <gtest/gtest.h>

#include <string>

namespace player = kiv::player;

namespace {
// A report with one video stream of the given members (JSON text without braces) and a format
// record.
std::string report(const std::string& video, const std::string& format = "") {
    // The audio stream comes first, so the video stream has to be found by its type, and aac must
    // not turn up in a line. The comma is added only when members follow, as JSON allows no
    // trailing one.
    return R"({"streams": [{"codec_type": "audio", "codec_name": "aac"}, {"codec_type": "video")" +
           (video.empty() ? "" : ", " + video) + "}], \"format\": {" + format + "}}";
}

// Flattens the result into text so that the tables can compare every outcome alike. The bracketed
// words stand for the two outcomes that carry no line.
std::string line(const std::string& json) {
    auto r = player::report_line(json);
    if (auto* s = std::get_if<std::string>(&r)) return *s;
    if (std::holds_alternative<player::NoVideo>(r)) return "<no video>";
    return "<unreadable>";
}
}  // namespace

TEST(SnapAspect, CinemaRatiosAndTheirEdges) {
    // 2.39 takes precedence over 2.40, even for exactly 2.40. At 2.47, about 0.08 away from 2.39,
    // the answer is 2.40:1, and at 2.48 the ratio stands for itself with two decimals.
    const std::pair<double, const char*> cases[] = {
        {4.0 / 3.0, "4:3"},   {16.0 / 9.0, "16:9"}, {1.85, "1.85:1"},  {2.0, "2.00:1"},
        {2.40, "2.39:1"},     {2.47, "2.40:1"},     {2.475, "2.40:1"}, {2.48, "2.48:1"},
        {2.5, "2.50:1"},      {1.25, "1.25:1"},     {3840.0 / 1600.0, "2.39:1"},
        {2.32, "2.39:1"},     {2.31, "2.31:1"},     // 2.39 - 2.31 is 0.08 and a little more
    };
    for (const auto& [ratio, text] : cases) EXPECT_EQ(player::snap_aspect(ratio), text) << ratio;
}

TEST(ReportLine, TheWorkedExample) {
    // 24000 / 1001 is 23.97602..., shown with three decimals, and 9876543 bits a second round to
    // 9.88 million. The depth comes from the pixel format and HDR10 from the transfer smpte2084.
    EXPECT_EQ(line(report(R"("codec_name": "hevc", "profile": "Main 10", "width": 3840, "height": 2160,
                              "display_aspect_ratio": "16:9", "avg_frame_rate": "24000/1001",
                              "color_transfer": "smpte2084", "pix_fmt": "yuv420p10le")",
                          R"("bit_rate": "9876543")")),
              "3840x2160 | 16:9 | 23.976 | hevc | 10-bit | HDR10 | 9.88 Mbps");
}

TEST(ReportLine, FrameRates) {
    // An empty avg_frame_rate counts as missing and lets r_frame_rate in, while 0/0 counts as
    // given. A rate with no denominator or below zero yields no part.
    const std::pair<const char*, const char*> cases[] = {
        {R"("avg_frame_rate": "24000/1001")", "23.976"},
        {R"("avg_frame_rate": "25/1")", "25.000"},
        {R"("avg_frame_rate": "30000/1001")", "29.970"},
        {R"("avg_frame_rate": "0/0", "r_frame_rate": "25/1")", ""},  // no fallback once given
        {R"("avg_frame_rate": "", "r_frame_rate": "25/1")", "25.000"},
        {R"("r_frame_rate": "50/1")", "50.000"},
        {R"("avg_frame_rate": "25")", ""},
        {R"("avg_frame_rate": "a/b")", ""},
        {R"("avg_frame_rate": "-25/1")", ""},
    };
    for (const auto& [members, fps] : cases) {
        const std::string got = line(report(members));
        EXPECT_EQ(got, std::string(*fps ? std::string(fps) + " | SDR" : "SDR")) << members;
    }
}

TEST(ReportLine, AspectFromTheRatioOrTheSize) {
    // A usable ratio in the report beats the size, with a slash or a colon alike. 4/0 is unusable,
    // so 1920 / 1080 decides; with no size either, the part is left out.
    const std::pair<const char*, const char*> cases[] = {
        {R"("width": 1920, "height": 1080, "display_aspect_ratio": "16:9")", "1920x1080 | 16:9 | SDR"},
        {R"("width": 720, "height": 576)", "720x576 | 1.25:1 | SDR"},
        {R"("width": 3840, "height": 1600)", "3840x1600 | 2.39:1 | SDR"},
        {R"("width": 1920, "height": 1080, "display_aspect_ratio": "4/3")", "1920x1080 | 4:3 | SDR"},
        {R"("width": 1920, "height": 1080, "display_aspect_ratio": "4/0")", "1920x1080 | 16:9 | SDR"},
        {R"("display_aspect_ratio": "x/3")", "SDR"},
        {R"("width": 0, "height": 1080)", "SDR"},
    };
    for (const auto& [members, expected] : cases) EXPECT_EQ(line(report(members)), expected) << members;
}

TEST(ReportLine, BitRates) {
    struct Case {
        const char* format;
        const char* video;
        const char* part;
    };
    // The format's rate is asked first. Empty or 0 passes the question on to the video stream, but
    // text that is no number ends the search. 4000 is 0.004 Mbps, which rounds to 0.0 and is left
    // out.
    const Case cases[] = {
        {R"("bit_rate": "5000000")", "", "5.0 Mbps"},
        {R"("bit_rate": "4000")", "", ""},                                   // rounds to 0.0
        {R"("bit_rate": "abc")", R"("bit_rate": "8000000")", ""},            // no other source then
        {"", R"("bit_rate": "8000000")", "8.0 Mbps"},
        {R"("bit_rate": "")", R"("avg_bit_rate": 12345678)", "12.35 Mbps"},
        {R"("bit_rate": "0")", R"("bit_rate": "2000000")", "2.0 Mbps"},
        {R"("bit_rate": 7500000.9)", "", "7.5 Mbps"},
    };
    for (const Case& c : cases) {
        const std::string got = line(report(c.video, c.format));
        EXPECT_EQ(got, std::string(*c.part ? std::string("SDR | ") + c.part : "SDR")) << c.format << c.video;
    }
}

TEST(ReportLine, BitDepth) {
    // A raw sample size of 0 counts as unknown and the pixel format decides. Plain yuv420p names
    // no depth, and none is assumed.
    const std::pair<const char*, const char*> cases[] = {
        {R"("bits_per_raw_sample": "8")", "8-bit | SDR"},
        {R"("pix_fmt": "yuv420p12le")", "12-bit | SDR"},
        {R"("pix_fmt": "yuv420p10le")", "10-bit | SDR"},
        {R"("pix_fmt": "yuv420p")", "SDR"},
        {R"("bits_per_raw_sample": "0", "pix_fmt": "yuv420p10le")", "10-bit | SDR"},
        {R"("bits_per_raw_sample": 10)", "10-bit | SDR"},
    };
    for (const auto& [members, expected] : cases) EXPECT_EQ(line(report(members)), expected) << members;
}

TEST(ReportLine, ColourStandard) {
    // Any sign of Dolby Vision outranks the transfer, even one found in the tags. Profiles reading
    // Main 10 add no 10-bit part, as the profile is no source for the depth.
    const std::pair<const char*, const char*> cases[] = {
        {R"("color_transfer": "arib-std-b67", "profile": "Main 10")", "HLG"},
        {R"("color_transfer": "arib-std-b67", "profile": "Main 10", "side_data_list": [{"dv_profile": 5}])",
         "Dolby Vision"},
        {R"("color_transfer": "smpte2084", "profile": "dvhe.05")", "Dolby Vision"},
        {R"("profile": "Dolby Vision Profile 8")", "Dolby Vision"},
        {R"("profile": "Advanced Simple Profile")", "SDR"},  // the letters "dv" inside a word
        {R"("profile": "High", "tags": {"note": "dolby-vision"})", "Dolby Vision"},
        {R"("color_transfer": "bt709")", "SDR"},
    };
    for (const auto& [members, expected] : cases) EXPECT_EQ(line(report(members)), expected) << members;
}

TEST(ReportLine, CodecAndWhatIsLeftOut) {
    EXPECT_EQ(line(report(R"("codec_name": "h264")")), "h264 | SDR");
    EXPECT_EQ(line(report(R"("codec_name": "N/A")")), "SDR");
    EXPECT_EQ(line(report("")), "SDR");
    EXPECT_EQ(line(R"({"streams": [], "format": {}})"), "<no video>");
    EXPECT_EQ(line(R"({"streams": [{"codec_type": "audio"}]})"), "<no video>");
    // A report without streams is readable and merely has no video; streams of the wrong type, as
    // in the last check, make it unreadable.
    EXPECT_EQ(line(R"({})"), "<no video>");
    EXPECT_EQ(line("not json"), "<unreadable>");
    // The brackets balance, so this is well-formed JSON refused for its depth. A recursive parser
    // without a limit could run out of stack on it.
    EXPECT_EQ(line(report(R"("codec_name": "hevc", "tags": )" + std::string(100000, '[') + std::string(100000, ']'))),
              "<unreadable>");
    EXPECT_EQ(line(R"([1, 2])"), "<unreadable>");
    EXPECT_EQ(line(R"({"streams": {"codec_type": "video"}})"), "<unreadable>");
}

TEST(FallbackLine, ServiceInformation) {
    using F = player::ServiceFacts;
    // The rate is in thousandths of a frame a second: 25000 reads as 25 fps.
    auto make = [](std::variant<std::string, long long> codec, long long w, long long h, long long rate,
                   std::optional<long long> aspect, long long gamma) {
        F f;
        f.codec = std::move(codec);
        f.width = w;
        f.height = h;
        f.frame_rate = rate;
        f.aspect = aspect;
        f.gamma = gamma;
        return f;
    };
    const std::string sep = "  |  ";
    EXPECT_EQ(player::fallback_line(make(std::string("HEVC"), 1920, 1080, 25000, 3, 0)),
              "1920x1080" + sep + "16:9" + sep + "25 fps" + sep + "SDR" + sep + "hevc");
    // Without a full size the aspect, rate and colour parts go too, and only the codec remains,
    // with its separator still in front.
    EXPECT_EQ(player::fallback_line(make(std::string("AVC"), 0, 1080, 25000, 3, 0)), sep + "avc");
    EXPECT_EQ(player::fallback_line(make(std::string("n/A"), 0, 0, 0, {}, 0)), sep + "hevc");
    // -1 is treated like the text n/A and gives hevc, while another number such as 7 gives no
    // codec part.
    EXPECT_EQ(player::fallback_line(make(-1LL, 0, 0, 0, {}, 0)), sep + "hevc");
    EXPECT_EQ(player::fallback_line(make(7LL, 0, 0, 0, {}, 0)), "");
    // Rates round to whole frames: 23.976 becomes 24, and 59.94 below becomes 60.
    EXPECT_EQ(player::fallback_line(make(std::string("AVC"), 720, 576, 23976, 9, 2)),
              "720x576" + sep + "4:3" + sep + "24 fps" + sep + "HDR10" + sep + "avc");
    // With no aspect value the line says 16:9, although 720 / 576 is 1.25.
    EXPECT_EQ(player::fallback_line(make(std::string(""), 720, 576, 59940, {}, -1)),
              "720x576" + sep + "16:9" + sep + "60 fps");
    // no frame rate gives no fps part; gamma 4 and 7 give none either
    EXPECT_EQ(player::fallback_line(make(std::string(""), 720, 576, -1, 1, 4)), "720x576" + sep + "4:3");
    EXPECT_EQ(player::fallback_line(make(std::string(""), 720, 576, 0, 14, 7)), "720x576" + sep + "4:3");
    // Negative gammas behave like Python indexes into five entries: -5 lands on the first, SDR, as
    // 0 does, and -1 on the last, which has no text. -6 falls outside, and the whole line is lost.
    EXPECT_EQ(player::fallback_line(make(std::string(""), 720, 576, 0, 3, -5)), "720x576" + sep + "16:9" + sep + "SDR");
    EXPECT_FALSE(player::fallback_line(make(std::string(""), 720, 576, 0, 3, -6)));
}
