// Times of the player lookup's two reads, for tools/bench_menus.py:
//     menus_bench PAGE ANSWER
// prints "id <seconds>" (the title id found in the page), "answer <seconds>" (a TMDb answer read as
// the lookup reads it) and "parse <seconds>" (the same answer parsed by nlohmann-json alone); each
// the best of several rounds.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "core/menus/lookup.h"

namespace {

std::string slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

template <class F>
double best(F&& f, int rounds = 15) {
    double least = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        if (d.count() < least) least = d.count();
    }
    return least;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: menus_bench PAGE ANSWER\n");
        return 2;
    }
    const std::string page = slurp(argv[1]);
    const std::string answer = slurp(argv[2]);
    std::string id;
    const double id_time = best([&] { id = kiv::menus::first_title_id(page); });

    namespace menus = kiv::menus;
    const menus::Endpoints e{"http://api", "http://img", "http://imdb", "http://geo", "k"};
    menus::Net net;
    net.get = [&](const menus::Fetch&) { return menus::Fetched{true, false, "", 200, answer}; };
    net.save_poster = [](const std::string&, std::string&) { return true; };
    menus::LookupInput in;
    in.imdb_id = "tt1";
    in.language = "de";
    in.cover = "/given.jpg";  // no poster request
    std::string spoiler;
    const double answer_time = best([&] { spoiler = menus::run_lookup(in, e, net).spoiler; });
    std::size_t size = 0;
    const double parse_time = best([&] { size = nlohmann::json::parse(answer).size(); });
    std::printf("id %s %.9f\nanswer %zu %.9f\nparse %zu %.9f\n", id.c_str(), id_time, spoiler.size(), answer_time,
                size, parse_time);
    return id.empty() || spoiler.empty() ? 1 : 0;
}
