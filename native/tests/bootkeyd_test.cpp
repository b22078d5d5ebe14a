#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "bootkeyd.h"
#include "hisdk_sim.h"
#include "kiv_hisdk.h"
#include "testutil.h"

using testutil::read_file;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::write_file;
namespace fs = std::filesystem;

// The pauses the daemon takes after a failed read, counted: this program's usleep is this one,
// and sleeps as the C library's does.
static std::atomic<int> error_pauses{0};
extern "C" int usleep(useconds_t us) {
    if (us == kIrErrorPauseMs * 1000) ++error_pauses;
    timespec left{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (::nanosleep(&left, &left) != 0)
        if (errno != EINTR) return -1;
    return 0;
}

namespace {

// Stand-in tools first on PATH: each appends its arguments to <tool>.log (and may fail).
class FakeTools {
public:
    FakeTools() : path_("PATH", (dir_.path() / "bin").string() + ":" + std::getenv("PATH")) {}
    void add(const std::string& tool, int exit_code = 0) {
        write_file(dir_.path() / "bin" / tool,
                   "#!/bin/sh\necho \"$@\" >> '" + log_path(tool).string() + "'\nexit " + std::to_string(exit_code) + "\n",
                   true);
    }
    fs::path log_path(const std::string& tool) const { return dir_.path() / (tool + ".log"); }
    std::string log(const std::string& tool) const { return read_file(log_path(tool)); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedEnv path_;
};

std::vector<std::string> names_without_ir() {
    std::vector<std::string> out;
    for (auto& n : hisdk_sim_call_names())
        if (n.rfind("HI_UNF_IR_", 0) != 0) out.push_back(n);
    return out;
}

class Bootkeyd : public ::testing::Test {
protected:
    void SetUp() override { hisdk_sim_reset(); }
    void TearDown() override { hisdk_sim_reset(); }
    FakeTools tools;
};

}  // namespace

TEST(BootkeydKeys, PowerKeyOfEitherRemote) {
    struct Case {
        uint64_t raw;
        int key;
    };
    const Case cases[] = {
        {0xF40BFF00, 116},           // first remote, power key
        {0x000CCD02, 116},           // second remote: only the low byte of the key code counts
        {0xAB0CCD02, 116},
        {0x000DCD02, -1},            // second remote, another key
        {0xF40BCD02, -1},            // 0xCD02 holds not all bits of 0xFF00; 0x0B is no key of remote 2
        {0x000CFF00, -1},            // 0xFF00 holds not all bits of 0xCD02
        {0xF40BFF02, 116},           // bits of both remotes: the first one answers
        {0x120CFF02, 116},           // ... and the second when the first gives no key
        {0xF40B0000, -1},            // no customer code
        {0x1F40BFF00ull, 116},       // bits above 31 are not part of the key code
    };
    for (const auto& c : cases) EXPECT_EQ(raw_to_key(c.raw), c.key) << std::hex << c.raw;
    EXPECT_EQ(transKeyCode(0xF40B, 0), 116);
    EXPECT_EQ(transKeyCode(0xF40B, 1), -1);
    EXPECT_EQ(transKeyCode(0x000C, 1), 116);
    EXPECT_EQ(transKeyCode(0x000C, 0), -1);
}

TEST_F(Bootkeyd, RemoteThreadRebootsOnPressesOnly) {
    tools.add("reboot", 1);  // a failing reboot is reported and reading goes on
    hisdk_sim_ir_push(1, 0xF40BFF00);  // held
    hisdk_sim_ir_push(2, 0xF40BFF00);  // released
    hisdk_sim_ir_push(0, 0x000DCD02);  // not the power key
    hisdk_sim_ir_push(0, 0x000CCD02);
    hisdk_sim_ir_push(0, 0xF40BFF00);
    hisdk_sim_ir_exit_when_empty(true);

    testing::internal::CaptureStdout();
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, irthreadproc, nullptr), 0);
    pthread_join(t, nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "transKeyCode key: 0x000ccd02,curKey : 116!!\n"
              "this is power is reboot"
              "run shell script fail, script exit code: 1\n"
              "transKeyCode key: 0xf40bff00,curKey : 116!!\n"
              "this is power is reboot"
              "run shell script fail, script exit code: 1\n");
    EXPECT_EQ(tools.log("reboot"), "\n\n");

    auto calls = hisdk_sim_calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "HI_UNF_IR_Init");
    EXPECT_EQ(calls[1].name, "HI_UNF_IR_Enable");
    EXPECT_EQ(calls[1].args, std::vector<int64_t>{1});
    EXPECT_EQ(calls[2].name, "HI_UNF_IR_GetValueWithProtocol");
    EXPECT_EQ(calls[2].args, (std::vector<int64_t>{64, 200}));
}

// A read that fails at once, other than by its time-out, is retried after a pause instead of at
// full speed; time-outs are retried at once; keys after the failures still count.
TEST_F(Bootkeyd, FailingRemoteReadsArePaused) {
    tools.add("reboot");
    struct Case {
        const char* name;
        int32_t code;
        int times;
        int pauses;
    };
    const Case cases[] = {
        {"no device", int32_t(0x80410002u), 4, 4},
        {"time-outs", KIV_HI_ERR_IR_TIMEOUT, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hisdk_sim_reset();
        hisdk_sim_set_result("HI_UNF_IR_GetValueWithProtocol", c.code, c.times);
        hisdk_sim_ir_push(0, 0xF40BFF00);
        hisdk_sim_ir_exit_when_empty(true);
        testing::internal::CaptureStdout();
        error_pauses = 0;
        pthread_t t;
        ASSERT_EQ(pthread_create(&t, nullptr, irthreadproc, nullptr), 0);
        pthread_join(t, nullptr);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "transKeyCode key: 0xf40bff00,curKey : 116!!\nthis is power is reboot");
        size_t reads = 0;
        for (auto& n : hisdk_sim_call_names()) reads += n == "HI_UNF_IR_GetValueWithProtocol";
        EXPECT_EQ(reads, size_t(c.times) + 2);  // the failures, the key, the read that ends the thread
        EXPECT_EQ(error_pauses, c.pauses);
    }
}

TEST_F(Bootkeyd, BootLogoEndStopsAtTheFirstFailure) {
    const std::vector<std::string> chain = {"HI_UNF_MCE_Init", "HI_UNF_MCE_ClearLogo", "HI_UNF_MCE_Stop",
                                            "HI_UNF_MCE_Exit", "HI_UNF_MCE_DeInit"};
    for (size_t fail = 0; fail <= 4; ++fail) {  // 4: nothing fails
        SCOPED_TRACE(fail);
        hisdk_sim_reset();
        const int32_t code = static_cast<int32_t>(0x80510001u + fail);
        if (fail < 4) hisdk_sim_set_result(chain[fail].c_str(), code, 1);
        testing::internal::CaptureStdout();
        int ret = HIADP_MCE_Exit();
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        if (fail < 4) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "call %s failed, Ret=%#x!\n", chain[fail].c_str(), unsigned(code));
            EXPECT_EQ(out, msg);
            EXPECT_EQ(ret, code);
            EXPECT_EQ(hisdk_sim_call_names(), std::vector<std::string>(chain.begin(), chain.begin() + fail + 1));
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(ret, 0);
            EXPECT_EQ(hisdk_sim_call_names(), chain);
            auto calls = hisdk_sim_calls();
            EXPECT_EQ(calls[0].args, std::vector<int64_t>{0});                  // no attributes
            EXPECT_EQ(calls[2].records[0], std::vector<uint8_t>(12, 0));        // stop record all 0
            EXPECT_EQ(calls[3].args, std::vector<int64_t>{0});                  // no parameters
        }
    }
}

TEST_F(Bootkeyd, PlatformSetUpOrderAndMessages) {
    tools.add("killall");
    const std::vector<std::string> full = {
        "HI_SYS_Init",        "HI_UNF_MCE_Init",          "HI_UNF_MCE_ClearLogo", "HI_UNF_MCE_Stop",
        "HI_UNF_MCE_Exit",    "HI_UNF_MCE_DeInit",        "HI_UNF_KEYLED_Init",   "HI_UNF_KEYLED_SelectType",
        "HI_UNF_LED_Open",    "HI_UNF_KEY_Open",          "HI_UNF_LED_Display",   "HI_UNF_KEY_Close",
        "HI_UNF_LED_Close",   "HI_UNF_KEYLED_DeInit",     "HI_SYS_DeInit"};
    struct Case {
        const char* fail;
        const char* message;
        bool display;
    };
    const Case cases[] = {
        {nullptr, "", true},
        {"HI_UNF_KEYLED_SelectType", "hisi_platform: 183 ErrorCode=0x80440002\n", true},
        {"HI_UNF_LED_Open", "hisi_platform: 190 ErrorCode=0x80440002\n", true},
        {"HI_UNF_KEY_Open", "hisi_platform: 197 ErrorCode=0x80440002\n", false},
        {"HI_UNF_MCE_ClearLogo", "call HI_UNF_MCE_ClearLogo failed, Ret=0x80440002!\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail ? c.fail : "none");
        hisdk_sim_reset();
        hisdk_sim_ir_exit_when_empty(true);
        if (c.fail) hisdk_sim_set_result(c.fail, int32_t(0x80440002u), 1);
        testing::internal::CaptureStdout();
        int ret = hisi_platform_init();
        pthread_join(pumpThread, nullptr);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(ret, c.fail && std::string(c.fail) == "HI_UNF_KEY_Open" ? int32_t(0x80440002u) : 0);

        std::vector<std::string> expected;
        for (auto& n : full) {
            if (!c.display && (n == "HI_UNF_LED_Display" || n == "HI_UNF_KEY_Close")) continue;
            if (c.fail && std::string(c.fail) == "HI_UNF_MCE_ClearLogo" &&
                (n == "HI_UNF_MCE_Stop" || n == "HI_UNF_MCE_Exit" || n == "HI_UNF_MCE_DeInit"))
                continue;
            expected.push_back(n);
        }
        EXPECT_EQ(names_without_ir(), expected);

        // The remote thread starts after the boot-logo end.
        auto names = hisdk_sim_call_names();
        auto ir = std::find(names.begin(), names.end(), "HI_UNF_IR_Init");
        auto logo = std::find(names.begin(), names.end(), "HI_UNF_MCE_ClearLogo");
        ASSERT_NE(ir, names.end());
        EXPECT_GT(ir - names.begin(), logo - names.begin());
        auto calls = hisdk_sim_calls();
        for (auto& call : calls) {
            if (call.name == "HI_UNF_KEYLED_SelectType") {
                EXPECT_EQ(call.args, std::vector<int64_t>{4});
            }
            if (call.name == "HI_UNF_LED_Display") {
                EXPECT_EQ(call.args, std::vector<int64_t>{0});
            }
        }
    }
    std::string one_per_case;
    for (size_t i = 0; i < std::size(cases); ++i) one_per_case += "-9 showiframe\n";
    EXPECT_EQ(tools.log("killall"), one_per_case);
}

TEST(BootkeydMain, ResidentLoopReapsTheTimerTask) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    // Once the child has ended (left unreaped), one tick must reap it, however slow the machine.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    keep_alive(child, 1, 1000);
    errno = 0;
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The program itself: stops the boot picture, starts the timer task, stays resident and leaves
// no zombie behind once the task has ended.
TEST(BootkeydProcess, StartsTheTimerTaskAndStaysResident) {
    FakeTools tools;
    tools.add("killall");
    tools.add("python");
    TempDir base;
    // The task's path reaches the shell as one word whatever the root holds.
    const fs::path root = base.path() / "box dev'q;touch injected;x";
    fs::create_directories(root);
    pid_t pid = testutil::spawn(testutil::beside_me("bootkeyd"), {{"KIV_ROOT", root.string()}}, base.path(),
                                base.path() / "stdout");
    // (bounds that end on the event: they only fail a run that never sees it, however loaded)
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The shell makes the log file before the fake writes its line: wait for the whole line.
    const std::string task_line = root.string() + "/usr/bin/timerTask.py\n";
    while (tools.log("python") != task_line && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tools.log("python"), task_line);
    EXPECT_FALSE(fs::exists(base.path() / "injected"));
    EXPECT_EQ(tools.log("killall"), "-9 showiframe\n");

    // Within a tick of the resident loop the ended child is gone.
    auto zombie_children = [&] {
        int n = 0;
        for (auto& e : fs::directory_iterator("/proc")) {
            std::string stat = read_file(e.path() / "stat");
            auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state;
            int ppid;
            if (std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &ppid) == 2 && ppid == pid && state == 'Z')
                ++n;
        }
        return n;
    };
    // The task may still be finishing when its log line appears: give the once-a-second reaping
    // a full tick and a half before looking.
    auto now = std::chrono::steady_clock::now();
    auto earliest = now + std::chrono::milliseconds(1500);
    deadline = now + std::chrono::seconds(60);
    while ((std::chrono::steady_clock::now() < earliest || zombie_children() > 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(zombie_children(), 0);
    EXPECT_EQ(::kill(pid, 0), 0) << "the daemon must stay resident";
    ::kill(pid, SIGKILL);
    testutil::wait_exit(pid);
    EXPECT_EQ(read_file(base.path() / "stdout"), "");
}
