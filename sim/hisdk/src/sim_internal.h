// Shared state of the two stand-in libraries (libhi_msp calls into libhi_common).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "hisdk_sim.h"
#include "kiv_hisdk.h"

namespace hisdk_sim::internal {

// Appends a call to the log.
void record(Call call);
Call make_call(const char* name, std::initializer_list<int64_t> args);
template <class T>
std::vector<uint8_t> bytes_of(const T* p) {
    if (!p) return {};
    auto b = reinterpret_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + sizeof(T));
}

// Scripted result for `name`, consumed when found.
bool scripted(const char* name, int64_t* code);

// Host pointer of [phys, phys + len) when the whole range lies in one region, else null.
uint8_t* host_range(uint32_t phys, uint64_t len);

// Software 2D engine.
int32_t tde_begin_job();
int32_t tde_queue_blit(int32_t job, const kiv_tde_surface* bg, const kiv_tde_rect* bgRect,
                       const kiv_tde_surface* src, const kiv_tde_rect* srcRect,
                       const kiv_tde_surface* dst, const kiv_tde_rect* dstRect, const kiv_tde_opt* opt);
int32_t tde_queue_fill(int32_t job, const kiv_tde_surface* dst, const kiv_tde_rect* rect, uint32_t argb);
int32_t tde_end_job(int32_t job);

// Remote control queue.
int32_t ir_next(int32_t* status, uint64_t* raw, char* proto, uint32_t size, uint32_t timeout_ms);

// A call with no records: recorded, and its scripted result (0 by default).
inline int32_t simple_call(const char* name, std::initializer_list<int64_t> args = {}) {
    record(make_call(name, args));
    int64_t code = 0;
    return scripted(name, &code) ? static_cast<int32_t>(code) : 0;
}

}  // namespace hisdk_sim::internal
