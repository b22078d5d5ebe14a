// An SDK that records nothing and does no work: every call succeeds at once. The benchmarks
// time the acceleration library against it, so that only our own cost per call remains.
#include "kiv_hisdk.h"

namespace {
alignas(16) unsigned char mapped[1 << 16];  // what HI_MMZ_Map hands out
}

extern "C" {

int32_t HI_SYS_Init(void) { return 0; }
int32_t HI_SYS_DeInit(void) { return 0; }
uint32_t HI_MMZ_New(uint32_t, uint32_t, const char*, const char*) { return 0x40000000u; }
void* HI_MMZ_Map(uint32_t, uint32_t) { return mapped; }
int32_t HI_MMZ_Unmap(uint32_t) { return 0; }
int32_t HI_MMZ_Delete(uint32_t) { return 0; }

int32_t HI_UNF_MCE_Init(void*) { return 0; }
int32_t HI_UNF_MCE_ClearLogo(void) { return 0; }
int32_t HI_UNF_MCE_Stop(const kiv_mce_stop_param*) { return 0; }
int32_t HI_UNF_MCE_Exit(void*) { return 0; }
int32_t HI_UNF_MCE_DeInit(void) { return 0; }

int32_t HI_UNF_KEYLED_Init(void) { return 0; }
int32_t HI_UNF_KEYLED_SelectType(uint32_t) { return 0; }
int32_t HI_UNF_KEYLED_DeInit(void) { return 0; }
int32_t HI_UNF_LED_Open(void) { return 0; }
int32_t HI_UNF_LED_Display(uint32_t) { return 0; }
int32_t HI_UNF_LED_Close(void) { return 0; }
int32_t HI_UNF_KEY_Open(void) { return 0; }
int32_t HI_UNF_KEY_Close(void) { return 0; }

int32_t HI_UNF_IR_Init(void) { return 0; }
int32_t HI_UNF_IR_Enable(int32_t) { return 0; }
int32_t HI_UNF_IR_GetValueWithProtocol(int32_t*, uint64_t*, char*, uint32_t, uint32_t) {
    return KIV_HI_ERR_IR_TIMEOUT;
}

int32_t HI_TDE2_Open(void) { return 0; }
void HI_TDE2_Close(void) {}
int32_t HI_TDE2_BeginJob(void) { return 1; }
int32_t HI_TDE2_Bitblit(int32_t, kiv_tde_surface*, kiv_tde_rect*, kiv_tde_surface*, kiv_tde_rect*, kiv_tde_surface*,
                        kiv_tde_rect*, kiv_tde_opt*) {
    return 0;
}
int32_t HI_TDE2_QuickFill(int32_t, kiv_tde_surface*, kiv_tde_rect*, uint32_t) { return 0; }
int32_t HI_TDE2_EndJob(int32_t, int32_t, int32_t, uint32_t) { return 0; }

}  // extern "C"
