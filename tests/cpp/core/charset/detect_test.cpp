#include "core/charset/detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cs = kiv::charset;

namespace {

// 2000 lines of 50 bytes, "é" in UTF-8 in the lines `accented` names (all when empty).
std::string lines_of_text(const std::vector<int>& accented = {}) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        if (accented.empty() || std::find(accented.begin(), accented.end(), i) != accented.end()) line += "caf\xc3\xa9";
        line.resize(49, '.');
        text += line + "\n";
    }
    return text;
}

std::vector<size_t> starts_of(const std::vector<cs::Span>& spans) {
    std::vector<size_t> starts;
    for (const auto& s : spans) starts.push_back(s.start);
    return starts;
}

// A log of plain lines past the whole-text bound.
std::string ascii_log() {
    std::string log;
    for (int i = 0; log.size() <= cs::kWholeBound; ++i) log += "2025-01-01 12:00:00 line " + std::to_string(i) + " of the log\n";
    return log;
}

}  // namespace

TEST(Charset, MarksCountOnlyAtTheStart) {
    struct Case {
        std::string data;
        std::string codec;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF" "text", "utf-8-sig"},
        {std::string("\xFF\xFE\0\0t\0\0\0", 8), "utf-32"},  // not UTF-16 with a NUL first
        {std::string("\0\0\xFE\xFF\0\0\0t", 8), "utf-32"},
        {std::string("\xFF\xFEt\0", 4), "utf-16"},
        {std::string("\xFE\xFF\0t", 4), "utf-16"},
        {"text \xEF\xBB\xBF", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cs::codec_of_mark(c.data), c.codec) << c.data;

    // a large file whose mark stands after an ASCII head is no UTF-16 file: as the whole says
    const std::string marked_tail = ascii_log() + std::string("\xFF\xFE" "a\0b\0\n\0", 8);
    const cs::Answer answer = cs::detect(marked_tail);
    EXPECT_NE(answer.codec, "utf-16");
    EXPECT_EQ(answer.codec, cs::whole_text_codec(marked_tail));
}

// `text` (ASCII and Latin-2 letters as UTF-8) in UTF-16 or UTF-32 of the given byte order.
std::string wide(const std::u32string& text, size_t width, bool little) {
    std::string out;
    for (char32_t c : text)
        for (size_t k = 0; k < width; ++k) out += static_cast<char>(c >> (8 * (little ? k : width - 1 - k)) & 0xff);
    return out;
}

TEST(Charset, UnmarkedUtf16And32ByTheirZeros) {
    const std::u32string english = U"Where are you going tonight?\nWait for me.\n";
    const std::u32string croatian = U"\u0160to \u0107e\u0161 raditi? \u010cekaj!\n";
    const std::u32string russian = U"\u0414\u043e\u0431\u0440\u044b\u0439 \u0432\u0435\u0447\u0435\u0440!\n";
    for (const auto& text : {english, croatian, russian}) {
        EXPECT_EQ(cs::detect(wide(text, 2, true)).codec, "utf-16-le");
        EXPECT_EQ(cs::detect(wide(text, 2, false)).codec, "utf-16-be");
        EXPECT_EQ(cs::detect(wide(text, 4, true)).codec, "utf-32-le");
        EXPECT_EQ(cs::detect(wide(text, 4, false)).codec, "utf-32-be");
        EXPECT_EQ(cs::whole_text_codec(wide(text, 2, false)), "utf-16-be");
    }
    // zeros on both sides alike, or a stray one in a long text, are no UTF-16
    EXPECT_EQ(cs::codec_of_zeros(std::string(1000, '\0')), "");
    EXPECT_EQ(cs::codec_of_zeros("a text of one byte a character, with a stray" + std::string(1, '\0') + "in it\n"), "");
    EXPECT_EQ(cs::codec_of_zeros(std::string("line one\n\0\0\0\0line two\n\0\0\0", 25)), "");
    EXPECT_EQ(cs::codec_of_zeros("no zero at all"), "");
    EXPECT_EQ(cs::codec_of_zeros(std::string("a\0", 2)), "utf-16-le");
}

TEST(Charset, DetectorNamesBecomeTheInterpretersCodecs) {
    EXPECT_EQ(cs::codec_of("WINDOWS-1250"), "windows-1250");
    EXPECT_EQ(cs::codec_of("KOI8-R"), "koi8-r");
    EXPECT_EQ(cs::codec_of("ASCII"), "ascii");
    EXPECT_EQ(cs::codec_of("MAC-CENTRALEUROPE"), "mac-latin2");
    EXPECT_EQ(cs::codec_of("EUC-TW"), "euc-tw");  // none in the interpreter: its decoding fails
    EXPECT_EQ(cs::codec_of(""), "");
    EXPECT_EQ(cs::detector_name(""), "");
}

TEST(Charset, IsoAnswersWithC1BytesAreReadInTheirWindowsPage) {
    struct Case {
        const char* codec;
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"iso-8859-2", "\x8Ato \x9Eut\xE9?\n", "windows-1250"},
        {"iso-8859-2", "\xA9to \xBEut\xE9?\n", "iso-8859-2"},               // no byte in 0x80-0x9f
        {"iso-8859-2", "\x9A" "a \x81\n", "iso-8859-2"},                   // 0x81: none in Windows-1250
        {"iso-8859-1", "\x93Gr\xFC\xDF" "e\x94\n", "windows-1252"},
        {"iso-8859-15", "5 \x80 caf\xE9\n", "windows-1252"},
        {"iso-8859-7", "\x80 \xE1\xE2\xE3\n", "windows-1253"},
        {"iso-8859-7", "\x80 \xE1\xD2\n", "iso-8859-7"},                   // 0xD2: none in Windows-1253
        {"iso-8859-9", "\x80 \xFD\xF0\n", "windows-1254"},
        {"iso-8859-13", "\x80 \xE0\xE8\n", "windows-1257"},
        {"iso-8859-13", "\x80 \xA1\n", "iso-8859-13"},                     // 0xA1: none in Windows-1257
        {"iso-8859-5", "\x9A \xB0\xB1\n", "iso-8859-5"},                   // its Windows page differs
        {"windows-1250", "\x9A\n", "windows-1250"},
        {"iso-8859-2", std::string(100000, 'a') + "\x9A\n", "windows-1250"},  // past the word-wise skip
    };
    for (const Case& c : cases) EXPECT_EQ(cs::with_windows_page(c.codec, c.text), c.expected) << c.codec;

    // three Czech sentences in Windows-1250 (š, ž and ť at 0x9a, 0x9e and 0x9d), which the
    // detector takes for ISO-8859-2, 200 lines of them: small and judged whole, and past the
    // bound and judged by a sample
    const std::string czech =
        "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy.\n"
        "Dobr\xFD den, jak se m\xE1te? D\xECkuji, m\xE1m se dob\xF8" "e.\n"
        "V\xE8" "era ve\xE8" "er jsme byli v divadle a p\xF8" "edstaven\xED bylo skv\xECl\xE9.\n";
    std::string file;
    for (int i = 0; i < 200; i += 3) file += czech;
    EXPECT_EQ(cs::detector_name(file), "ISO-8859-2");
    EXPECT_EQ(cs::detect(file).codec, "windows-1250");
    EXPECT_EQ(cs::whole_text_codec(file), "windows-1250");
    std::string large = ascii_log() + file;
    ASSERT_TRUE(cs::detect(large).sampled);
    EXPECT_EQ(cs::detect(large).codec, "windows-1250");
}

TEST(Charset, SmallTextsAreJudgedWholeLargeOnesBySample) {
    // Windows-1250 and Windows-1251, which a short text of other detectors takes for
    // Windows-1252 and MacCyrillic
    const std::string croatian = "\x8Ato \xE6" "e\x9A raditi? \xC8" "ekaj, \x9Euri\x9A li?\n";
    const std::string russian = "\xC4\xEE\xE1\xF0\xFB\xE9 \xE2\xE5\xF7\xE5\xF0, \xEA\xE0\xEA \xE4\xE5\xEB\xE0?\n";
    EXPECT_EQ(cs::detect(croatian).codec, "windows-1250");
    EXPECT_EQ(cs::detect(russian).codec, "windows-1251");
    EXPECT_FALSE(cs::detect(croatian).sampled);

    std::string large = ascii_log();
    EXPECT_EQ(cs::detect(large).codec, "ascii");
    EXPECT_FALSE(cs::detect(large).sampled);  // no telling byte anywhere: nothing to doubt
    for (int i = 0; i < 200; ++i) large += croatian;
    const cs::Answer answer = cs::detect(large);
    EXPECT_EQ(answer.codec, "windows-1250");
    EXPECT_TRUE(answer.sampled);
}

TEST(Charset, FirstTellingByte) {
    EXPECT_EQ(cs::first_telling_byte("plain ~ { text, a line long enough for whole words\n"), std::string::npos);
    EXPECT_EQ(cs::first_telling_byte("ab\xc3\xa9"), 2u);
    EXPECT_EQ(cs::first_telling_byte(std::string("a\0b\0\0\0\0\0\0\0\0\xa0", 12)), 11u);  // NUL is no sign
    EXPECT_EQ(cs::first_telling_byte("a long head of plain words\x1b$B"), 26u);
    EXPECT_EQ(cs::first_telling_byte("a long head ~ of ~{<:"), 17u);
    EXPECT_EQ(cs::first_telling_byte("1234567~{"), 7u);  // across a word's end
    EXPECT_EQ(cs::first_telling_byte("\xef\xbb\xbf"), 0u);
    EXPECT_EQ(cs::first_telling_byte(""), std::string::npos);
}

TEST(Charset, SampleTakesWholeLinesSpreadOverTheFileWithinTheBound) {
    const std::string text = lines_of_text();
    const auto spans = cs::sample(text, 1000, 8);
    ASSERT_EQ(spans.size(), 8u);
    EXPECT_EQ(spans[0].start, 0u);
    size_t total = 0, previous_end = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
        const auto& s = spans[k];
        EXPECT_GE(s.start, previous_end);
        EXPECT_GE(s.start, text.size() * k / 8);  // evenly: the second half gets half the stretches
        EXPECT_TRUE(s.start == 0 || text[s.start - 1] == '\n') << s.start;
        EXPECT_EQ(text[s.start + s.length - 1], '\n') << s.start;
        total += s.length;
        previous_end = s.start + s.length;
    }
    EXPECT_LE(total, 8000u);
    EXPECT_GT(spans[4].start, text.size() / 2 - 50);
}

TEST(Charset, SampleGoesWhereTheTellingBytesAre) {
    EXPECT_EQ(starts_of(cs::sample(lines_of_text({700, 1500, 1990}), 1000, 8)),
              (std::vector<size_t>{700 * 50, 1500 * 50, 1990 * 50}));
    // several between two aims: the later stretches take the next ones in turn
    EXPECT_EQ(starts_of(cs::sample(lines_of_text({100, 110, 130, 160}), 100, 8)),
              (std::vector<size_t>{100 * 50, 110 * 50, 130 * 50, 160 * 50}));
    EXPECT_TRUE(cs::sample(lines_of_text({-1}), 1000, 8).empty());
    // as many as the bound holds: every one, however few fall near the aims
    std::vector<int> every_80;
    for (int i = 79; i < 2000; i += 80) every_80.push_back(i);
    const auto spans = cs::sample(lines_of_text(every_80), 100, 16);
    ASSERT_EQ(spans.size(), every_80.size());
    for (size_t k = 0; k < spans.size(); ++k) EXPECT_EQ(spans[k].start, every_80[k] * 50u);
}

TEST(Charset, SampleOfLongLinesAndSmallFiles) {
    // no line end at all: the head of the file, cut by the bound
    const std::string one_line(100000, '\xe9');
    auto spans = cs::sample(one_line, 1000, 4);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 0u);
    EXPECT_EQ(spans[0].length, 4000u);
    // a line longer than the window is taken whole while the bound allows
    const std::string lines = "short\n" + std::string(2500, '\xe9') + "\n" + std::string(5000, 'x') + "\n";
    spans = cs::sample(lines, 1000, 4);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans[0].start, 6u);
    EXPECT_EQ(spans[0].length, 2501u);
    // a file smaller than the window: all of it from the telling line on
    spans = cs::sample("one\ntw\xc3\xb3\n", 1000, 4);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 4u);
    EXPECT_EQ(spans[0].length, 5u);
    EXPECT_TRUE(cs::sample("", 1000, 4).empty());
}
