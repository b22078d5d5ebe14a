/*
 * Prepares the platform once, then stays resident to watch the remote control and reap one child.
 * bootkeyd_main calls hisi_platform_init, which starts irthreadproc on its own thread, and then
 * forks the child that runs the timer script. The parent ends up in keep_alive. Each raw remote
 * value goes through raw_to_key and transKeyCode, and a power key runs the reboot command. Set-up
 * failures are printed but do not stop the daemon.
 */
#include "bootkeyd.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/boxpath.h"
#include "common/hisdk.h"
#include "common/shell.h"

pthread_t pumpThread;
// The position in this table also picks the decoder: entry 0 goes with transKeyCode1, entry 1 with
// transKeyCode2.
const uint16_t remote_customer_code[2] = {0xFF00, 0xCD02};

using kivnative::Echo;
using kivnative::run_system;

namespace {
constexpr uint32_t kKeyLedType = 4;
constexpr uint32_t kIrTimeoutMs = 200;
constexpr uint32_t kProtocolNameSize = 64;

void report(int line, int32_t code) {
    std::printf("%s: %d ErrorCode=0x%x\n", "hisi_platform", line, static_cast<unsigned>(code));
}
}  // namespace

int transKeyCode1(uint16_t keyCode) { return keyCode == 0xF40B ? kPowerKey : -1; }

// Only the low byte counts, so 0xF30C and 0x000C both give the power key.
int transKeyCode2(uint16_t keyCode) { return (keyCode & 0xFF) == 0x0C ? kPowerKey : -1; }

int transKeyCode(uint16_t keyCode, int index) {
    return index != 0 ? transKeyCode2(keyCode) : transKeyCode1(keyCode);
}

// The low 16 bits carry the customer code and the next 16 the key code: 0xF40BFF00 matches 0xFF00,
// leaves 0xF40B and gives 116.
int raw_to_key(uint64_t raw) {
    for (int i = 0; i < 2; ++i) {
        uint64_t code = remote_customer_code[i];
        // A mask test, not equality: extra bits may be set, so a value can match both remotes. If
        // the first decoder finds no key, the second still gets its turn.
        if ((raw & code) != code) continue;
        int key = transKeyCode(static_cast<uint16_t>(raw >> 16), i);
        if (key != -1) return key;
    }
    return -1;
}

// The first step that fails ends the sequence and its code is returned; the steps after it do not
// run.
int HIADP_MCE_Exit() {
    int32_t ret = HI_UNF_MCE_Init(nullptr);
    if (ret != 0) {
        std::printf("call HI_UNF_MCE_Init failed, Ret=%#x!\n", static_cast<unsigned>(ret));
        return ret;
    }
    ret = HI_UNF_MCE_ClearLogo();
    if (ret != 0) {
        std::printf("call HI_UNF_MCE_ClearLogo failed, Ret=%#x!\n", static_cast<unsigned>(ret));
        return ret;
    }
    hisdk::MceStopParam stop;
    hisdk::set_mce_stop(stop);
    ret = HI_UNF_MCE_Stop(&stop);
    if (ret != 0) {
        std::printf("call HI_UNF_MCE_Stop failed, Ret=%#x!\n", static_cast<unsigned>(ret));
        return ret;
    }
    ret = HI_UNF_MCE_Exit(nullptr);
    if (ret != 0) {
        std::printf("call HI_UNF_MCE_Exit failed, Ret=%#x!\n", static_cast<unsigned>(ret));
        return ret;
    }
    HI_UNF_MCE_DeInit();
    return 0;
}

void* irthreadproc(void* /*arg*/) {
    HI_UNF_IR_Init();
    HI_UNF_IR_Enable(1);
    for (;;) {
        int32_t status = 0;
        uint64_t raw = 0;
        char protocol[kProtocolNameSize] = {0};
        int32_t ret = HI_UNF_IR_GetValueWithProtocol(&status, &raw, protocol, kProtocolNameSize, kIrTimeoutMs);
        // A time-out has already waited inside the call, so it loops straight on; other errors
        // pause for 100 ms.
        if (ret != 0) {
            // Retried as before, but a read that fails at once must not burn a core.
            if (ret != hisdk::kIrTimeout) usleep(kIrErrorPauseMs * 1000);
            continue;
        }
        if (status != 0) continue;  // a held or released key
        int key = raw_to_key(raw);
        if (key == -1) continue;
        std::printf("transKeyCode key: 0x%.08llx,curKey : %d!!\n", static_cast<unsigned long long>(raw), key);
        if (key == kPowerKey) {
            std::printf("this is power is reboot");
            std::fflush(stdout);  // the line must reach the log before the system goes down
            run_system("reboot", Echo::none);
        }
    }
    return nullptr;
}

int hisi_platform_init() {
    run_system("killall -9 showiframe", Echo::none);
    HI_SYS_Init();
    HIADP_MCE_Exit();
    pthread_create(&pumpThread, nullptr, irthreadproc, nullptr);

    HI_UNF_KEYLED_Init();
    int32_t ret = HI_UNF_KEYLED_SelectType(kKeyLedType);
    if (ret != 0) report(183, ret);
    ret = HI_UNF_LED_Open();
    if (ret != 0) report(190, ret);
    // This result alone becomes the return value; the other failures are just printed.
    int32_t key_open = HI_UNF_KEY_Open();
    if (key_open != 0) {
        report(197, key_open);
    } else {
        HI_UNF_LED_Display(0);
        HI_UNF_KEY_Close();
    }
    HI_UNF_LED_Close();
    HI_UNF_KEYLED_DeInit();
    HI_SYS_DeInit();
    std::fflush(stdout);
    return key_open;
}

// Setting child to -1 after reaping ends the waiting. The test for child > 0 matters because
// waitpid(-1) would take any child, including the remote thread's shells.
void keep_alive(pid_t child, long rounds, unsigned tick_us) {
    for (long i = 0; rounds < 0 || i < rounds; ++i) {
        usleep(tick_us);
        // Only the timer-task child is waited for: the shell runs of the remote thread wait for
        // their own children.
        if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) child = -1;
    }
}

int bootkeyd_main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    hisi_platform_init();
    // Flushed before the fork, or text still buffered would be printed by both processes.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        run_system("python " + kivnative::shell_box_path("/usr/bin/timerTask.py"), Echo::none);
        // _exit does not flush stdio, so this must be done by hand.
        std::fflush(stdout);
        _exit(0);
    }
    if (pid < 0) {
        std::printf("error in fork!");
        std::fflush(stdout);
    }
    // After a failed fork pid is -1, and the loop merely sleeps a second at a time while the
    // remote thread works on.
    keep_alive(pid, -1, 1000000);
    return 0;
}
