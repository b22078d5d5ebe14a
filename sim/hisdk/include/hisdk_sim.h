// Test-control API of the SDK stand-in. Only tests and benchmarks include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hisdk_sim {

struct Call {
    std::string name;
    std::vector<int64_t> args;                 // integer arguments, in parameter order
    std::vector<std::vector<uint8_t>> records; // copies of record arguments (empty when null)
    std::string text;                          // text argument (MMZ buffer name), if any
};

// The log keeps the latest calls only, so that long runs (benchmarks) stay within bounds.
constexpr size_t kCallLogSize = 10000;

}  // namespace hisdk_sim

// Forgets calls, scripted results, IR events and every registered or allocated region.
void hisdk_sim_reset();
std::vector<hisdk_sim::Call> hisdk_sim_calls();
// Forgets only the calls so far (memory, scripts and events stay).
void hisdk_sim_clear_calls();
// Names of the calls so far, in order (a shorthand for order checks).
std::vector<std::string> hisdk_sim_call_names();

// The next `times` calls of `name` return `code` (times = -1: every call). For HI_MMZ_Map any
// scripted result means "no mapping" (null); for HI_TDE2_BeginJob it is the handle returned.
void hisdk_sim_set_result(const char* name, int64_t code, int times);

// Pixel memory below 4 GiB (32-bit address fields) with a fake physical address.
uint32_t hisdk_sim_alloc(size_t size, void** host);
// Registers memory the caller already owns; returns its fake physical address.
uint32_t hisdk_sim_register(void* host, size_t size);
void* hisdk_sim_host_ptr(uint32_t phys);

// Remote-control events delivered by HI_UNF_IR_GetValueWithProtocol, in order.
void hisdk_sim_ir_push(int32_t status, uint64_t raw, const char* protocol = "nec full");
// When set, a read that finds no event ends the calling thread (bounded daemon-thread tests).
void hisdk_sim_ir_exit_when_empty(bool on);
