// What the small timing programs of tools/bench_*.py share.
#pragma once

#include <chrono>

namespace kiv::bench {

// Seconds that f takes, by the steady clock.
template <class F>
double timed(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace kiv::bench
