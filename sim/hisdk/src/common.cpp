// libhi_common stand-in: call log, scripted results, memory model, MMZ, system calls,
// the software 2D engine and the remote-control queue (reached from libhi_msp).
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "sim_internal.h"

namespace hisdk_sim::internal {
namespace {

// Imitates the SDK's memory, drawing and remote control inside one process, with everything held
// in a single State behind one mutex. Host memory is entered as regions under invented physical
// addresses, and each later use of such an address is looked up and bounds-checked there. Blits
// and fills are stored as operations under a job and touch pixels only when the job ends.
// Functions ending in _locked, and the run_ functions, expect the mutex to be held; it is not
// recursive, so code holding it must not call record, scripted or host_range.
struct Region {
    uint32_t phys;
    uint64_t size;
    uint8_t* host;
    size_t mapped;  // bytes to munmap; 0 for memory the test owns
};

// One queued drawing step. It holds copies of the records, so the caller may reuse its own once
// the queueing call returns; the pixels themselves are not copied.
struct Op {
    bool fill = false;
    bool has_bg = false;
    kiv_tde_surface bg{}, src{}, dst{};
    kiv_tde_rect bg_rect{}, src_rect{}, dst_rect{};
    kiv_tde_opt opt{};
    uint32_t color = 0;
};

struct IrEvent {
    int32_t status;
    uint64_t raw;
    std::string protocol;
};

struct State {
    std::mutex mu;
    std::deque<Call> calls;  // the latest kCallLogSize calls
    // Call name to result code and uses left; a negative count never runs down.
    std::map<std::string, std::pair<int64_t, int>> results;
    std::vector<Region> regions;
    uint32_t next_phys = 0x40000000u;
    std::map<int32_t, std::vector<Op>> jobs;
    int32_t next_job = 1;
    std::deque<IrEvent> ir;
    bool ir_exit_when_empty = false;
    // Used with mu; signalled when an event arrives or the exit flag is set.
    std::condition_variable ir_cv;
};

State& st() {
    static State* s = new State;  // never destroyed: daemon threads may outlive main
    return *s;
}

constexpr uint32_t kPage = 4096;

void append_locked(Call call) {
    auto& calls = st().calls;
    if (calls.size() >= kCallLogSize) calls.pop_front();
    calls.push_back(std::move(call));
}

uint32_t add_region(uint8_t* host, uint64_t size, size_t mapped) {
    State& s = st();
    uint32_t phys = s.next_phys;
    // Rounds up to whole pages, an empty region taking one. With size 5000 at 0x40000000 the span
    // is 8192, and the next region starts at 0x40003000 after the guard page.
    uint64_t span = (std::max<uint64_t>(size, 1) + kPage - 1) / kPage * kPage;
    s.next_phys = static_cast<uint32_t>(phys + span + kPage);  // a guard page between regions
    // The exact size is stored, not the rounded span, so an access just past the requested bytes
    // is refused even within the same page.
    s.regions.push_back({phys, size, host, mapped});
    return phys;
}

uint32_t alloc_locked(size_t size, void** host) {
    size_t len = (std::max<size_t>(size, 1) + kPage - 1) / kPage * kPage;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
    flags |= MAP_32BIT;  // the acceleration library keeps host addresses in 32-bit fields
#endif
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) {
        if (host) *host = nullptr;
        // Zero stands for failure; regions are numbered from 0x40000000 upwards.
        return 0;
    }
    if (host) *host = p;
    return add_region(static_cast<uint8_t*>(p), size, len);
}

// Accepts an address anywhere inside a region, not only its start. The pointer goes into the
// regions vector, so it must not be kept across adding or removing a region.
Region* find_locked(uint32_t phys) {
    for (auto& r : st().regions)
        if (phys >= r.phys && phys - r.phys < std::max<uint64_t>(r.size, 1)) return &r;
    return nullptr;
}

// The whole range must fit in one region. For 4096 bytes at 0x40000000, address 0x40000F00 is
// offset 3840: a length of 256 just fits, 257 gives null.
uint8_t* range_locked(uint32_t phys, uint64_t len) {
    Region* r = find_locked(phys);
    if (!r || phys - r->phys + len > r->size) return nullptr;
    return r->host + (phys - r->phys);
}

// ---- software engine ------------------------------------------------------------------

struct Surf {
    uint8_t* p = nullptr;
    // Signed 64-bit, so that negative rectangle positions and sums past 32 bits compare correctly
    // when clipping.
    int64_t w = 0, h = 0, stride = 0;
    bool clut8 = false;
    const uint8_t* clut = nullptr;
    uint64_t nclut = 0;

    uint32_t get(int64_t x, int64_t y) const {
        if (clut8) {
            uint8_t i = p[y * stride + x];
            // An index beyond the palette reads as transparent black instead of running past the
            // region.
            if (i >= nclut) return 0;
            uint32_t v;
            std::memcpy(&v, clut + 4u * i, 4);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p + y * stride + x * 4, 4);
        return v;
    }
    void put(int64_t x, int64_t y, uint32_t v) { std::memcpy(p + y * stride + x * 4, &v, 4); }
    bool in(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

uint64_t surface_bytes(const kiv_tde_surface& s) {
    uint64_t bpp = s.color_fmt == KIV_TDE_FMT_CLUT8 ? 1 : 4;
    // An empty surface still needs one valid byte, so its address is checked; this also keeps
    // height - 1 from wrapping.
    if (s.height == 0 || s.width == 0) return 1;
    // The last row counts only its pixels, not the rest of its stride: ARGB8888, 200 wide, 3 high,
    // stride 1024 needs 2048 + 800 = 2848 bytes.
    return uint64_t(s.stride) * (s.height - 1) + uint64_t(s.width) * bpp;
}

// Use the output only on true: the pixel fields are already filled in when a palette lookup fails.
bool resolve_locked(const kiv_tde_surface& s, Surf* out) {
    uint8_t* p = range_locked(s.phys, surface_bytes(s));
    if (!p) return false;
    out->p = p;
    out->w = s.width;
    out->h = s.height;
    out->stride = s.stride;
    out->clut8 = s.color_fmt == KIV_TDE_FMT_CLUT8;
    if (out->clut8) {
        Region* r = find_locked(s.clut_phys);
        if (!r) return false;
        out->clut = r->host + (s.clut_phys - r->phys);
        // The surface record has no palette length, so entries are counted up to the region's end:
        // 1024 bytes left give 256.
        out->nclut = (r->size - (s.clut_phys - r->phys)) / 4;
    }
    return true;
}

// Product of two 0-255 values scaled back to 0-255, rounded to nearest: 128 * 128 gives 16511 /
// 255 = 64.
inline uint32_t mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// Source over destination. With pixel alpha on, global alpha off and no premultiplication,
// 0x80FF0000 over 0xFF0000FF has sa2 128 and inv 127: red becomes 128, blue 127 and alpha 255, so
// 0xFF80007F.
uint32_t blend_px(uint32_t s, uint32_t d, const kiv_tde_opt& o) {
    uint32_t g = o.global_alpha_en ? o.global_alpha : 255;
    uint32_t sa = o.pixel_alpha_en ? (s >> 24) : 255;
    uint32_t sa2 = mul255(sa, g);
    uint32_t inv = 255 - sa2;
    uint32_t out = std::min<uint32_t>(255, sa2 + mul255(d >> 24, inv)) << 24;
    for (int sh = 0; sh <= 16; sh += 8) {
        uint32_t sc = (s >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
        uint32_t v = (o.src2_premulti ? mul255(sc, g) : mul255(sc, sa2)) + mul255(dc, inv);
        // Clamped because a premultiplied colour larger than its alpha could exceed 255 and spill
        // into the next channel.
        out |= std::min<uint32_t>(255, v) << sh;
    }
    return out;
}

// Returns false only when an address does not resolve; pixels outside a surface are skipped and
// still count as success.
bool run_blit(const Op& op) {
    Surf S, D, B;
    if (!resolve_locked(op.src, &S) || !resolve_locked(op.dst, &D)) return false;
    bool blend = op.opt.alu_cmd == 1;
    // Without a separate background the destination is blended with itself, each pixel being read
    // before it is overwritten.
    if (blend && !resolve_locked(op.has_bg ? op.bg : op.dst, &B)) return false;
    const kiv_tde_rect& sr = op.src_rect;
    const kiv_tde_rect& dr = op.dst_rect;
    const kiv_tde_rect& br = op.has_bg ? op.bg_rect : op.dst_rect;

    auto pixel = [&](int64_t sx, int64_t sy, int64_t dx, int64_t dy, int64_t bx, int64_t by) {
        if (!S.in(sx, sy) || !D.in(dx, dy)) return;
        uint32_t v = S.get(sx, sy);
        if (blend) {
            if (!B.in(bx, by)) return;
            v = blend_px(v, B.get(bx, by), op.opt);
        }
        D.put(dx, dy, v);
    };

    if (op.opt.resize) {
        // Nothing to draw, and the divisions below need non-zero sizes.
        if (dr.width == 0 || dr.height == 0) return true;
        for (int64_t j = 0; j < dr.height; ++j) {
            int64_t sy = sr.y + j * int64_t(sr.height) / dr.height;
            for (int64_t i = 0; i < dr.width; ++i) {
                // Picks the nearest source column at or below the exact position: stretching 100
                // columns to 200, column 3 reads 3 * 100 / 200 = 1.
                int64_t sx = sr.x + i * int64_t(sr.width) / dr.width;
                pixel(sx, sy, dr.x + i, dr.y + j, br.x + i, br.y + j);
            }
        }
        return true;
    }
    int64_t w = std::min<int64_t>(sr.width, dr.width), h = std::min<int64_t>(sr.height, dr.height);
    // First column inside both surfaces: sr.x = -5 with dr.x = 2 gives 5, so drawing starts at
    // destination column 7.
    int64_t i0 = std::max<int64_t>({0, -int64_t(sr.x), -int64_t(dr.x)});
    int64_t i1 = std::min<int64_t>({w, S.w - sr.x, D.w - dr.x});
    int64_t j0 = std::max<int64_t>({0, -int64_t(sr.y), -int64_t(dr.y)});
    int64_t j1 = std::min<int64_t>({h, S.h - sr.y, D.h - dr.y});
    // Without blending or palette lookup the pixels move unchanged, so whole clipped rows are
    // copied; memmove allows overlap within a row.
    if (!blend && !S.clut8) {
        for (int64_t j = j0; j < j1 && i0 < i1; ++j)
            std::memmove(D.p + (dr.y + j) * D.stride + (dr.x + i0) * 4,
                         S.p + (sr.y + j) * S.stride + (sr.x + i0) * 4, size_t(i1 - i0) * 4);
        return true;
    }
    for (int64_t j = j0; j < j1; ++j)
        for (int64_t i = i0; i < i1; ++i) pixel(sr.x + i, sr.y + j, dr.x + i, dr.y + j, br.x + i, br.y + j);
    return true;
}

bool run_fill(const Op& op) {
    Surf D;
    if (!resolve_locked(op.dst, &D)) return false;
    const kiv_tde_rect& r = op.dst_rect;
    // Added in 64 bits so a huge width cannot wrap; x = -10 with width 30 covers columns 0 to 19.
    int64_t x0 = std::max<int64_t>(0, r.x), x1 = std::min<int64_t>(D.w, int64_t(r.x) + r.width);
    int64_t y0 = std::max<int64_t>(0, r.y), y1 = std::min<int64_t>(D.h, int64_t(r.y) + r.height);
    if (x0 >= x1 || y0 >= y1) return true;
    // One line by pixels, the others as copies of it.
    uint8_t* first = D.p + y0 * D.stride + x0 * 4;
    for (int64_t x = 0; x < x1 - x0; ++x) std::memcpy(first + x * 4, &op.color, 4);
    for (int64_t y = y0 + 1; y < y1; ++y) std::memcpy(D.p + y * D.stride + x0 * 4, first, size_t(x1 - x0) * 4);
    return true;
}

// Leaves an entry in the call log, with the failing call's name as its text, so that a test can
// see the bad access.
void bad_address_locked(const char* call) {
    Call c;
    c.name = "bad address";
    c.text = call;
    append_locked(std::move(c));
}

}  // namespace

void record(Call call) {
    std::lock_guard<std::mutex> l(st().mu);
    append_locked(std::move(call));
}

// Only builds the entry; the caller may add text or records before passing it to record.
Call make_call(const char* name, std::initializer_list<int64_t> args) {
    Call c;
    c.name = name;
    c.args.assign(args.begin(), args.end());
    return c;
}

// Leaves *code untouched when nothing is scripted. A script with times = 2 answers two calls and
// is erased on the second.
bool scripted(const char* name, int64_t* code) {
    std::lock_guard<std::mutex> l(st().mu);
    auto it = st().results.find(name);
    if (it == st().results.end()) return false;
    *code = it->second.first;
    if (it->second.second > 0 && --it->second.second == 0) st().results.erase(it);
    return true;
}

uint8_t* host_range(uint32_t phys, uint64_t len) {
    std::lock_guard<std::mutex> l(st().mu);
    return range_locked(phys, len);
}

int32_t tde_begin_job() {
    std::lock_guard<std::mutex> l(st().mu);
    int32_t job = st().next_job++;
    // Creates an empty list, so a job ended without any drawing is still known and succeeds.
    st().jobs[job];
    return job;
}

int32_t tde_queue_blit(int32_t job, const kiv_tde_surface* bg, const kiv_tde_rect* bgRect,
                       const kiv_tde_surface* src, const kiv_tde_rect* srcRect,
                       const kiv_tde_surface* dst, const kiv_tde_rect* dstRect, const kiv_tde_opt* opt) {
    std::lock_guard<std::mutex> l(st().mu);
    auto it = st().jobs.find(job);
    // An unknown handle or missing record fails without a "bad address" entry; that entry is kept
    // for addresses that do not resolve.
    if (it == st().jobs.end() || !src || !srcRect || !dst || !dstRect || !opt) return -1;
    Op op;
    op.src = *src;
    op.src_rect = *srcRect;
    op.dst = *dst;
    op.dst_rect = *dstRect;
    op.opt = *opt;
    // Both background arguments are needed; one alone is ignored and the destination serves as
    // background.
    if (bg && bgRect) {
        op.has_bg = true;
        op.bg = *bg;
        op.bg_rect = *bgRect;
    }
    // Resolved only to report a bad address at the queueing call. The result is dropped and
    // tde_end_job resolves again, as a region may be deleted in between.
    Surf probe;
    if (!resolve_locked(op.src, &probe) || !resolve_locked(op.dst, &probe) ||
        (op.has_bg && !resolve_locked(op.bg, &probe))) {
        bad_address_locked("HI_TDE2_Bitblit");
        return -1;
    }
    it->second.push_back(op);
    return 0;
}

int32_t tde_queue_fill(int32_t job, const kiv_tde_surface* dst, const kiv_tde_rect* rect, uint32_t argb) {
    std::lock_guard<std::mutex> l(st().mu);
    auto it = st().jobs.find(job);
    if (it == st().jobs.end() || !dst || !rect) return -1;
    Op op;
    op.fill = true;
    op.dst = *dst;
    op.dst_rect = *rect;
    op.color = argb;
    Surf probe;
    if (!resolve_locked(op.dst, &probe)) {
        bad_address_locked("HI_TDE2_QuickFill");
        return -1;
    }
    it->second.push_back(op);
    return 0;
}

// Runs the operations in queue order, carrying on after a failed one. The job is removed either
// way, so ending it twice returns -1.
int32_t tde_end_job(int32_t job) {
    std::lock_guard<std::mutex> l(st().mu);
    auto it = st().jobs.find(job);
    if (it == st().jobs.end()) return -1;
    int32_t rc = 0;
    for (const Op& op : it->second)
        if (!(op.fill ? run_fill(op) : run_blit(op))) {
            bad_address_locked("HI_TDE2_EndJob");
            rc = -1;
        }
    st().jobs.erase(it);
    return rc;
}

int32_t ir_next(int32_t* status, uint64_t* raw, char* proto, uint32_t size, uint32_t timeout_ms) {
    State& s = st();
    std::unique_lock<std::mutex> l(s.mu);
    // With the exit flag set there is no wait at all; the predicate also covers wake-ups without
    // an event.
    if (s.ir.empty() && !s.ir_exit_when_empty)
        s.ir_cv.wait_for(l, std::chrono::milliseconds(timeout_ms),
                         [&] { return !s.ir.empty() || s.ir_exit_when_empty; });
    if (s.ir.empty()) {
        if (s.ir_exit_when_empty) {
            // Released first, so that the ending thread cannot leave the mutex held.
            l.unlock();
            pthread_exit(nullptr);
        }
        return KIV_HI_ERR_IR_TIMEOUT;
    }
    IrEvent e = s.ir.front();
    s.ir.pop_front();
    if (status) *status = e.status;
    if (raw) *raw = e.raw;
    if (proto && size > 0) {
        // Cut to leave room for the terminator: "nec full" into 5 bytes keeps 4 characters.
        size_t n = std::min<size_t>(e.protocol.size(), size - 1);
        std::memcpy(proto, e.protocol.data(), n);
        proto[n] = '\0';
    }
    return 0;
}

}  // namespace hisdk_sim::internal

using namespace hisdk_sim::internal;
using hisdk_sim::Call;

extern "C" {

int32_t HI_SYS_Init(void) { return simple_call("HI_SYS_Init"); }
int32_t HI_SYS_DeInit(void) { return simple_call("HI_SYS_DeInit"); }

uint32_t HI_MMZ_New(uint32_t size, uint32_t align, const char* zone, const char* name) {
    Call c = make_call("HI_MMZ_New", {size, align, zone ? 1 : 0});
    c.text = name ? name : "";
    record(std::move(c));
    int64_t code;
    // A scripted address is returned as it is, with no region created behind it. Scripts are
    // looked up before the lock below because scripted takes the same mutex.
    if (scripted("HI_MMZ_New", &code)) return static_cast<uint32_t>(code);
    std::lock_guard<std::mutex> l(st().mu);
    return alloc_locked(size, nullptr);
}

void* HI_MMZ_Map(uint32_t phys, uint32_t cached) {
    record(make_call("HI_MMZ_Map", {phys, cached}));
    int64_t code;
    if (scripted("HI_MMZ_Map", &code)) return nullptr;
    std::lock_guard<std::mutex> l(st().mu);
    // Memory is host-accessible from allocation on, so mapping is only a lookup; an address
    // outside all regions gives null.
    return range_locked(phys, 1);
}

// Only logged: the region and its host pointer stay valid until HI_MMZ_Delete or a reset.
int32_t HI_MMZ_Unmap(uint32_t phys) { return simple_call("HI_MMZ_Unmap", {phys}); }

int32_t HI_MMZ_Delete(uint32_t phys) {
    record(make_call("HI_MMZ_Delete", {phys}));
    std::lock_guard<std::mutex> l(st().mu);
    auto& rs = st().regions;
    // Only a region's start address matches, unlike the lookups that accept addresses inside it.
    auto it = std::find_if(rs.begin(), rs.end(), [&](const Region& r) { return r.phys == phys; });
    if (it == rs.end()) return -1;
    // Memory registered by the test has mapped 0: its entry goes, the memory stays.
    if (it->mapped) munmap(it->host, it->mapped);
    rs.erase(it);
    return 0;
}

}  // extern "C"

// ---- test-control API -------------------------------------------------------------------

void hisdk_sim_reset() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.mu);
    s.calls.clear();
    s.results.clear();
    // Host pointers handed out for these regions are dead from here on, so no thread may still be
    // using them.
    for (auto& r : s.regions)
        if (r.mapped) munmap(r.host, r.mapped);
    s.regions.clear();
    // Addresses and job handles start over, so each test sees the same numbers whatever ran
    // before.
    s.next_phys = 0x40000000u;
    s.jobs.clear();
    s.next_job = 1;
    s.ir.clear();
    s.ir_exit_when_empty = false;
}

std::vector<hisdk_sim::Call> hisdk_sim_calls() {
    std::lock_guard<std::mutex> l(st().mu);
    return {st().calls.begin(), st().calls.end()};
}

void hisdk_sim_clear_calls() {
    std::lock_guard<std::mutex> l(st().mu);
    st().calls.clear();
}

std::vector<std::string> hisdk_sim_call_names() {
    std::vector<std::string> n;
    // Works on the copy from hisdk_sim_calls, which takes the lock itself; locking here as well
    // would deadlock.
    for (auto& c : hisdk_sim_calls()) n.push_back(c.name);
    return n;
}

void hisdk_sim_set_result(const char* name, int64_t code, int times) {
    std::lock_guard<std::mutex> l(st().mu);
    // Zero withdraws a script; any other count replaces the earlier script of that name.
    if (times == 0)
        st().results.erase(name);
    else
        st().results[name] = {code, times};
}

uint32_t hisdk_sim_alloc(size_t size, void** host) {
    std::lock_guard<std::mutex> l(st().mu);
    return alloc_locked(size, host);
}

// The caller keeps ownership and must keep the memory alive while the region is registered.
uint32_t hisdk_sim_register(void* host, size_t size) {
    std::lock_guard<std::mutex> l(st().mu);
    return add_region(static_cast<uint8_t*>(host), size, 0);
}

void* hisdk_sim_host_ptr(uint32_t phys) {
    std::lock_guard<std::mutex> l(st().mu);
    return range_locked(phys, 1);
}

void hisdk_sim_ir_push(int32_t status, uint64_t raw, const char* protocol) {
    State& s = st();
    {
        std::lock_guard<std::mutex> l(s.mu);
        s.ir.push_back({status, raw, protocol ? protocol : ""});
    }
    s.ir_cv.notify_all();
}

void hisdk_sim_ir_exit_when_empty(bool on) {
    State& s = st();
    {
        std::lock_guard<std::mutex> l(s.mu);
        s.ir_exit_when_empty = on;
    }
    // Wakes a reader already waiting, which then ends its thread instead of sitting out its
    // time-out.
    s.ir_cv.notify_all();
}
