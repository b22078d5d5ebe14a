// The character set of a text file, for the viewers and anything else that shows a user's text:
// a byte-order mark at the start of the file, else the answer of libuchardet (the detector media
// players use for subtitles), named as the interpreter's codecs are named.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::charset {

// The codec that a byte-order mark at the very start of `data` names: "utf-8-sig", "utf-16" or
// "utf-32" (their decoders drop the mark and read the byte order from it); "" without one. A
// mark anywhere else is text like any other.
std::string_view codec_of_mark(std::string_view data);

// The codec of a text in UTF-16 or UTF-32 without a mark, told by where its zero bytes stand
// (the high bytes of its ASCII characters: every character's two high bytes in UTF-32, a good
// share of the units' one side in UTF-16, hardly any on the other): "utf-16-le", "utf-16-be",
// "utf-32-le" or "utf-32-be"; "" for any other text. Looks at the first kWholeBound bytes.
std::string_view codec_of_zeros(std::string_view data);

// The detector's own name for `data`, handed to it whole in one piece ("" when it names none,
// as for an empty text).
std::string detector_name(std::string_view data);

// The interpreter's codec for a name the detector gives ("" for ""). Most are the name in lower
// case; a name the interpreter lacks stays as it is lower-cased, and its decoding fails.
std::string codec_of(std::string_view detector_name);

// The codec for a text in which the detector names `codec`: for ISO-8859-1, -15, -2, -7, -9 and
// -13, the Windows code page that extends it (1252, 1252, 1250, 1253, 1254, 1257) when the text
// holds a byte in 0x80-0x9f (a C1 control there, a letter or sign there) and that page has a
// character for every byte of it; else `codec` as it is. ISO-8859-5 and -4 stay: their Windows
// pages differ in most letters.
std::string with_windows_page(std::string codec, std::string_view data);

// The first byte the detector judges by: above 0x7f, an escape or the start of "~{"; npos when
// there is none. Without one it can only say ASCII.
size_t first_telling_byte(std::string_view data);

struct Span {
    size_t start;
    size_t length;
};

// The lines that hold a telling byte, each whole with its line end, when all of them fit in
// window * windows bytes: the detector then sees every one. Else up to `windows` stretches of
// about `window` bytes each, window * windows bytes at most in all, in file order: stretch k aims at k / windows of the file and moves on to the next line that
// holds a telling byte (or, with none past the aim, the next one after the stretch before), so a
// file with few of them shows as many as the bound allows. Each starts at a line start and ends after a line end (a
// multi-byte character cut in two would rule its own encoding out), but where one line is
// longer than what the bound leaves.
std::vector<Span> sample(std::string_view data, size_t window, size_t windows);

// A text up to this size goes to the detector whole; a larger one is judged by its sample.
inline constexpr size_t kSampleWindow = 32 * 1024;
inline constexpr size_t kSampleWindows = 8;
inline constexpr size_t kWholeBound = kSampleWindow * kSampleWindows;

// The answer for the whole of `data`, however large: its mark or its zero bytes, else the
// detector's name for all of it (with_windows_page). Costs a pass of every prober over the text (tens of ms per MiB).
std::string whole_text_codec(std::string_view data);

struct Answer {
    std::string codec;     // "" when the detector names none
    bool sampled = false;  // judged by a sample: where the codec does not decode the text, the
                           // whole text's answer decides (whole_text_codec)
    bool plain = false;    // not one telling byte in the whole text: it is ASCII throughout
};

// The codec of a text: its mark or its zero bytes, else the whole text's answer for a text up to kWholeBound, and for a larger
// one the answer for its sample (with_windows_page over the whole text), which is the whole text's on every kind of text we know of
// (one encoding throughout, an ASCII head, a minority in another encoding, NUL runs, a mark in
// the middle) at a bounded cost.
// `no_telling_byte`: the caller has looked the whole text through (first_telling_byte) and found
// none; the detector then looks no more.
Answer detect(std::string_view data, bool no_telling_byte = false);

}  // namespace kiv::charset
