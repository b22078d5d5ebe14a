#include "core/filemanager/panes.h"

namespace kiv::filemanager {

long refresh_interval_ms(double seconds) {
    double ms = seconds * 1000;
    if (!(ms >= 1)) return 1;  // also NaN
    if (ms > 2147483647.0) return 2147483647;
    return static_cast<long>(ms);
}

}  // namespace kiv::filemanager
