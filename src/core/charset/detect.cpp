#include "core/charset/detect.h"

#include <uchardet/uchardet.h>

#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/text.h"

namespace kiv::charset {

namespace {

struct Mark {
    std::string_view bytes;
    std::string_view codec;
};
// UTF-32's little-endian mark begins with UTF-16's: it is tried first.
constexpr Mark kMarks[] = {
    {{"\xEF\xBB\xBF", 3}, "utf-8-sig"},
    {{"\xFF\xFE\0\0", 4}, "utf-32"},
    {{"\0\0\xFE\xFF", 4}, "utf-32"},
    {{"\xFF\xFE", 2}, "utf-16"},
    {{"\xFE\xFF", 2}, "utf-16"},
};

// The detector's names that the interpreter spells otherwise.
struct Renamed {
    std::string_view detector;
    std::string_view codec;
};
constexpr Renamed kRenamed[] = {
    {"MAC-CENTRALEUROPE", "mac-latin2"},
};

// The ISO-8859 pages that a Windows code page extends: the Windows page puts letters and signs
// where ISO-8859 has C1 controls (0x80-0x9f), which no text holds, and leaves a few bytes out.
struct WindowsPage {
    std::string_view iso;
    std::string_view windows;
    std::string_view undefined;  // the bytes the Windows page has no character for
};
constexpr WindowsPage kWindowsPages[] = {
    {"iso-8859-1", "windows-1252", "\x81\x8D\x8F\x90\x9D"},
    {"iso-8859-15", "windows-1252", "\x81\x8D\x8F\x90\x9D"},
    {"iso-8859-2", "windows-1250", "\x81\x83\x88\x90\x98"},
    {"iso-8859-7", "windows-1253", "\x81\x88\x8A\x8C\x8D\x8E\x8F\x90\x98\x9A\x9C\x9D\x9E\x9F\xAA\xD2\xFF"},
    {"iso-8859-9", "windows-1254", "\x81\x8D\x8E\x8F\x90\x9D\x9E"},
    {"iso-8859-13", "windows-1257", "\x81\x83\x88\x8A\x8C\x90\x98\x9A\x9C\x9F\xA1\xA5"},
};

// Which bytes above 0x7f `data` holds, as bits 0-127 of two words each: the ASCII stretches
// are skipped a word at a time.
std::bitset<128> high_bytes(std::string_view data) {
    std::bitset<128> seen;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t size = data.size();
    size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const size_t end = i + 8 <= size ? i + 8 : size;
        for (; i < end; ++i)
            if (bytes[i] > 0x7f) seen.set(bytes[i] - 0x80);
    }
    return seen;
}

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

// The start of the line that holds the first telling byte at or after `from`, never before
// `floor`; npos when none follows.
size_t line_of_telling(std::string_view data, size_t from, size_t floor) {
    if (from >= data.size()) return std::string_view::npos;
    const size_t found = first_telling_byte(data.substr(from));
    if (found == std::string_view::npos) return std::string_view::npos;
    const size_t at = from + found;
    const size_t line_end = at == 0 ? std::string_view::npos : data.rfind('\n', at - 1);
    const size_t line = line_end == std::string_view::npos ? 0 : line_end + 1;
    return line < floor ? floor : line;
}

// Every line that holds a telling byte, whole with its line end, while they come to `bound`
// bytes at most; nothing once they come to more (`any` then says whether one was found).
std::vector<Span> telling_lines(std::string_view data, size_t bound, bool& any) {
    std::vector<Span> lines;
    size_t total = 0;
    any = false;
    for (size_t from = 0; from < data.size();) {
        const size_t found = first_telling_byte(data.substr(from));
        if (found == std::string_view::npos) break;
        any = true;
        const size_t at = from + found;
        const auto* head = static_cast<const char*>(::memrchr(data.data() + from, '\n', at - from));
        const size_t start = head ? static_cast<size_t>(head - data.data()) + 1 : from;
        const size_t line_end = data.find('\n', at);
        const size_t end = line_end == std::string_view::npos ? data.size() : line_end + 1;
        total += end - start;
        if (total > bound) return {};
        lines.push_back({start, end - start});
        from = end;
    }
    return lines;
}

}  // namespace

std::string_view codec_of_zeros(std::string_view data) {
    const size_t n = (data.size() < kWholeBound ? data.size() : kWholeBound) / 4 * 4;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (n == 0 ? data.size() < 2 || (bytes[0] != 0 && bytes[1] != 0) : !std::memchr(bytes, 0, n)) return {};
    if (n == 0) return bytes[1] == 0 ? "utf-16-le" : "utf-16-be";  // one character of two bytes
    size_t zeros[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; i += 4)
        for (size_t k = 0; k < 4; ++k) zeros[k] += bytes[i + k] == 0;
    const size_t quads = n / 4, units = n / 2;
    auto nearly_all = [&](size_t z) { return z * 10 >= quads * 9; };
    // a character past the first 65 536 fills UTF-32's third byte; hardly one has a zero low byte
    if (nearly_all(zeros[2]) && nearly_all(zeros[3]) && zeros[0] * 2 <= quads) return "utf-32-le";
    if (nearly_all(zeros[0]) && nearly_all(zeros[1]) && zeros[3] * 2 <= quads) return "utf-32-be";
    // NUL runs in a one-byte text fall on both sides alike; a tenth at least of the units (the
    // line ends, blanks, digits and signs of any script) rules a stray NUL out
    const size_t even = zeros[0] + zeros[2], odd = zeros[1] + zeros[3];
    if (odd * 10 >= units && even * 20 <= odd) return "utf-16-le";
    if (even * 10 >= units && odd * 20 <= even) return "utf-16-be";
    return {};
}

std::string_view codec_of_mark(std::string_view data) {
    for (const Mark& mark : kMarks)
        if (data.substr(0, mark.bytes.size()) == mark.bytes) return mark.codec;
    return {};
}

std::string detector_name(std::string_view data) {
    std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
    if (!detector) throw std::bad_alloc();
    if (uchardet_handle_data(detector.get(), data.data(), data.size()) != 0) throw std::bad_alloc();
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? name : "";
}

std::string with_windows_page(std::string codec, std::string_view data) {
    for (const WindowsPage& page : kWindowsPages) {
        if (page.iso != codec) continue;
        const std::bitset<128> seen = high_bytes(data);
        bool c1 = false;
        for (size_t b = 0; b < 0x20 && !c1; ++b) c1 = seen.test(b);
        if (!c1) return codec;
        for (const char u : page.undefined)
            if (seen.test(static_cast<unsigned char>(u) - 0x80)) return codec;
        return std::string(page.windows);
    }
    return codec;
}

std::string codec_of(std::string_view detector_name) {
    for (const Renamed& r : kRenamed)
        if (r.detector == detector_name) return std::string(r.codec);
    return kiv::text::ascii_lower(detector_name);
}

size_t first_telling_byte(std::string_view data) {
    // 64 bytes at a time in vectors of 16 (the compiler's own vector types: SSE2 here, NEON on
    // the box), only a block with a sign looked at byte by byte: a "~" tells only before "{".
    using Block = unsigned char __attribute__((vector_size(16)));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t size = data.size();
    auto signs = [&](size_t at) {
        Block b;
        std::memcpy(&b, bytes + at, sizeof b);
        return (b > 0x7f) | (b == 0x1b) | (b == '~');
    };
    auto look = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const unsigned char c = bytes[i];
            if (c > 0x7f || c == 0x1b || (c == '~' && i + 1 < size && bytes[i + 1] == '{')) return i;
        }
        return std::string_view::npos;
    };
    size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const auto any = signs(i) | signs(i + 16) | signs(i + 32) | signs(i + 48);
        uint64_t halves[2];
        std::memcpy(halves, &any, sizeof halves);
        if ((halves[0] | halves[1]) == 0) continue;
        const size_t found = look(i, i + 64);
        if (found != std::string_view::npos) return found;
    }
    return look(i, size);
}

std::vector<Span> sample(std::string_view data, size_t window, size_t windows) {
    bool any = false;
    std::vector<Span> spans = telling_lines(data, window * windows, any);
    if (!spans.empty() || !any) return spans;  // every one, or none to look for again
    const size_t size = data.size();
    size_t budget = window * windows;
    size_t taken_to = 0;
    for (size_t k = 0; k < windows && budget > 0 && taken_to < size; ++k) {
        const size_t aim = size / windows * k + size % windows * k / windows;
        size_t start = line_of_telling(data, aim > taken_to ? aim : taken_to, taken_to);
        // none past the aim: the next one after the stretch before, so few of them all count
        if (start == std::string_view::npos && aim > taken_to) start = line_of_telling(data, taken_to, taken_to);
        if (start == std::string_view::npos) break;
        const size_t want = start + (window < budget ? window : budget);
        size_t end;
        if (want >= size) {
            end = size;
        } else {
            const size_t last = data.rfind('\n', want - 1);
            if (last != std::string_view::npos && last >= start) {
                end = last + 1;
            } else {  // one line longer than the window: the whole line, or what the bound leaves
                const size_t line_end = data.find('\n', want);
                end = line_end == std::string_view::npos ? size : line_end + 1;
            }
        }
        if (end - start > budget) end = start + budget;
        spans.push_back({start, end - start});
        budget -= end - start;
        taken_to = end;
    }
    return spans;
}

std::string whole_text_codec(std::string_view data) {
    std::string_view mark = codec_of_mark(data);
    if (mark.empty()) mark = codec_of_zeros(data);
    if (!mark.empty()) return std::string(mark);
    return with_windows_page(codec_of(detector_name(data)), data);
}

Answer detect(std::string_view data, bool no_telling_byte) {
    std::string_view mark = codec_of_mark(data);
    if (mark.empty()) mark = codec_of_zeros(data);
    if (!mark.empty()) return {std::string(mark)};
    if (no_telling_byte && !data.empty()) return {"ascii", false, true};
    // not one telling byte: the detector could only say ASCII
    if (data.size() <= kWholeBound && !data.empty() && first_telling_byte(data) == std::string_view::npos)
        return {"ascii", false, true};
    if (data.size() <= kWholeBound) return {with_windows_page(codec_of(detector_name(data)), data)};
    const auto spans = sample(data, kSampleWindow, kSampleWindows);
    if (spans.empty()) return {"ascii", false, true};
    // The detector takes a mark at the start of what it is given for the text's own: the sample
    // starts with a line end, which weighs nothing, so a mark inside the file stays text.
    std::string joined = "\n";
    for (const Span& span : spans) joined.append(data.substr(span.start, span.length));
    return {with_windows_page(codec_of(detector_name(joined)), data), true, false};
}

}  // namespace kiv::charset
