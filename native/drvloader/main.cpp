// drvloader: at boot, restores the DVB driver archive (/lib/modules/4.4.35/extra/dvbmodule, or
// ./dvbmodule) to /dev/dvbko.tar, unpacks it under /dev, runs its dvbko/insmod.sh and removes
// what it unpacked. No arguments; exit code 0. Key: DRVLOADER_KEY. Fixed paths: below KIV_ROOT
// when set.
#include "loader.h"

int main() { return drvloader_main(); }
