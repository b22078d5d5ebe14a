// libhi_msp stand-in: MCE, key/LED, IR and TDE calls. Each call is recorded; results can be
// scripted per call name through the test-control API.
#include <cstring>

#include "sim_internal.h"

using namespace hisdk_sim::internal;
using hisdk_sim::Call;

extern "C" {

// Puts the multimedia, front-panel, remote-control and drawing calls in front of the shared
// simulator. A call is logged first, then a scripted result is looked up, and only without one
// does any simulated work run. Calls with nothing to simulate go through simple_call and return 0
// by default; remote-control reads and drawing jobs pass on to ir_next and the tde_ functions.
// Logging comes first so that calls with scripted failures show up in the log too.
int32_t HI_UNF_MCE_Init(void* attr) {
    return simple_call("HI_UNF_MCE_Init", {attr ? 1 : 0});
}
int32_t HI_UNF_MCE_ClearLogo(void) { return simple_call("HI_UNF_MCE_ClearLogo"); }
int32_t HI_UNF_MCE_Stop(const kiv_mce_stop_param* param) {
    Call c = make_call("HI_UNF_MCE_Stop", {});
    // The bytes are copied at call time, so later changes by the caller do not reach the log; a
    // null pointer leaves an empty record.
    c.records.push_back(bytes_of(param));
    record(std::move(c));
    int64_t code = 0;
    return scripted("HI_UNF_MCE_Stop", &code) ? static_cast<int32_t>(code) : 0;
}
// The pointer is logged only as 1 or 0, since its value would differ from run to run.
int32_t HI_UNF_MCE_Exit(void* param) { return simple_call("HI_UNF_MCE_Exit", {param ? 1 : 0}); }
int32_t HI_UNF_MCE_DeInit(void) { return simple_call("HI_UNF_MCE_DeInit"); }

int32_t HI_UNF_KEYLED_Init(void) { return simple_call("HI_UNF_KEYLED_Init"); }
int32_t HI_UNF_KEYLED_SelectType(uint32_t type) { return simple_call("HI_UNF_KEYLED_SelectType", {type}); }
int32_t HI_UNF_KEYLED_DeInit(void) { return simple_call("HI_UNF_KEYLED_DeInit"); }
int32_t HI_UNF_LED_Open(void) { return simple_call("HI_UNF_LED_Open"); }
int32_t HI_UNF_LED_Display(uint32_t code) { return simple_call("HI_UNF_LED_Display", {code}); }
int32_t HI_UNF_LED_Close(void) { return simple_call("HI_UNF_LED_Close"); }
int32_t HI_UNF_KEY_Open(void) { return simple_call("HI_UNF_KEY_Open"); }
int32_t HI_UNF_KEY_Close(void) { return simple_call("HI_UNF_KEY_Close"); }

int32_t HI_UNF_IR_Init(void) { return simple_call("HI_UNF_IR_Init"); }
int32_t HI_UNF_IR_Enable(int32_t enable) { return simple_call("HI_UNF_IR_Enable", {enable}); }
int32_t HI_UNF_IR_GetValueWithProtocol(int32_t* keyStatus, uint64_t* rawValue, char* protocolName,
                                       uint32_t nameSize, uint32_t timeoutMs) {
    record(make_call("HI_UNF_IR_GetValueWithProtocol", {nameSize, timeoutMs}));
    int64_t code;
    // A scripted result returns at once: no waiting, outputs untouched, and queued events stay for
    // the next read.
    if (scripted("HI_UNF_IR_GetValueWithProtocol", &code)) return static_cast<int32_t>(code);
    return ir_next(keyStatus, rawValue, protocolName, nameSize, timeoutMs);
}

int32_t HI_TDE2_Open(void) { return simple_call("HI_TDE2_Open"); }
void HI_TDE2_Close(void) { record(make_call("HI_TDE2_Close", {})); }

int32_t HI_TDE2_BeginJob(void) {
    record(make_call("HI_TDE2_BeginJob", {}));
    int64_t code;
    // A scripted handle opens no job. Unless it equals an open job's number, queueing or ending
    // under it returns -1 when those calls are not scripted themselves.
    if (scripted("HI_TDE2_BeginJob", &code)) return static_cast<int32_t>(code);
    return tde_begin_job();
}

int32_t HI_TDE2_Bitblit(int32_t job, kiv_tde_surface* bg, kiv_tde_rect* bgRect, kiv_tde_surface* src,
                        kiv_tde_rect* srcRect, kiv_tde_surface* dst, kiv_tde_rect* dstRect,
                        kiv_tde_opt* opt) {
    Call c = make_call("HI_TDE2_Bitblit", {job});
    // Slots follow the parameter order and null arguments keep theirs as empty records, so src is
    // always index 2 and opt index 6.
    c.records = {bytes_of(bg), bytes_of(bgRect), bytes_of(src), bytes_of(srcRect),
                 bytes_of(dst), bytes_of(dstRect), bytes_of(opt)};
    record(std::move(c));
    int64_t code;
    // With a scripted result nothing is queued, so the job later draws without this blit.
    if (scripted("HI_TDE2_Bitblit", &code)) return static_cast<int32_t>(code);
    return tde_queue_blit(job, bg, bgRect, src, srcRect, dst, dstRect, opt);
}

int32_t HI_TDE2_QuickFill(int32_t job, kiv_tde_surface* dst, kiv_tde_rect* rect, uint32_t argb) {
    // The colour is widened unsigned: 0xFF000000 is logged as 4278190080, not as a negative
    // number.
    Call c = make_call("HI_TDE2_QuickFill", {job, argb});
    c.records = {bytes_of(dst), bytes_of(rect)};
    record(std::move(c));
    int64_t code;
    if (scripted("HI_TDE2_QuickFill", &code)) return static_cast<int32_t>(code);
    return tde_queue_fill(job, dst, rect, argb);
}

int32_t HI_TDE2_EndJob(int32_t job, int32_t isSync, int32_t isBlock, uint32_t timeout) {
    // The sync, block and time-out arguments are only logged; drawing is finished by the time the
    // call returns.
    record(make_call("HI_TDE2_EndJob", {job, isSync, isBlock, timeout}));
    int64_t code;
    // A scripted result leaves the job open and undrawn; a later unscripted call with the same
    // handle still runs it.
    if (scripted("HI_TDE2_EndJob", &code)) return static_cast<int32_t>(code);
    return tde_end_job(job);
}

}  // extern "C"
