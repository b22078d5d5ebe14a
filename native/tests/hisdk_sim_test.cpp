// Contract of the SDK stand-in where the components' own tests do not reach it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>

#include "hisdk_sim.h"
#include "kiv_hisdk.h"

namespace {
// The simulator's state outlasts a single test, so it is reset on both sides: no test here starts
// with leftover events or log entries, or passes its own on.
class HisdkSim : public ::testing::Test {
protected:
    void SetUp() override { hisdk_sim_reset(); }
    void TearDown() override { hisdk_sim_reset(); }
};
}  // namespace

TEST_F(HisdkSim, RemoteEventsInOrderThenTimeoutOrThreadEnd) {
    hisdk_sim_ir_push(0, 0x1111, "nec full");
    hisdk_sim_ir_push(2, 0x2222, "rc6 mode0");
    int32_t status = -1;
    uint64_t raw = 0;
    char name[4];
    ASSERT_EQ(HI_UNF_IR_GetValueWithProtocol(&status, &raw, name, sizeof name, 10), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(raw, 0x1111u);
    EXPECT_STREQ(name, "nec");  // cut to the buffer, terminated
    ASSERT_EQ(HI_UNF_IR_GetValueWithProtocol(&status, &raw, name, sizeof name, 10), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(raw, 0x2222u);
    EXPECT_EQ(HI_UNF_IR_GetValueWithProtocol(&status, &raw, name, sizeof name, 10), KIV_HI_ERR_IR_TIMEOUT);

    // From here on a call that finds the queue empty ends its thread instead of returning. It
    // therefore runs on a thread of its own, or the test itself would be ended.
    hisdk_sim_ir_exit_when_empty(true);
    pthread_t t;
    // Static, so that the lambda can set it without a capture; a lambda with captures does not
    // convert to the function pointer pthread_create takes.
    static bool returned;
    returned = false;
    auto body = [](void*) -> void* {
        int32_t s;
        uint64_t r;
        char n[8];
        HI_UNF_IR_GetValueWithProtocol(&s, &r, n, sizeof n, 10000);
        returned = true;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, nullptr, body, nullptr), 0);
    pthread_join(t, nullptr);
    EXPECT_FALSE(returned);
}

TEST_F(HisdkSim, MemoryModelAndJobs) {
    void* host = nullptr;
    uint32_t phys = hisdk_sim_alloc(8 * 4 * 4, &host);
    ASSERT_NE(phys, 0u);
    EXPECT_EQ(hisdk_sim_host_ptr(phys), host);
    // The host address must fit in 32 bits.
    EXPECT_LT(uint64_t(reinterpret_cast<uintptr_t>(host)), uint64_t(1) << 32);
    std::memset(host, 0, 8 * 4 * 4);
    auto* px = static_cast<uint32_t*>(host);

    kiv_tde_surface s{};
    s.phys = phys;
    s.color_fmt = KIV_TDE_FMT_ARGB8888;
    s.width = 8;
    s.height = 4;
    s.stride = 32;
    // Asks for columns 6 to 10 and rows 2 to 6 of an 8 by 4 surface, which leaves columns 6 and 7
    // in rows 2 and 3: four pixels.
    kiv_tde_rect r{6, 2, 5, 5};  // reaches past the surface: clipped
    int32_t job = HI_TDE2_BeginJob();
    ASSERT_EQ(HI_TDE2_QuickFill(job, &s, &r, 0xFFABCDEF), 0);
    EXPECT_EQ(px[2 * 8 + 6], 0u) << "nothing changes before the job ends";
    ASSERT_EQ(HI_TDE2_EndJob(job, 0, 1, 100), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(px[y * 8 + x], (x >= 6 && y >= 2) ? 0xFFABCDEFu : 0u) << x << "," << y;

    // A surface outside every region, or reaching past its region, is a bad address.
    kiv_tde_surface bad = s;
    bad.phys = 0x10;
    job = HI_TDE2_BeginJob();
    EXPECT_EQ(HI_TDE2_QuickFill(job, &bad, &r, 0), -1);
    bad = s;
    // Five rows of 32 bytes need 160 bytes, but the region has only 8 * 4 * 4 = 128.
    bad.height = 5;
    EXPECT_EQ(HI_TDE2_QuickFill(job, &bad, &r, 0), -1);
    EXPECT_EQ(HI_TDE2_EndJob(job, 0, 1, 100), 0);
    EXPECT_EQ(HI_TDE2_EndJob(999, 0, 1, 100), -1);
    // Both refused fills must also appear in the call log.
    int bad_records = 0;
    for (auto& n : hisdk_sim_call_names()) bad_records += n == "bad address";
    EXPECT_EQ(bad_records, 2);

    uint32_t mmz = HI_MMZ_New(64, 16, nullptr, "x");
    ASSERT_NE(mmz, 0u);
    EXPECT_NE(HI_MMZ_Map(mmz, 0), nullptr);
    EXPECT_EQ(HI_MMZ_Delete(mmz), 0);
    // A second delete of the same address is refused.
    EXPECT_EQ(HI_MMZ_Delete(mmz), -1);
}

// Long runs keep only the latest calls.
TEST_F(HisdkSim, CallLogIsBounded) {
    // The arguments count up from 0 and five calls too many are made, so 0 to 4 must drop out and
    // the oldest entry left carries 5.
    for (size_t i = 0; i < hisdk_sim::kCallLogSize + 5; ++i) HI_UNF_LED_Display(static_cast<uint32_t>(i));
    auto calls = hisdk_sim_calls();
    ASSERT_EQ(calls.size(), hisdk_sim::kCallLogSize);
    EXPECT_EQ(calls.front().args, std::vector<int64_t>{5});
    EXPECT_EQ(calls.back().args, std::vector<int64_t>{int64_t(hisdk_sim::kCallLogSize + 4)});
}
