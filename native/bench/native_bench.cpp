// Benchmarks of the native components, each printed as a ratio against the plain operation on
// the same bytes, measured in the same run. Not a test: numbers vary with the machine.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "accelblit.h"
#include "des.h"
#include "hisdk_sim.h"

namespace fs = std::filesystem;

namespace {

// Best of `rounds` runs of `reps` calls, in seconds per call.
double best(const std::function<void()>& f, int reps, int rounds = 5) {
    double b = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
        b = std::min(b, s);
    }
    return b;
}

void report(const char* what, double ours, const char* base_name, double base) {
    std::printf("%-40s %12.1f us   %-8s %12.1f us   %8.2f\n", what, ours * 1e6, base_name, base * 1e6,
                ours / base);
}

void bench_restore(const fs::path& dir) {
    fs::path in = dir / "dvbmodule", out = dir / "dvbko.tar", copy = dir / "copy";
    std::vector<char> data(16u << 20);
    std::mt19937 rng(1);
    for (auto& c : data) c = static_cast<char>(rng());
    std::ofstream(in, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));

    // The restore prints its one line per run; keep it out of the table.
    std::fflush(stdout);
    int saved = dup(1);
    FILE* devnull = std::freopen("/dev/null", "w", stdout);
    (void)devnull;
    double restore = best([&] { DES_Decrypt(in.c_str(), "27182818", out.c_str()); }, 1);
    std::string cp = "cp " + in.string() + " " + copy.string();
    double cpy = best([&] { (void)std::system(cp.c_str()); }, 1);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    report("driver loader restore, 16 MiB", restore, "cp", cpy);
}

void bench_accel() {
    struct Frame {
        const char* name;
        int w, h;
    };
    for (const Frame& f : {Frame{"1280x720", 1280, 720}, Frame{"1920x1080", 1920, 1080}}) {
        hisdk_sim_reset();
        size_t bytes = size_t(f.w) * f.h * 4;
        void *a = nullptr, *b = nullptr;
        uint32_t pa = hisdk_sim_alloc(bytes, &a), pb = hisdk_sim_alloc(bytes, &b);
        std::memset(b, 0x5A, bytes);
        int stride = f.w * 4;
        int reps = 20;

        auto fill = [&](int w, int h) {
            korvan_accel_fill(int(pa), f.w, f.h, stride, 0, 0, w, h, 0xFF102030ul);
        };
        auto blit = [&](int w, int h) {
            korvan_accel_blit(int(pb), f.w, f.h, stride, 0, int(pa), f.w, f.h, stride, 0, 0, w, h, 0, 0, w, h, 0, 0, 0);
        };
        auto rows = [&](int w, int h, bool set) {
            for (int y = 0; y < h; ++y) {
                auto* d = static_cast<char*>(a) + size_t(y) * stride;
                if (set)
                    std::memset(d, 0x30, size_t(w) * 4);
                else
                    std::memcpy(d, static_cast<char*>(b) + size_t(y) * stride, size_t(w) * 4);
            }
        };
        char name[64];
        std::snprintf(name, sizeof name, "korvan_accel_fill %s", f.name);
        report(name, best([&] { fill(f.w, f.h); }, reps), "memset", best([&] { rows(f.w, f.h, true); }, reps));
        std::snprintf(name, sizeof name, "korvan_accel_blit %s", f.name);
        report(name, best([&] { blit(f.w, f.h); }, reps), "memcpy", best([&] { rows(f.w, f.h, false); }, reps));
        // Small rectangles: the cost of a job dominates.
        hisdk_sim_clear_calls();
        std::snprintf(name, sizeof name, "korvan_accel_fill 64x64 on %s", f.name);
        report(name, best([&] { fill(64, 64); }, 2000), "memset", best([&] { rows(64, 64, true); }, 2000));
        hisdk_sim_clear_calls();
        std::snprintf(name, sizeof name, "korvan_accel_blit 64x64 on %s", f.name);
        report(name, best([&] { blit(64, 64); }, 2000), "memcpy", best([&] { rows(64, 64, false); }, 2000));
        hisdk_sim_clear_calls();
    }
}

}  // namespace

int main() {
    std::string tmpl = (fs::temp_directory_path() / "kivbench-XXXXXX").string();
    fs::path dir = mkdtemp(tmpl.data());
    fs::create_directories(dir / "dev");
    std::ofstream(dir / "dev" / "fb0").put('\0');
    setenv("KIV_ROOT", dir.c_str(), 1);

    std::printf("%-40s %15s   %-8s %15s   %8s\n", "operation", "time", "baseline", "time", "ratio");
    bench_restore(dir);
    if (korvan_accel_init() != 0) {
        std::fprintf(stderr, "korvan_accel_init failed\n");
        return 1;
    }
    bench_accel();
    korvan_accel_close();
    fs::remove_all(dir);
    return 0;
}
