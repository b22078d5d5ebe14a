// libaccelblit: loaded by the box's graphics layer, which binds its seven exports by their C++
// symbols. Copies, blends and fills rectangles of pixel memory with the HiSilicon 2D engine, and
// keeps the host's front and back surfaces: swaps their records, clears the back one, and
// copies it onto the front on every notification. Needs /dev/fb0 (below KIV_ROOT when set).
#include "accelblit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/boxpath.h"
#include "common/hisdk.h"

// The host hands pixel and palette memory over as 32-bit values.
#ifndef KIV_ACCEL_WIDE_POINTERS
static_assert(sizeof(void*) == 4, "accelblit keeps addresses in 32-bit fields");
#endif

namespace {

// Reaches just past the last field read here: kPhys at 40 plus its 4 bytes makes 44.
constexpr size_t kRecordSize = 44;
constexpr size_t kWidth = 0, kHeight = 4, kStride = 16, kAddress = 36, kPhys = 40;
constexpr uint32_t kEndJobTimeout = 100;

// Negative means closed. The descriptor itself is never read or written here; blit, fill, register
// and notify test it before they touch pixel memory.
int fb_handle = -1;
// Both copies are zero until korvan_accel_register fills them, so an earlier notification finds
// physical address 0 and returns.
uint8_t front_record[kRecordSize];  // A: the record passed first
uint8_t back_record[kRecordSize];   // B: the record passed second

// Goes through memcpy because a plain byte array promises no int32_t alignment.
int32_t field(const uint8_t* record, size_t offset) {
    int32_t v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

void* host_address(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

void log_ret(const char* fn, int line, int32_t ret) {
    std::printf("%s, line %d, ret = 0x%x", fn, line, static_cast<unsigned>(ret));
    std::fflush(stdout);
}

void log_handle(const char* fn, int line, int32_t handle) {
    std::printf("%s, line %d, tdeHandle = 0x%x", fn, line, static_cast<unsigned>(handle));
    std::fflush(stdout);
}

void end_job(const char* fn, int32_t job) {
    int32_t ret = HI_TDE2_EndJob(job, 0, 1, kEndJobTimeout);
    if (ret < 0) {
        std::printf("%s: HI_TDE2_EndJob failed, ret = 0x%x\n", fn, static_cast<unsigned>(ret));
        std::fflush(stdout);
    }
}

}  // namespace

// Returns 0, -3 when the framebuffer cannot be opened, or -4 when the engine cannot. A repeated
// call closes the earlier descriptor first, so it does not leak.
int korvan_accel_init() {
    if (fb_handle >= 0) ::close(fb_handle);
    fb_handle = ::open(kivnative::box_path("/dev/fb0").c_str(), O_RDWR | O_CLOEXEC);
    if (fb_handle < 0) return -3;
    int32_t ret = HI_TDE2_Open();
    if (ret < 0) {
        log_ret("korvan_accel_init", 178, ret);
        // Without the engine nothing may be drawn: stay closed.
        ::close(fb_handle);
        fb_handle = -1;
        return -4;
    }
    return 0;
}

void korvan_accel_close() {
    HI_TDE2_Close();
    if (fb_handle >= 0) {
        ::close(fb_handle);
        fb_handle = -1;
    }
}

int korvan_accel_has_alphablending() { return 1; }

// Failures are only printed, as nothing is returned. Once a job has begun, each path must run down
// to end_job, which is why palette trouble leaves palette_ready false instead of returning.
void korvan_accel_blit(int src_phys, int src_width, int src_height, int src_stride, int has_palette,
                       int dst_phys, int dst_width, int dst_height, int dst_stride, int src_x, int src_y,
                       int src_w, int src_h, int dst_x, int dst_y, int dst_w, int dst_h, int palette_addr,
                       int palette_size, int flags) {
    static const char* const fn = "korvan_accel_blit";
    if (fb_handle < 0) return;
    int32_t job = HI_TDE2_BeginJob();
    if (job == hisdk::kInvalidJob) {
        log_handle(fn, 236, job);
        return;
    }

    hisdk::Surface src, dst;
    hisdk::SurfaceSpec s;
    s.phys = static_cast<uint32_t>(src_phys);
    s.format = has_palette ? hisdk::kFmtClut8 : hisdk::kFmtArgb8888;
    s.height = static_cast<uint32_t>(src_height);
    s.width = static_cast<uint32_t>(src_width);
    s.stride = static_cast<uint32_t>(src_stride);
    hisdk::set_surface(src, s);
    hisdk::SurfaceSpec d;
    d.phys = static_cast<uint32_t>(dst_phys);
    d.height = static_cast<uint32_t>(dst_height);
    d.width = static_cast<uint32_t>(dst_width);
    d.stride = static_cast<uint32_t>(dst_stride);
    hisdk::set_surface(dst, d);
    hisdk::Rect src_rect, dst_rect;
    hisdk::set_rect(src_rect, src_x, src_y, src_w, src_h);
    hisdk::set_rect(dst_rect, dst_x, dst_y, dst_w, dst_h);

    uint32_t palette = 0;
    bool palette_ready = true;
    if (has_palette) {
        palette_ready = false;
        // Tested while still signed: -1 cast to uint32_t would ask for 4294967295 bytes. Zero or
        // less leaves palette at 0 and ends in the message below.
        if (palette_size > 0)
            palette = HI_MMZ_New(static_cast<uint32_t>(palette_size), 16, nullptr, "PNG_IMAGE_BUF");
        if (palette == 0) {
            std::printf("%s: palette of %d bytes cannot be allocated, blit skipped\n", fn, palette_size);
        } else if (void* mapped = HI_MMZ_Map(palette, 0)) {
            std::memcpy(mapped, host_address(static_cast<uint32_t>(palette_addr)),
                        static_cast<size_t>(palette_size));
            // Must come after set_surface, which zeroes the whole record and would wipe this
            // address.
            hisdk::set_surface_clut(src, palette);
            HI_MMZ_Unmap(palette);
            palette_ready = true;
        } else {
            std::printf("%s: palette buffer cannot be mapped, blit skipped\n", fn);
        }
        std::fflush(stdout);
    }

    if (palette_ready) {
        hisdk::BlitOpt opt;
        hisdk::BlitSpec spec;
        // Any nonzero flags value blends, and the bit of value 4 adds resizing: 0 copies, 1
        // blends, 4 blends and resizes.
        spec.blend = flags != 0;
        spec.resize = (flags & 4) != 0;
        spec.reload_clut = has_palette != 0;
        hisdk::set_blit_opt(opt, spec);
        // A blend passes the destination twice, as the background to read and as the output; a
        // copy has no background and passes null.
        int32_t ret = flags != 0
                          ? HI_TDE2_Bitblit(job, &dst, &dst_rect, &src, &src_rect, &dst, &dst_rect, &opt)
                          : HI_TDE2_Bitblit(job, nullptr, nullptr, &src, &src_rect, &dst, &dst_rect, &opt);
        if (ret < 0) log_ret(fn, 328, ret);
    }
    end_job(fn, job);
    // Released only after end_job, because the blit refers to the palette by this address. A
    // buffer that could not be mapped is released here too.
    if (palette != 0) HI_MMZ_Delete(palette);
}

void korvan_accel_fill(int dst_phys, int width, int height, int stride, int x, int y, int w, int h,
                       unsigned long color) {
    static const char* const fn = "korvan_accel_fill";
    if (fb_handle < 0) return;
    hisdk::Surface dst;
    hisdk::SurfaceSpec d;
    d.phys = static_cast<uint32_t>(dst_phys);
    d.height = static_cast<uint32_t>(height);
    d.width = static_cast<uint32_t>(width);
    d.stride = static_cast<uint32_t>(stride);
    d.alpha_ext_1555 = true;
    d.alpha0 = 255;
    hisdk::set_surface(dst, d);
    hisdk::Rect rect;
    hisdk::set_rect(rect, x, y, w, h);

    int32_t job = HI_TDE2_BeginJob();
    if (job == hisdk::kInvalidJob) {
        log_handle(fn, 378, job);
        return;
    }
    // Where unsigned long has 64 bits, the cast keeps the low 32, such as 0xFF102030.
    int32_t ret = HI_TDE2_QuickFill(job, &dst, &rect, static_cast<uint32_t>(color));
    if (ret < 0) log_ret(fn, 384, ret);
    end_job(fn, job);
}

// Swaps the contents of the host's two records, while front_record and back_record keep them as
// passed. The host's first record then describes B, the surface that korvin_accel_notify copies
// onto A. With the library closed or no address in B, the copies are still stored but the host's
// records stay as they were.
void korvan_accel_register(void* front, void* back) {
    if (!front || !back) return;
    std::memcpy(front_record, front, kRecordSize);
    std::memcpy(back_record, back, kRecordSize);
    uint32_t back_memory = static_cast<uint32_t>(field(back_record, kAddress));
    if (fb_handle < 0 || back_memory == 0) return;
    std::memcpy(back, front_record, kRecordSize);
    std::memcpy(front, back_record, kRecordSize);
    // A's lines packed from B's memory, but never past B's own size.
    int64_t want = int64_t(std::max(0, field(front_record, kHeight))) * std::max(0, field(front_record, kWidth)) * 4;
    // The 64-bit product cannot overflow on large sizes, and max(0, ...) stops a negative field
    // from becoming a huge size_t. With A at 1280x720, want is 3686400 bytes; if B has stride 5120
    // and height 576, have is 2949120 and only that much is cleared.
    int64_t have = int64_t(std::max(0, field(back_record, kHeight))) * std::max(0, field(back_record, kStride));
    std::memset(host_address(back_memory), 0, static_cast<size_t>(std::min(want, have)));
}

void korvin_accel_notify() {
    if (fb_handle < 0 || field(back_record, kPhys) == 0) return;
    // Copy with each surface's own geometry over the area both have.
    int w = std::min(field(front_record, kWidth), field(back_record, kWidth));
    // Surfaces of 1280x720 and 1920x1080 give a 1280x720 area, so neither rectangle leaves its
    // surface.
    int h = std::min(field(front_record, kHeight), field(back_record, kHeight));
    // B is the source and A the destination. Equal rectangles and flags of 0 make this a plain
    // copy without scaling.
    korvan_accel_blit(field(back_record, kPhys), field(back_record, kWidth), field(back_record, kHeight),
                      field(back_record, kStride), 0, field(front_record, kPhys), field(front_record, kWidth),
                      field(front_record, kHeight), field(front_record, kStride), 0, 0, w, h, 0, 0, w, h, 0, 0,
                      0);
}
