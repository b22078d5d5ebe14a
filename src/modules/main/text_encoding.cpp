// The text viewer's character set: the module's bound detector names it, and the whole file is
// decoded in it. The detector walks every byte in Python (seconds per MiB on the box, with the
// screen frozen), so a large file is judged by a bounded sample; the whole file goes to the
// detector only when the sample's answer does not decode it.
#include <algorithm>

#include "core/filemanager/text_editor.h"
#include "core/filemanager/text_sample.h"
#include "viewers.h"

namespace kiv::fm {
namespace {
namespace rows = kiv::filemanager;

// A file up to this size goes to the detector whole; a larger one is sampled in this many
// windows of this size, fed a piece at a time so that a sure answer ends the sampling early.
constexpr size_t kSampleWindow = 32 * 1024;
constexpr size_t kSampleWindows = 8;
constexpr size_t kSampleBound = kSampleWindow * kSampleWindows;
constexpr size_t kFeedPiece = 4 * 1024;

py::object whole_file_answer(const py::object& detector, const py::bytes& data) {
    return detector.attr("detect")(data)["encoding"];
}

py::object sampled_answer(const py::object& detector, const std::string& content) {
    py::object judge = detector.attr("UniversalDetector")();
    py::object feed = judge.attr("feed");
    for (const auto& span : rows::detection_sample(content, kSampleWindow, kSampleWindows)) {
        for (size_t at = 0; at < span.length; at += kFeedPiece) {
            const size_t piece = std::min(kFeedPiece, span.length - at);
            feed(py::bytes(content.data() + span.start + at, piece));
            if (judge.attr("done").cast<bool>()) return judge.attr("close")()["encoding"];
        }
    }
    return judge.attr("close")()["encoding"];
}

py::str decode(const py::bytes& data, const py::object& encoding) {
    return data.attr("decode")(encoding.is_none() ? py::str(kDefaultTextEncoding) : encoding);
}

}  // namespace

Decoded decode_text(const std::string& content, const py::bytes& data) {
    py::object detector = global("chardet");
    // For plain ASCII the real library can say nothing else, but takes seconds over a large
    // file to say it: its answer is given directly.
    if (rows::detector_says_ascii(content) && detector.is(py::module_::import("chardet")))
        return {py::str("ascii"), decode(data, py::str("ascii"))};
    if (content.size() <= kSampleBound || !py::hasattr(detector, "UniversalDetector")) {
        py::object encoding = whole_file_answer(detector, data);
        return {encoding, decode(data, encoding)};
    }
    py::object encoding = sampled_answer(detector, content);
    try {
        return {encoding, decode(data, encoding)};
    } catch (py::error_already_set& e) {
        // the sample judged wrongly (or named a codec Python lacks): the whole file decides
        if (!e.matches(PyExc_UnicodeDecodeError) && !e.matches(PyExc_LookupError)) throw;
    }
    encoding = whole_file_answer(detector, data);
    return {encoding, decode(data, encoding)};
}

}  // namespace kiv::fm
