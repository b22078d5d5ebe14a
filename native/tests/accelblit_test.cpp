/*
 * Checks the accelblit library against a simulated SDK that logs calls with their arguments and
 * carries them out on ordinary memory, so a test can compare both the call log and the resulting
 * pixels. Surface and record build the pixel memory and the host's view of it; surface_of, at and
 * calls_named take the log apart. The Accel fixture gives each of its tests a reset simulator and
 * an empty file in place of the frame buffer device. Tests that expect drawing call open_engine
 * first, which also empties the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "accelblit.h"
#include "common/shell.h"
#include "hisdk_sim.h"
#include "kiv_hisdk.h"
#include "testutil.h"

using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::write_file;

namespace {

// Pixel memory of the SDK stand-in, addressed by its fake physical address.
struct Surface {
    int w, h, stride;
    uint32_t phys;
    uint8_t* host;
    // A stride of 0 means packed lines of w * 4 bytes. `extra` adds guard bytes after the last
    // line, where a write past the surface can be detected.
    Surface(int w_, int h_, int stride_ = 0, size_t extra = 0) : w(w_), h(h_), stride(stride_ ? stride_ : w_ * 4) {
        void* p = nullptr;
        phys = hisdk_sim_alloc(size_t(stride) * h + extra, &p);
        host = static_cast<uint8_t*>(p);
    }
    // x may run past w into the line padding: with w = 16 and a stride of 80, px(16, 0) is the
    // first padding pixel, at byte 64.
    uint32_t& px(int x, int y) { return *reinterpret_cast<uint32_t*>(host + y * stride + x * 4); }
    // Only the visible pixels are set; the padding and guard bytes keep their contents.
    void fill(uint32_t v) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px(x, y) = v;
    }
};

// The host's 44-byte surface record; the bytes the library does not read carry a pattern.
std::array<uint8_t, 44> record(const Surface& s) {
    std::array<uint8_t, 44> r;
    // Byte i holds 0xC0 + i, so byte 8 is 0xC8. Offsets 8 to 15 and 20 to 35 keep this pattern,
    // and comparing whole records shows whether the library altered them.
    for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t(0xC0 + i);
    auto put = [&](size_t off, uint32_t v) { std::memcpy(r.data() + off, &v, 4); };
    put(0, s.w);
    put(4, s.h);
    put(16, s.stride);
    // The record has room for a 32-bit host pointer only, so an address above 4 GiB would lose its
    // upper half here.
    put(36, uint32_t(reinterpret_cast<uintptr_t>(s.host)));
    put(40, s.phys);
    return r;
}

// EXPECT_EQ does not stop on a wrong size, so the copy is limited to the bytes present and the
// rest of the result stays zero.
kiv_tde_surface surface_of(const std::vector<uint8_t>& bytes) {
    kiv_tde_surface s{};
    EXPECT_EQ(bytes.size(), sizeof s);
    std::memcpy(&s, bytes.data(), std::min(bytes.size(), sizeof s));
    return s;
}

// Reads an unaligned word through memcpy. There is no bounds check: off + 4 must not exceed the
// record's size.
uint32_t at(const std::vector<uint8_t>& bytes, size_t off) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + off, 4);
    return v;
}

// Returns copies in call order, so they outlive a later clearing of the log. Callers take the
// first with at(0), which throws and fails the test if the call was never made.
std::vector<hisdk_sim::Call> calls_named(const char* name) {
    std::vector<hisdk_sim::Call> out;
    for (auto& c : hisdk_sim_calls())
        if (c.name == name) out.push_back(c);
    return out;
}

class Accel : public ::testing::Test {
protected:
    // root must stay declared before env, whose initialiser reads its path.
    TempDir root;
    ScopedEnv env{"KIV_ROOT", root.path().string()};

    void SetUp() override {
        hisdk_sim_reset();
        write_file(root.box("/dev/fb0"), "");
    }
    // The library is driven through free functions without a handle, so an engine left open would
    // carry over into the next test. Closing comes before the reset so that any calls it makes are
    // wiped as well.
    void TearDown() override {
        korvan_accel_close();
        hisdk_sim_reset();
    }
    void open_engine() {
        ASSERT_EQ(korvan_accel_init(), 0);
        hisdk_sim_clear_calls();  // keep only the calls under test
    }
    // Blits between 32-bit surfaces: the 0 after the source stride selects true colour (the
    // palette test passes 1 there), and the two zeros before flags mean no palette address and no
    // palette size.
    static void copy(const Surface& s, const Surface& d, int sx, int sy, int w, int h, int dx, int dy, int dw,
                     int dh, int flags) {
        korvan_accel_blit(int(s.phys), s.w, s.h, s.stride, 0, int(d.phys), d.w, d.h, d.stride, sx, sy, w, h, dx, dy,
                          dw, dh, 0, 0, flags);
    }
};

}  // namespace

TEST(AccelExports, SymbolsAsTheHostBindsThem) {
    std::string nm = "nm -D --defined-only " + kivnative::quote(testutil::beside_me("libaccelblit.so").string());
    FILE* p = popen(nm.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> functions;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char type;
        char name[400];
        // An nm line reads address, type, name. The address is skipped, type T keeps global
        // functions, and the width 399 leaves room for the terminator in name[400].
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2 && type == 'T') functions.insert(name);
    }
    pclose(p);
    // The toolchain's start-up files can add these two, and the comparison below is for an exact
    // set.
    functions.erase("_init");
    functions.erase("_fini");
    // The names are mangled, so they pin the parameter types too: in the fill symbol 17 is the
    // length of the name, each i after it an int and the m an unsigned long. Changing a type, or
    // exporting one more function, fails the test.
    EXPECT_EQ(functions, (std::set<std::string>{
                             "_Z17korvan_accel_initv",
                             "_Z18korvan_accel_closev",
                             "_Z30korvan_accel_has_alphablendingv",
                             "_Z17korvan_accel_blitiiiiiiiiiiiiiiiiiiii",
                             "_Z17korvan_accel_filliiiiiiiim",
                             "_Z21korvan_accel_registerPvS_",
                             "_Z19korvin_accel_notifyv",
                         }));
}

TEST_F(Accel, NothingIsDrawnWhileTheFrameBufferIsClosed) {
    Surface a(4, 4), b(4, 4);
    a.fill(0x11111111);
    b.fill(0x22222222);
    auto ra = record(a), rb = record(b);
    auto ra0 = ra, rb0 = rb;

    // Calls every drawing entry point. The alpha blending query is expected to answer 1 even with
    // the engine closed.
    auto try_everything = [&] {
        korvan_accel_fill(int(a.phys), 4, 4, 16, 0, 0, 4, 4, 0xFF00FF00);
        copy(b, a, 0, 0, 4, 4, 0, 0, 4, 4, 0);
        korvan_accel_register(ra.data(), rb.data());
        korvin_accel_notify();
        EXPECT_EQ(korvan_accel_has_alphablending(), 1);
    };
    try_everything();  // never opened
    EXPECT_TRUE(hisdk_sim_calls().empty());

    std::filesystem::remove(root.box("/dev/fb0"));
    EXPECT_EQ(korvan_accel_init(), -3);
    try_everything();
    EXPECT_TRUE(hisdk_sim_calls().empty());

    write_file(root.box("/dev/fb0"), "");
    // The failure applies to one call only, which is why the next init further down can succeed
    // without a reset.
    hisdk_sim_set_result("HI_TDE2_Open", int32_t(0xA0648001u), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(korvan_accel_init(), -4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "korvan_accel_init, line 178, ret = 0xa0648001");
    // The failed init has itself logged calls, which must not be mistaken for drawing.
    hisdk_sim_clear_calls();
    try_everything();  // the engine failed to open: the frame buffer was closed again
    EXPECT_TRUE(hisdk_sim_calls().empty());

    ASSERT_EQ(korvan_accel_init(), 0);
    korvan_accel_close();
    hisdk_sim_clear_calls();
    try_everything();
    EXPECT_TRUE(hisdk_sim_calls().empty());

    // Registration swaps the two records when the engine is open, so unchanged records show that
    // it did nothing here.
    EXPECT_EQ(ra, ra0);
    EXPECT_EQ(rb, rb0);
    EXPECT_EQ(a.px(3, 3), 0x11111111u);
    EXPECT_EQ(b.px(3, 3), 0x22222222u);
}

TEST_F(Accel, FillWritesTheRectangleOnly) {
    open_engine();
    // The loop below visits 80 / 4 = 20 pixels a line, the 16 visible ones and the 4 of padding,
    // so a fill that spills into the padding is noticed.
    Surface s(16, 8, 80);  // 16 bytes of padding per line
    std::memset(s.host, 0x5A, size_t(s.stride) * s.h);
    korvan_accel_fill(int(s.phys), 16, 8, 80, 2, 1, 5, 3, 0x80FF0000ul);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
            EXPECT_EQ(s.px(x, y), inside ? 0x80FF0000u : 0x5A5A5A5Au) << x << "," << y;
        }

    EXPECT_EQ(hisdk_sim_call_names(),
              (std::vector<std::string>{"HI_TDE2_BeginJob", "HI_TDE2_QuickFill", "HI_TDE2_EndJob"}));
    auto fill = calls_named("HI_TDE2_QuickFill").at(0);
    kiv_tde_surface d = surface_of(fill.records[0]);
    EXPECT_EQ(d.phys, s.phys);
    EXPECT_EQ(d.color_fmt, 20u);
    EXPECT_EQ(d.height, 8u);
    EXPECT_EQ(d.width, 16u);
    EXPECT_EQ(d.stride, 80u);
    EXPECT_EQ(d.clut_phys, 0u);
    EXPECT_EQ(d.alpha_max_255, 1u);
    EXPECT_EQ(d.alpha_ext_1555, 1u);
    EXPECT_EQ(d.alpha0, 255);
    EXPECT_EQ(fill.args.at(1), 0x80FF0000);
    auto end = calls_named("HI_TDE2_EndJob").at(0);
    // The first argument must be the handle the fill was queued under, so that the job ended is
    // the one that was begun.
    EXPECT_EQ(end.args, (std::vector<int64_t>{fill.args[0], 0, 1, 100}));
}

// The option record, the background and the pixels of copy, blend and blend with resize.
TEST_F(Accel, CopyBlendAndResize) {
    open_engine();
    struct Case {
        int flags;
        std::vector<std::pair<size_t, uint32_t>> opt;  // non-zero words (byte 88 read as one byte)
        bool background;
    };
    const Case cases[] = {
        {0, {{88, 255}, {92, 2}}, false},
        {1, {{0, 1}, {88, 255}, {100, 1}, {104, 1}, {112, 1}, {116, 3}}, true},
        {4, {{0, 1}, {72, 1}, {88, 255}, {100, 1}, {104, 1}, {112, 1}, {116, 3}}, true},
    };
    // Fresh surfaces in each round keep one case's pixels from hiding an error in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        hisdk_sim_clear_calls();
        Surface src(4, 4), dst(8, 8);
        src.fill(0x80FF0000);  // half-transparent red
        // The source rectangle starts at this pixel, the only green one, so green must appear at
        // the top left of the destination rectangle. A wrong source offset would put red there.
        src.px(1, 1) = 0xFF00FF00;
        dst.fill(0xFF0000FF);  // opaque blue
        if (c.flags == 4)
            copy(src, dst, 1, 1, 2, 2, 2, 2, 4, 4, c.flags);  // 2x2 to 4x4
        else
            copy(src, dst, 1, 1, 2, 2, 3, 4, 2, 2, c.flags);

        auto blits = calls_named("HI_TDE2_Bitblit");
        ASSERT_EQ(blits.size(), 1u);
        const auto& r = blits[0].records;  // bg, bgRect, src, srcRect, dst, dstRect, opt
        EXPECT_EQ(r[0].empty(), !c.background);
        // When blending, the background is the destination itself: the same surface and the same
        // rectangle.
        if (c.background) {
            EXPECT_EQ(r[0], r[4]);
            EXPECT_EQ(r[1], r[5]);
        }
        kiv_tde_surface s = surface_of(r[2]);
        EXPECT_EQ(s.phys, src.phys);
        EXPECT_EQ(s.color_fmt, 20u);
        EXPECT_EQ(s.height, 4u);
        EXPECT_EQ(s.width, 4u);
        EXPECT_EQ(s.stride, 16u);
        EXPECT_EQ(s.alpha_max_255, 1u);
        EXPECT_EQ(s.alpha_ext_1555, 0u);
        ASSERT_EQ(r[6].size(), 152u);
        // Walks all 38 words of the option record; an offset that the case does not list must hold
        // zero, so a stray option is caught too.
        for (size_t off = 0; off < 152; off += 4) {
            uint32_t want = 0;
            for (auto& [o, v] : c.opt)
                if (o == off) want = v;
            EXPECT_EQ(at(r[6], off), want) << "option byte " << off;
        }

        // Source over with premultiplied source: red 0x80 over blue gives ff ff 00 7f.
        const uint32_t red_over_blue = 0xFFFF007F, green = 0xFF00FF00, red = 0x80FF0000;
        if (c.flags == 0) {
            EXPECT_EQ(dst.px(3, 4), green);
            EXPECT_EQ(dst.px(4, 4), red);
            EXPECT_EQ(dst.px(4, 5), red);
            // This pixel and (5, 5) lie just outside the destination rectangle, x 3 to 4 and y 4
            // to 5, and must stay blue.
            EXPECT_EQ(dst.px(2, 4), 0xFF0000FFu);
            EXPECT_EQ(dst.px(5, 5), 0xFF0000FFu);
        } else if (c.flags == 1) {
            EXPECT_EQ(dst.px(3, 4), green);
            // Alpha is 80 + 7F = FF, red is FF + 0 and blue is FF scaled by 7F/FF = 7F. The source
            // colour is added as it stands, without a further multiplication by its alpha.
            EXPECT_EQ(dst.px(4, 4), red_over_blue);
            EXPECT_EQ(dst.px(3, 5), red_over_blue);
            EXPECT_EQ(dst.px(5, 5), 0xFF0000FFu);
        } else {
            // Doubling the size turns each source pixel into a 2x2 block, so green covers x and y
            // 2 to 3 with no mixing at the edges.
            for (int y = 2; y < 6; ++y)
                for (int x = 2; x < 6; ++x)
                    EXPECT_EQ(dst.px(x, y), (x < 4 && y < 4) ? green : red_over_blue) << x << "," << y;
            EXPECT_EQ(dst.px(6, 6), 0xFF0000FFu);
        }
    }
}

TEST_F(Accel, PaletteBlit) {
    open_engine();
    void* pal_host = nullptr;
    hisdk_sim_alloc(64, &pal_host);  // the host's palette, below 4 GiB like all its memory
    const uint32_t palette[3] = {0xFF000000, 0xFFFFFFFF, 0xFF123456};
    std::memcpy(pal_host, palette, sizeof palette);
    const int pal_addr = int(uint32_t(reinterpret_cast<uintptr_t>(pal_host)));

    struct Case {
        const char* fail;
        const char* log;
        std::vector<std::string> calls;
    };
    // The expected calls show how far the work got. The palette buffer is unmapped before the blit
    // and deleted only after EndJob; a failed allocation leaves nothing to delete, a failed
    // mapping still requires the delete, and the job is ended in all three cases.
    const Case cases[] = {
        {nullptr, "",
         {"HI_TDE2_BeginJob", "HI_MMZ_New", "HI_MMZ_Map", "HI_MMZ_Unmap", "HI_TDE2_Bitblit", "HI_TDE2_EndJob",
          "HI_MMZ_Delete"}},
        {"HI_MMZ_New", "korvan_accel_blit: palette of 12 bytes cannot be allocated, blit skipped\n",
         {"HI_TDE2_BeginJob", "HI_MMZ_New", "HI_TDE2_EndJob"}},
        {"HI_MMZ_Map", "korvan_accel_blit: palette buffer cannot be mapped, blit skipped\n",
         {"HI_TDE2_BeginJob", "HI_MMZ_New", "HI_MMZ_Map", "HI_TDE2_EndJob", "HI_MMZ_Delete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail ? c.fail : "none");
        hisdk_sim_clear_calls();
        Surface src(4, 2, 4), dst(4, 2);  // 8-bit indices, 4 bytes per line
        const uint8_t idx[8] = {0, 1, 2, 1, 2, 2, 0, 7};
        std::memcpy(src.host, idx, 8);
        dst.fill(0x0BADBEEF);
        // A result of 0 is what counts as failure for both the allocation and the mapping.
        if (c.fail) hisdk_sim_set_result(c.fail, 0, 1);

        testing::internal::CaptureStdout();
        korvan_accel_blit(int(src.phys), 4, 2, 4, 1, int(dst.phys), 4, 2, 16, 0, 0, 4, 2, 0, 0, 4, 2, pal_addr, 12, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(hisdk_sim_call_names(), c.calls);
        if (c.fail) {
            EXPECT_EQ(dst.px(0, 0), 0x0BADBEEFu);
            continue;
        }
        auto mmz = calls_named("HI_MMZ_New").at(0);
        EXPECT_EQ(mmz.args, (std::vector<int64_t>{12, 16, 0}));
        EXPECT_EQ(mmz.text, "PNG_IMAGE_BUF");
        auto blit = calls_named("HI_TDE2_Bitblit").at(0);
        kiv_tde_surface s = surface_of(blit.records[2]);
        EXPECT_EQ(s.color_fmt, 28u);
        auto map = calls_named("HI_MMZ_Map").at(0);
        // The surface must point at the newly allocated buffer, the one that was mapped and is
        // deleted afterwards, not at the host's own palette.
        EXPECT_EQ(int64_t(s.clut_phys), map.args[0]);
        EXPECT_EQ(map.args[1], 0);
        EXPECT_EQ(calls_named("HI_MMZ_Delete").at(0).args[0], map.args[0]);
        EXPECT_EQ(at(blit.records[6], 84), 1u);
        // Each index is replaced by its palette entry. The last one, 7, lies beyond the three
        // entries and is expected to give 0.
        const uint32_t want[8] = {palette[0], palette[1], palette[2], palette[1], palette[2], palette[2], palette[0], 0};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(dst.px(i % 4, i / 4), want[i]) << i;
    }
}

TEST_F(Accel, EngineFailuresAreLoggedAndTheCallReturns) {
    open_engine();
    Surface a(4, 4), b(4, 4);
    struct Case {
        const char* fail;
        int64_t code;
        bool fill;
        const char* log;
        // Whether EndJob must be called: not when BeginJob failed and there is no job, but still
        // after a blit or fill has failed inside one.
        bool end_job;
    };
    const Case cases[] = {
        {"HI_TDE2_BeginJob", 0xA0648005, false, "korvan_accel_blit, line 236, tdeHandle = 0xa0648005", false},
        {"HI_TDE2_BeginJob", 0xA0648005, true, "korvan_accel_fill, line 378, tdeHandle = 0xa0648005", false},
        {"HI_TDE2_Bitblit", -5, false, "korvan_accel_blit, line 328, ret = 0xfffffffb", true},
        {"HI_TDE2_QuickFill", -5, true, "korvan_accel_fill, line 384, ret = 0xfffffffb", true},
        {"HI_TDE2_EndJob", -7, true, "korvan_accel_fill: HI_TDE2_EndJob failed, ret = 0xfffffff9\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fail) + (c.fill ? " fill" : " blit"));
        hisdk_sim_clear_calls();
        // The code passes through 32 unsigned bits, so -5 is logged as 0xfffffffb and 0xA0648005
        // keeps its bit pattern.
        hisdk_sim_set_result(c.fail, int32_t(uint32_t(c.code)), 1);
        testing::internal::CaptureStdout();
        if (c.fill)
            korvan_accel_fill(int(a.phys), 4, 4, 16, 0, 0, 4, 4, 0);
        else
            copy(b, a, 0, 0, 4, 4, 0, 0, 4, 4, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(calls_named("HI_TDE2_EndJob").size(), c.end_job ? 1u : 0u);
    }
}

TEST_F(Accel, RegisterSwapsTheRecordsAndClearsTheBackSurface) {
    open_engine();
    struct Case {
        const char* name;
        int aw, ah, bw, bh, bstride;
        size_t cleared;
    };
    // The cleared length is the smaller of the front's packed size and the back's stride times
    // height. In the second case the back has 40 * 4 = 160 bytes but only 8 * 4 * 4 = 128 are
    // cleared, in one run across the padding; in the third, 256 is cut to 64.
    const Case cases[] = {
        {"same geometry", 8, 4, 8, 4, 32, 8 * 4 * 4},
        {"back line padding: A's lines packed", 8, 4, 8, 4, 40, 8 * 4 * 4},
        {"back smaller: never past its own size", 8, 8, 4, 4, 16, 4 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface a(c.aw, c.ah), b(c.bw, c.bh, c.bstride, 256);
        // The fill covers the 256 guard bytes too, so clearing too much shows up as a zero where
        // 0xAB should be.
        std::memset(b.host, 0xAB, size_t(b.stride) * b.h + 256);
        auto ra = record(a), rb = record(b);
        const auto ra0 = ra, rb0 = rb;
        korvan_accel_register(ra.data(), rb.data());
        EXPECT_EQ(ra, rb0);
        EXPECT_EQ(rb, ra0);
        size_t total = size_t(b.stride) * b.h + 256;
        for (size_t i = 0; i < total; ++i) ASSERT_EQ(b.host[i], i < c.cleared ? 0 : 0xAB) << i;
    }

    // A back record without pixel memory: the records are only stored.
    Surface a(4, 4), b(4, 4);
    auto ra = record(a), rb = record(b);
    // Offset 36 is the host pointer.
    std::memset(rb.data() + 36, 0, 4);
    const auto ra0 = ra, rb0 = rb;
    korvan_accel_register(ra.data(), rb.data());
    EXPECT_EQ(ra, ra0);
    EXPECT_EQ(rb, rb0);
    // The log has not been cleared since open_engine, so this also shows that the surfaces in the
    // loop above were cleared without any SDK call.
    EXPECT_TRUE(hisdk_sim_calls().empty());
}

TEST_F(Accel, NotifyCopiesTheBackSurfaceOntoTheFront) {
    open_engine();
    struct Case {
        const char* name;
        int bw, bh, bstride;
    };
    const Case cases[] = {{"same geometry", 8, 4, 32}, {"smaller back with its own stride", 4, 2, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hisdk_sim_clear_calls();
        Surface a(8, 4), b(c.bw, c.bh, c.bstride);
        auto ra = record(a), rb = record(b);
        korvan_accel_register(ra.data(), rb.data());
        a.fill(0xFF000000);
        // Written after registration, which clears the back surface. Each pixel encodes its
        // position, (3, 1) being 0xFF000103, so a shifted copy or a wrong stride cannot pass.
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) b.px(x, y) = 0xFF000000u | uint32_t(y << 8 | x);
        korvin_accel_notify();
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x)
                EXPECT_EQ(a.px(x, y), (x < b.w && y < b.h) ? 0xFF000000u | uint32_t(y << 8 | x) : 0xFF000000u)
                    << x << "," << y;
        auto blit = calls_named("HI_TDE2_Bitblit").at(0);
        EXPECT_TRUE(blit.records[0].empty());
        // The copy runs from b to a as they were registered, although the host's two records have
        // been swapped since.
        EXPECT_EQ(surface_of(blit.records[2]).phys, b.phys);
        EXPECT_EQ(surface_of(blit.records[4]).phys, a.phys);
        EXPECT_EQ(surface_of(blit.records[4]).stride, 32u);
    }

    // No back surface registered with a physical address: nothing to copy.
    hisdk_sim_clear_calls();
    Surface a(4, 4), b(4, 4);
    auto ra = record(a), rb = record(b);
    // Offset 40 is the physical address; the host pointer stays set. The rounds above registered
    // usable surfaces, so a stale registration would show up as a blit.
    std::memset(rb.data() + 40, 0, 4);
    korvan_accel_register(ra.data(), rb.data());
    korvin_accel_notify();
    EXPECT_TRUE(calls_named("HI_TDE2_Bitblit").empty());
}
