/*
 * Shortens a path to a label's width by measuring ever shorter candidates and returning the first
 * that fits. Whole leading components give way first, then the front of the last one. The label's
 * width is asked for once, inside the same try block as the measurements.
 */
#include "core/filemanager/labels.h"

#include <vector>

#include "core/text.h"

namespace kiv::filemanager {
namespace {

std::string repeat(std::string_view piece, long times) {
    std::string r;
    for (long i = 0; i < times; ++i) r += piece;
    return r;
}

}  // namespace

std::string truncate_path(std::string path, const std::function<int()>& label_width,
                          const std::function<int(const std::string&)>& measure) {
    if (path != "/") {
        while (!path.empty() && path.back() == '/') path.pop_back();
    }
    try {
        const int w = label_width();
        if (measure(path) <= w) return path;

        const std::vector<std::string> parts = text::split(path, '/');
        const long n = static_cast<long>(parts.size());
        for (long i = 0; i < n; ++i) {
            // For i of 0 or 1 the count is not positive, so nothing is repeated; i = 3 gives
            // "/.../.../" before the components from the fourth on.
            std::string candidate = "/" + repeat(".../", i - 1);
            for (long k = i; k < n; ++k) {
                if (k > i) candidate += "/";
                candidate += parts[static_cast<size_t>(k)];
            }
            if (measure(candidate) <= w) return candidate;
        }

        const std::string prefix = repeat(".../", n - 2) + "...";
        const int prefix_width = measure(prefix);
        const std::string& last = parts.back();
        size_t offset = 0;
        // Stepping by whole code points keeps a multi-byte character from being cut in two.
        for (std::string_view cp : text::code_points(last)) {
            std::string tail = last.substr(offset);
            if (measure(tail) < w - prefix_width) return prefix + tail;
            offset += cp.size();
        }
    } catch (...) {
        // The label could not be measured: show the path as it stands.
    }
    return path;
}

}  // namespace kiv::filemanager
