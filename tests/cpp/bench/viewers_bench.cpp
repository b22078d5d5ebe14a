// Times of the text viewer's character-set detection, for tools/bench_viewers.py:
//     viewers_bench FILE
// prints "detect <seconds> <codec>" (the viewer's detection of the file: its mark, or libuchardet
// over the whole of a small file and over a sample of a large one) and "detector <seconds>
// <bytes>" (libuchardet over the first <bytes> of the file, a MiB or the whole of a smaller one):
// each the least of several rounds, the two taken in turns so that both meet the same load.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/charset/detect.h"
#include "core/files.h"
#include "timing.h"

using kiv::bench::timed;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewers_bench FILE\n");
        return 2;
    }
    const std::string text = kiv::files::read_file(argv[1]);
    const std::string_view head = std::string_view(text).substr(0, std::min<size_t>(text.size(), 1 << 20));
    std::string codec;
    auto detect = [&] { return timed([&] { codec = kiv::charset::detect(text).codec; }); };
    auto detector = [&] { return timed([&] { kiv::charset::detector_name(head); }); };
    const auto [detect_time, detector_time] = kiv::bench::least_in_turns(detect, detector, 9);
    std::printf("detect %.9f %s\ndetector %.9f %zu\n", detect_time, codec.c_str(), detector_time, head.size());
    return 0;
}
