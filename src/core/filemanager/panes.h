// Re-reading the panes.
#pragma once

namespace kiv::filemanager {

// Milliseconds between automatic refreshes for a period given in seconds; at least 1.
long refresh_interval_ms(double seconds);

}  // namespace kiv::filemanager
