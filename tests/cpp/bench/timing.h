// What the small timing programs of ./kiv bench share (tools/bench_*.py and native_bench).
#pragma once

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace kiv::bench {

// Seconds that f takes, by the steady clock.
template <class F>
double timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The least seconds of `ours` and of `base`, runs that each return their own seconds, over
// `rounds` rounds taken in turns, each first in half the rounds: both meet the same load.
template <class A, class B>
std::pair<double, double> least_in_turns(A&& ours, B&& base, int rounds) {
    double a = std::numeric_limits<double>::infinity(), b = a;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            b = std::min(b, base());
            a = std::min(a, ours());
        } else {
            a = std::min(a, ours());
            b = std::min(b, base());
        }
    }
    return {a, b};
}

// Seconds per call of `ours` and of `base`, least_in_turns of rounds of `repeat` calls each.
template <class A, class B>
std::pair<double, double> per_call_in_turns(A&& ours, B&& base, long repeat, int rounds) {
    auto run = [repeat](auto& f) {
        return [&f, repeat] {
            return timed([&] {
                for (long i = 0; i < repeat; ++i) f();
            });
        };
    };
    auto [a, b] = least_in_turns(run(ours), run(base), rounds);
    return {a / double(repeat), b / double(repeat)};
}

}  // namespace kiv::bench
