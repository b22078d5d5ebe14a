#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>

extern pthread_t pumpThread;
extern const uint16_t remote_customer_code[2];

constexpr int kPowerKey = 116;  // KEY_POWER of the Linux input codes
// The remote-control thread's pause after a read that failed other than by its time-out.
constexpr unsigned kIrErrorPauseMs = 100;

int transKeyCode1(uint16_t keyCode);
int transKeyCode2(uint16_t keyCode);
int transKeyCode(uint16_t keyCode, int index);
// Key of a raw remote value: remotes tried in table order, first key found wins; -1 for none.
int raw_to_key(uint64_t raw);

int HIADP_MCE_Exit();
int hisi_platform_init();
void* irthreadproc(void* arg);

// The resident parent's loop: sleeps, and reaps the timer-task child once it has ended.
// rounds < 0: forever.
void keep_alive(pid_t child, long rounds, unsigned tick_us);

int bootkeyd_main();
