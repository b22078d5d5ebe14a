// Stand-in declarations of the HiSilicon SDK calls used by the native components.
// Call names are the SDK's; parameter types are of fixed width; record names are ours.
// A receiver build replaces this header with the SDK's own through native/common/hisdk.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the C interface through which the native components reach the SDK: physical memory,
// logo and front-panel calls, remote-control input and 2D drawing. The software engine behind it
// works in jobs: HI_TDE2_BeginJob returns a handle, Bitblit and QuickFill queue work under it, and
// HI_TDE2_EndJob draws. Surfaces name their pixels by 32-bit physical address, which HI_MMZ_Map
// turns into a host pointer. The records cross the interface as raw memory, so compile-time checks
// at the end pin their layout.
#define KIV_HI_SUCCESS 0
// Returned by HI_UNF_IR_GetValueWithProtocol when no key arrived within the time-out.
#define KIV_HI_ERR_IR_TIMEOUT ((int32_t)0x80410017u)
// BeginJob's failure handle.
#define KIV_HI_ERR_TDE_INVALID_HANDLE ((int32_t)0xA0648005u)

#define KIV_TDE_FMT_ARGB8888 20u
#define KIV_TDE_FMT_CLUT8 28u

typedef struct kiv_tde_surface {
    uint32_t phys;
    uint32_t color_fmt;
    uint32_t height;
    uint32_t width;
    // Bytes from the start of one row to the next, not pixels: a tightly packed ARGB8888 row of
    // 200 pixels needs 800.
    uint32_t stride;
    // Read by the software engine only when color_fmt is KIV_TDE_FMT_CLUT8; it then points at
    // palette entries of four bytes each.
    uint32_t clut_phys;
    uint32_t clut_is_ycbcr;
    uint32_t alpha_max_255;
    uint32_t alpha_ext_1555;
    uint8_t alpha0;
    uint8_t alpha1;
    // Fills bytes 38 and 39, so that reserved starts at 40 and the record comes to 56.
    uint16_t pad;
    uint32_t reserved[4];
} kiv_tde_surface;

typedef struct kiv_tde_rect {
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
} kiv_tde_rect;

// Blit options: 152 bytes, fields at fixed offsets.
typedef struct kiv_tde_opt {
    uint32_t alu_cmd;          // 0: 1 = blend
    // Brings resize to its offset: 4 + 68 = 72. A field added before it must take its bytes out of
    // this padding.
    uint8_t pad0[68];
    // Non-zero stretches the source rectangle over the destination one; zero copies at 1:1,
    // limited to the smaller width and height.
    uint32_t resize;           // 72
    uint8_t pad1[8];
    uint32_t clut_reload;      // 84
    // Counts only while global_alpha_en is non-zero; otherwise the software engine uses 255.
    uint8_t global_alpha;      // 88
    uint8_t pad2[3];
    uint32_t out_alpha_from;   // 92: 2 = from the source
    uint32_t pad3;
    uint32_t global_alpha_en;  // 100
    uint32_t pixel_alpha_en;   // 104
    uint32_t pad4;
    // Non-zero means the source colours already carry their pixel alpha, so blending scales them
    // by the global alpha alone.
    uint32_t src2_premulti;    // 112
    uint32_t blend_cmd;        // 116: 3 = source over
    uint8_t tail[32];
} kiv_tde_opt;

typedef struct kiv_mce_stop_param {
    uint32_t stop_mode;
    uint32_t reserved0;
    uint32_t reserved1;
} kiv_mce_stop_param;

// libhi_common
int32_t HI_SYS_Init(void);
int32_t HI_SYS_DeInit(void);
uint32_t HI_MMZ_New(uint32_t size, uint32_t align, const char* zone, const char* name);
void* HI_MMZ_Map(uint32_t phys, uint32_t cached);
int32_t HI_MMZ_Unmap(uint32_t phys);
int32_t HI_MMZ_Delete(uint32_t phys);

// libhi_msp
int32_t HI_UNF_MCE_Init(void* attr);
int32_t HI_UNF_MCE_ClearLogo(void);
int32_t HI_UNF_MCE_Stop(const kiv_mce_stop_param* param);
int32_t HI_UNF_MCE_Exit(void* param);
int32_t HI_UNF_MCE_DeInit(void);

int32_t HI_UNF_KEYLED_Init(void);
int32_t HI_UNF_KEYLED_SelectType(uint32_t type);
int32_t HI_UNF_KEYLED_DeInit(void);
int32_t HI_UNF_LED_Open(void);
int32_t HI_UNF_LED_Display(uint32_t code);
int32_t HI_UNF_LED_Close(void);
int32_t HI_UNF_KEY_Open(void);
int32_t HI_UNF_KEY_Close(void);

int32_t HI_UNF_IR_Init(void);
int32_t HI_UNF_IR_Enable(int32_t enable);
int32_t HI_UNF_IR_GetValueWithProtocol(int32_t* keyStatus, uint64_t* rawValue, char* protocolName,
                                       uint32_t nameSize, uint32_t timeoutMs);

int32_t HI_TDE2_Open(void);
void HI_TDE2_Close(void);
int32_t HI_TDE2_BeginJob(void);
int32_t HI_TDE2_Bitblit(int32_t job, kiv_tde_surface* bg, kiv_tde_rect* bgRect, kiv_tde_surface* src,
                        kiv_tde_rect* srcRect, kiv_tde_surface* dst, kiv_tde_rect* dstRect,
                        kiv_tde_opt* opt);
int32_t HI_TDE2_QuickFill(int32_t job, kiv_tde_surface* dst, kiv_tde_rect* rect, uint32_t argb);
int32_t HI_TDE2_EndJob(int32_t job, int32_t isSync, int32_t isBlock, uint32_t timeout);

#ifdef __cplusplus
}  // extern "C"

// A changed field or padding size stops the build here, instead of shifting what the other side
// reads.
static_assert(sizeof(kiv_tde_surface) == 56, "surface record");
static_assert(sizeof(kiv_tde_rect) == 16, "rect record");
static_assert(sizeof(kiv_tde_opt) == 152, "option record");
static_assert(offsetof(kiv_tde_opt, alu_cmd) == 0, "opt 0");
static_assert(offsetof(kiv_tde_opt, resize) == 72, "opt 72");
static_assert(offsetof(kiv_tde_opt, clut_reload) == 84, "opt 84");
static_assert(offsetof(kiv_tde_opt, global_alpha) == 88, "opt 88");
static_assert(offsetof(kiv_tde_opt, out_alpha_from) == 92, "opt 92");
static_assert(offsetof(kiv_tde_opt, global_alpha_en) == 100, "opt 100");
static_assert(offsetof(kiv_tde_opt, pixel_alpha_en) == 104, "opt 104");
static_assert(offsetof(kiv_tde_opt, src2_premulti) == 112, "opt 112");
static_assert(offsetof(kiv_tde_opt, blend_cmd) == 116, "opt 116");
static_assert(sizeof(kiv_mce_stop_param) == 12, "mce stop record");
#endif
