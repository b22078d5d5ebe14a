// Times of the player lookup's read of a TMDb answer, for tools/bench_menus.py:
//     menus_bench ANSWER
// prints "answer <overview size> <seconds>" (the answer read as the lookup reads it) and "parse
// <members> <seconds>" (the same answer parsed by nlohmann-json alone): each the least of several
// rounds, the two taken in turns so that both meet the same load.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "core/files.h"
#include "core/player/movie_lookup.h"
#include "timing.h"

using kiv::bench::timed;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: menus_bench ANSWER\n");
        return 2;
    }
    const std::string answer = kiv::files::read_file(argv[1]);

    namespace menus = kiv::player::menus;
    const menus::Endpoints e{"http://api", "http://img", "http://imdb", "http://geo", "k"};
    menus::Net net;
    net.get = [&](const menus::Fetch&) { return menus::Fetched{true, false, "", 200, answer}; };
    net.save_poster = [](const std::string&, std::string&) { return true; };
    menus::LookupInput in;
    in.imdb_id = "tt1";
    in.language = "de";
    in.cover = "/given.jpg";  // no poster request
    std::string spoiler;
    std::size_t size = 0;
    auto read = [&] { return timed([&] { spoiler = menus::run_lookup(in, e, net).spoiler; }); };
    auto parse = [&] { return timed([&] { size = nlohmann::json::parse(answer).size(); }); };
    const auto [answer_time, parse_time] = kiv::bench::least_in_turns(read, parse, 15);
    std::printf("answer %zu %.9f\nparse %zu %.9f\n", spoiler.size(), answer_time, size, parse_time);
    return spoiler.empty() ? 1 : 0;
}
