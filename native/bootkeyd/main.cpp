// bootkeyd: started once at boot, resident. Stops the boot picture (showiframe), ends the SDK's
// boot-logo engine, sets up and releases the front-panel keys and LED, starts
// /usr/bin/timerTask.py in a child, and keeps a thread reading the remote control that reboots
// the box on the power key of either remote. No arguments. Fixed paths: below KIV_ROOT when set.
#include "bootkeyd.h"

int main() { return bootkeyd_main(); }
