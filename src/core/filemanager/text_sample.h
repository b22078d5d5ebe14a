// Where the character-set detector looks in a large text file: the detector walks every byte in
// Python, so a large file is judged by a bounded sample of it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kiv::filemanager {

// The first byte the detector judges by: above 0x7f, a NUL, an escape or the start of "~{";
// npos when there is none.
size_t first_telling_byte(std::string_view data);

struct SampleSpan {
    size_t start;
    size_t length;
};

// Up to `windows` stretches of about `window` bytes, in file order, at most window * windows
// bytes in all: the first from the start of the line that holds the first telling byte, the
// others spread evenly over the rest of the file, each moved on to the next line that holds a
// telling byte (so a file with few of them shows the detector as many as the bound allows).
// Each starts at a line start and ends after a line end (or at the end of the file): a
// multi-byte character cut in two would rule its own encoding out. Only the last stretch may end
// inside a line, where the bound cuts it.
std::vector<SampleSpan> detection_sample(std::string_view data, size_t window, size_t windows);

}  // namespace kiv::filemanager
