// Times of the text viewer's character-set detection, for tools/bench_viewers.py:
//     viewers_bench FILE
// prints "detect <seconds>" (the viewer's detection of the file: its mark, or libuchardet over
// the whole of a small file and over a sample of a large one; the least of several rounds) and
// "whole <seconds>" (libuchardet over the whole file, for scale).
#include <algorithm>
#include <cstdio>
#include <string>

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
    std::string codec;
    double detect = 1e9;
    for (int round = 0; round < 9; ++round)
        detect = std::min(detect, timed([&] { codec = kiv::charset::detect(text).codec; }));
    const double whole = timed([&] { kiv::charset::detector_name(text); });
    std::printf("detect %.9f %s\nwhole %.9f\n", detect, codec.c_str(), whole);
    return 0;
}
