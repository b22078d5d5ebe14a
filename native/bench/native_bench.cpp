// Benchmarks of the native components, each against its baseline measured in the same run. Not a
// test: the figures vary with the machine; the goals are printed beside them.
//     native_bench [restore] [cipher] [accel]      (all three when none is named)
//   - restore: the loader's restore step against cp, both as whole processes, on one file system
//     and from disk to a RAM file system (the box restores from flash to /dev);
//   - cipher: the loader's cipher alone against libcrypto's DES in ECB on the same data;
//   - accel: each call of the acceleration library, over an SDK that records nothing and does no
//     work, against the same SDK calls alone.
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

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include "accelblit.h"
#include "des.h"
#include "kiv_hisdk.h"
#include "timing.h"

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

// The most a call of the acceleration library may take beside the SDK calls it makes, over an SDK
// that does nothing: on the box those calls reach the 2D engine and take far longer.
constexpr double kAccelGoal = 8;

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
            const std::string a = (place.dir / "dvbko.tar").string(), b = (place.dir / "copy").string();
            // Every run starts alike: no output of an earlier run left, nothing of it waiting to
            // be written back (the kernel makes a writer wait for that), a new file to write.
            auto fresh = [&] {
                fs::remove(a);
                fs::remove(b);
                ::sync();
            };
            auto [restore, cp] = kiv::bench::least_in_turns(
                [&] {
                    fresh();
                    return run_process({restore_step.string(), in.string(), a});
                },
                [&] {
                    fresh();
                    return run_process({"cp", in.string(), b});
                },
                rounds);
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

void bench_cipher() {
    std::printf("== driver loader cipher alone against libcrypto's DES in ECB on the same data: speed, higher is "
                "better\n");
    std::vector<uint8_t> data(64 * 1024);
    std::mt19937 rng(2);
    for (auto& b : data) b = uint8_t(rng());
    // The all-zero key gives the loader's key-free rounds: the same work per block.
    DES_cblock key = {0};
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    auto ours = [&] {
        decipher_blocks(data.data(), data.size());
        keep(data.data());
    };
    auto peer = [&] {
        for (size_t at = 0; at + 8 <= data.size(); at += 8)
            DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(data.data() + at),
                            reinterpret_cast<DES_cblock*>(data.data() + at), &schedule, DES_ENCRYPT);
        keep(data.data());
    };
    // Rounds of a few milliseconds: many of them, so that some meet no other process.
    auto [cipher, des] = kiv::bench::per_call_in_turns(ours, peer, 4, 101);
    const double mb = double(data.size()) / 1e6;
    std::printf("cipher %.0f MB/s, libcrypto's DES %.0f MB/s: %.2fx (higher is better; goal >= 1x)\n", mb / cipher,
                mb / des, des / cipher);
    record("cipher alone, speed against libcrypto's DES (ECB)", des / cipher, 1, "x", true);
}

void bench_accel() {
    std::printf("== acceleration library over an SDK that does nothing, each call against the same SDK calls "
                "alone: time, lower is better\n");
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
        auto [whole, sdk] = kiv::bench::per_call_in_turns(row.ours, row.sdk, 2000, 301);
        std::printf("%-26s %6.1f ns per call, the SDK calls alone %.1f ns: %.2fx (lower is better; goal <= %gx)\n",
                    row.name, whole * 1e9, sdk * 1e9, whole / sdk, kAccelGoal);
        record(std::string(row.name) + ", against its SDK calls alone", whole / sdk, kAccelGoal, "x", false);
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
