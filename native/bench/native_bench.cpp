// Benchmarks of the native components, each against its baseline measured in the same run. Not a
// test: the figures vary with the machine; the goals are printed beside them.
//     native_bench [restore] [cipher] [accel]      (all three when none is named)
//   - restore: the loader's restore step against cp, both as whole processes, on one file system
//     and from disk to a RAM file system (the box restores from flash to /dev);
//   - cipher: the loader's cipher alone, with memcpy for scale;
//   - accel: the acceleration library's own cost per call, over an SDK that records nothing and
//     does no work, less the cost of those SDK calls alone.
// Each goal's figure is also appended, as a line of JSON, to the file KIV_BENCH_RESULTS names
// (tools/bench.py sums them up).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "kiv_hisdk.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

// One goal's figure for the summary of tools/bench.py; the goal's name holds no quote.
void record(const std::string& goal, double value, double limit, const char* unit, bool higher_is_better) {
    const char* path = std::getenv("KIV_BENCH_RESULTS");
    if (!path) return;
    const bool ok = higher_is_better ? value >= limit : value <= limit;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "{\"goal\": \"%s\", \"value\": %.6g, \"limit\": %g, \"unit\": \"%s\", \"higher\": %s, \"ok\": %s}\n",
                     goal.c_str(), value, limit, unit, higher_is_better ? "true" : "false", ok ? "true" : "false");
        std::fclose(f);
    }
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Keeps the compiler from dropping work whose result nobody reads.
void keep(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Runs a program to its end with its output thrown away; the wall time of the whole process.
double run_process(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    auto t0 = Clock::now();
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    double t = seconds_since(t0);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return t;
}

void bench_restore(const fs::path& disk, const fs::path& ram, const fs::path& restore_step) {
    std::printf("== driver loader restore against cp, both whole processes: throughput, higher is better\n");
    std::printf("%-8s %-22s %14s %14s   %s\n", "archive", "from, to", "restore", "cp", "restore / cp");
    struct Place {
        const char* name;
        fs::path dir;
    };
    std::vector<Place> places = {{"disk to disk", disk}};
    if (!ram.empty()) places.push_back({"disk to RAM (tmpfs)", ram});
    std::mt19937_64 rng(1);
    for (int mib : {1, 16, 64}) {
        const size_t size = size_t(mib) << 20;
        fs::path in = disk / ("dvbmodule-" + std::to_string(mib));
        {
            std::vector<uint64_t> data(size / 8);
            for (auto& v : data) v = rng();
            std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(size));
        }
        const int rounds = 41;
        for (const Place& place : places) {
            double restore = 1e9, cp = 1e9;
            const std::string a = (place.dir / "dvbko.tar").string(), b = (place.dir / "copy").string();
            auto time_restore = [&] { restore = std::min(restore, run_process({restore_step.string(), in.string(), a})); };
            auto time_cp = [&] { cp = std::min(cp, run_process({"cp", in.string(), b})); };
            // Every run starts alike: no output of an earlier run left, nothing of it waiting to
            // be written back (the kernel makes a writer wait for that), a new file to write.
            auto fresh = [&] {
                fs::remove(a);
                fs::remove(b);
                ::sync();
            };
            // Best of each, in turns: both meet the same machine, and each goes first as often
            // as the other.
            for (int r = 0; r < rounds; ++r) {
                fresh();
                if (r % 2) time_cp(); else time_restore();
                fresh();
                if (r % 2) time_restore(); else time_cp();
            }
            fresh();
            double mb = double(size) / 1e6;
            const double goal = mib == 1 ? 0.9 : 1.0;
            std::printf("%-8s %-22s %9.0f MB/s %9.0f MB/s   %.2fx (higher is better; goal >= %.1fx)\n",
                        (std::to_string(mib) + " MiB").c_str(), place.name, mb / restore, mb / cp, cp / restore, goal);
            record("restore of " + std::to_string(mib) + " MiB, " + place.name + ", speed against cp", cp / restore, goal,
                   "x", true);
        }
        fs::remove(in);
    }
}

// Best throughput in MB/s of `work` over `bytes`, repeated for about a fifth of a second a round.
double throughput(size_t bytes, const std::function<void()>& work) {
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        long reps = 0;
        auto t0 = Clock::now();
        double t;
        do {
            work();
            ++reps;
        } while ((t = seconds_since(t0)) < 0.2);
        best = std::max(best, double(bytes) * reps / t / 1e6);
    }
    return best;
}

void bench_cipher() {
    std::printf("== driver loader cipher alone against memcpy: throughput, higher is better\n");
    std::vector<uint8_t> data(64 * 1024), copy(data.size());
    std::mt19937 rng(2);
    for (auto& b : data) b = uint8_t(rng());
    double cipher = throughput(data.size(), [&] {
        decipher_blocks(data.data(), data.size());
        keep(data.data());
    });
    double memcopy = throughput(data.size(), [&] {
        std::memcpy(copy.data(), data.data(), data.size());
        keep(copy.data());
    });
    std::printf("cipher %.0f MB/s (higher is better; goal >= 50 MB/s), memcpy %.0f MB/s: %.4fx of memcpy "
                "(higher is better)\n",
                cipher, memcopy, cipher / memcopy);
    record("cipher alone", cipher, 50, "MB/s", true);
}

// Best time per call in nanoseconds.
double per_call_ns(const std::function<void()>& call) {
    constexpr long kCalls = 1000000;
    double best = 1e9;
    for (int round = 0; round < 7; ++round) {
        auto t0 = Clock::now();
        for (long i = 0; i < kCalls; ++i) call();
        best = std::min(best, seconds_since(t0) * 1e9 / kCalls);
    }
    return best;
}

void bench_accel() {
    std::printf("== acceleration library, its own cost per call over an SDK that does nothing: lower is better\n");
    if (korvan_accel_init() != 0) {
        std::fprintf(stderr, "korvan_accel_init failed\n");
        std::exit(1);
    }
    const int w = 1920, h = 1080, stride = w * 4;
    const int front = 0x40000000, back = 0x48000000;

    // The same SDK calls as the library makes, with records made once.
    kiv_tde_surface src{}, dst{};
    src.phys = back;
    dst.phys = front;
    for (kiv_tde_surface* s : {&src, &dst}) {
        s->color_fmt = KIV_TDE_FMT_ARGB8888;
        s->width = w;
        s->height = h;
        s->stride = stride;
        s->alpha_max_255 = 1;
    }
    kiv_tde_rect rect{0, 0, 64, 64};
    kiv_tde_opt opt{};
    auto sdk_fill = [&] {
        int32_t job = HI_TDE2_BeginJob();
        HI_TDE2_QuickFill(job, &dst, &rect, 0xFF102030u);
        HI_TDE2_EndJob(job, 0, 1, 100);
    };
    auto sdk_blit = [&](bool blend) {
        int32_t job = HI_TDE2_BeginJob();
        HI_TDE2_Bitblit(job, blend ? &dst : nullptr, blend ? &rect : nullptr, &src, &rect, &dst, &rect, &opt);
        HI_TDE2_EndJob(job, 0, 1, 100);
    };

    struct Row {
        const char* name;
        std::function<void()> ours, sdk;
    };
    const Row rows[] = {
        {"korvan_accel_fill", [&] { korvan_accel_fill(front, w, h, stride, 0, 0, 64, 64, 0xFF102030ul); }, sdk_fill},
        {"korvan_accel_blit, copy",
         [&] { korvan_accel_blit(back, w, h, stride, 0, front, w, h, stride, 0, 0, 64, 64, 0, 0, 64, 64, 0, 0, 0); },
         [&] { sdk_blit(false); }},
        {"korvan_accel_blit, blend",
         [&] { korvan_accel_blit(back, w, h, stride, 0, front, w, h, stride, 0, 0, 64, 64, 0, 0, 64, 64, 0, 0, 1); },
         [&] { sdk_blit(true); }},
    };
    for (const Row& row : rows) {
        double with_sdk = per_call_ns(row.ours), sdk = per_call_ns(row.sdk);
        std::printf("%-26s %6.1f ns per call (lower is better; goal < 100 ns)   [whole call %.1f ns, SDK calls "
                    "alone %.1f ns]\n",
                    row.name, std::max(0.0, with_sdk - sdk), with_sdk, sdk);
        record(std::string(row.name) + ": own cost per call", std::max(0.0, with_sdk - sdk), 100, "ns", false);
    }
    korvan_accel_close();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path restore_step = self.parent_path() / "restore_step";
    std::vector<std::string> parts(argv + 1, argv + argc);
    for (const auto& part : parts) {
        if (part != "restore" && part != "cipher" && part != "accel") {
            std::fprintf(stderr, "usage: native_bench [restore] [cipher] [accel]\n");
            return 2;
        }
    }
    auto wanted = [&](const char* part) {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    };

    std::string tmpl = (fs::temp_directory_path() / "kivbench-XXXXXX").string();
    fs::path disk = mkdtemp(tmpl.data());
    fs::path ram;
    if (fs::is_directory("/dev/shm")) {
        std::string t = "/dev/shm/kivbench-XXXXXX";
        if (char* made = mkdtemp(t.data())) ram = made;
    }
    fs::create_directories(disk / "dev");
    std::ofstream(disk / "dev" / "fb0").put('\0');
    setenv("KIV_ROOT", disk.c_str(), 1);

    if (wanted("restore")) {
        bench_restore(disk, ram, restore_step);
        if (ram.empty()) std::printf("(no RAM file system at /dev/shm: the second path is left out)\n");
    }
    if (wanted("cipher")) bench_cipher();
    if (wanted("accel")) bench_accel();

    fs::remove_all(disk);
    if (!ram.empty()) fs::remove_all(ram);
    return 0;
}
