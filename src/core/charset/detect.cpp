#include "core/charset/detect.h"

#include <uchardet/uchardet.h>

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
// bytes at most; nothing once they come to more.
std::vector<Span> telling_lines(std::string_view data, size_t bound) {
    std::vector<Span> lines;
    size_t total = 0;
    for (size_t from = 0; from < data.size();) {
        const size_t found = first_telling_byte(data.substr(from));
        if (found == std::string_view::npos) break;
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
    std::vector<Span> spans = telling_lines(data, window * windows);
    if (!spans.empty()) return spans;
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
    return codec_of(detector_name(data));
}

Answer detect(std::string_view data) {
    std::string_view mark = codec_of_mark(data);
    if (mark.empty()) mark = codec_of_zeros(data);
    if (!mark.empty()) return {std::string(mark)};
    // not one telling byte: the detector could only say ASCII
    if (data.size() <= kWholeBound && !data.empty() && first_telling_byte(data) == std::string_view::npos)
        return {"ascii", false, true};
    if (data.size() <= kWholeBound) return {codec_of(detector_name(data))};
    const auto spans = sample(data, kSampleWindow, kSampleWindows);
    if (spans.empty()) return {"ascii", false, true};
    // The detector takes a mark at the start of what it is given for the text's own: the sample
    // starts with a line end, which weighs nothing, so a mark inside the file stays text.
    std::string joined = "\n";
    for (const Span& span : spans) joined.append(data.substr(span.start, span.length));
    return {codec_of(detector_name(joined)), true, false};
}

}  // namespace kiv::charset
