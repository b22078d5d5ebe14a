#include "core/filemanager/text_sample.h"

namespace kiv::filemanager {

size_t first_telling_byte(std::string_view data) {
    for (size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c > 0x7f || c == 0 || c == 0x1b) return i;
        if (c == '~' && i + 1 < data.size() && data[i + 1] == '{') return i;
    }
    return std::string_view::npos;
}

namespace {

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

}  // namespace

std::vector<SampleSpan> detection_sample(std::string_view data, size_t window, size_t windows) {
    std::vector<SampleSpan> spans;
    const size_t size = data.size();
    if (size == 0 || window == 0 || windows == 0) return spans;
    size_t budget = window * windows;
    size_t start = line_of_telling(data, 0, 0);
    if (start == std::string_view::npos) start = 0;
    // where the stretches after the first one aim, evenly over what follows the first
    size_t rest_from = 0;
    for (size_t k = 0; k < windows && budget > 0; ++k) {
        if (k > 0) {
            // a stretch without a telling byte teaches the detector nothing: from its aim on to
            // the next line that holds one, else to the next one after the last stretch
            const size_t aim = rest_from + (size - rest_from) * (k - 1) / (windows - 1);
            size_t next = line_of_telling(data, aim > start ? aim : start, start);
            if (next == std::string_view::npos && aim > start) next = line_of_telling(data, start, start);
            if (next == std::string_view::npos) break;
            start = next;
        }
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
        start = end;
        if (k == 0) rest_from = end;
    }
    return spans;
}

}  // namespace kiv::filemanager
