// The one place that knows the SDK's record layouts. Component code fills records only through
// these helpers; a receiver build maps the aliases onto the SDK's own types here.
#pragma once

#include <cstdint>
#include <cstring>

#include "kiv_hisdk.h"

namespace hisdk {

using Surface = kiv_tde_surface;
using Rect = kiv_tde_rect;
using BlitOpt = kiv_tde_opt;
using MceStopParam = kiv_mce_stop_param;

constexpr uint32_t kFmtArgb8888 = KIV_TDE_FMT_ARGB8888;
constexpr uint32_t kFmtClut8 = KIV_TDE_FMT_CLUT8;
constexpr int32_t kInvalidJob = KIV_HI_ERR_TDE_INVALID_HANDLE;
// The remote-control read's answer when no key came within its time-out.
constexpr int32_t kIrTimeout = KIV_HI_ERR_IR_TIMEOUT;

struct SurfaceSpec {
    uint32_t phys = 0;
    uint32_t format = kFmtArgb8888;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t stride = 0;
    uint32_t clut_phys = 0;
    bool alpha_max_255 = true;
    bool alpha_ext_1555 = false;
    uint8_t alpha0 = 0;
};

inline void set_surface(Surface& s, const SurfaceSpec& v) {
    std::memset(&s, 0, sizeof s);
    s.phys = v.phys;
    s.color_fmt = v.format;
    s.height = v.height;
    s.width = v.width;
    s.stride = v.stride;
    s.clut_phys = v.clut_phys;
    s.clut_is_ycbcr = 0;
    s.alpha_max_255 = v.alpha_max_255 ? 1 : 0;
    s.alpha_ext_1555 = v.alpha_ext_1555 ? 1 : 0;
    s.alpha0 = v.alpha0;
}

inline void set_surface_clut(Surface& s, uint32_t clut_phys) { s.clut_phys = clut_phys; }

inline void set_rect(Rect& r, int32_t x, int32_t y, int32_t w, int32_t h) {
    r.x = x;
    r.y = y;
    r.width = static_cast<uint32_t>(w);
    r.height = static_cast<uint32_t>(h);
}

struct BlitSpec {
    bool blend = false;
    bool resize = false;
    bool reload_clut = false;
};

// Copy: output alpha from the source. Blend: source over the background with global and
// pixel alpha, second source premultiplied. Global alpha is always 255.
inline void set_blit_opt(BlitOpt& o, const BlitSpec& v) {
    std::memset(&o, 0, sizeof o);
    if (v.blend) {
        o.alu_cmd = 1;
        o.global_alpha_en = 1;
        o.pixel_alpha_en = 1;
        o.src2_premulti = 1;
        o.blend_cmd = 3;
    } else {
        o.out_alpha_from = 2;
    }
    if (v.resize) o.resize = 1;
    if (v.reload_clut) o.clut_reload = 1;
    o.global_alpha = 255;
}

inline void set_mce_stop(MceStopParam& p) { std::memset(&p, 0, sizeof p); }

}  // namespace hisdk
