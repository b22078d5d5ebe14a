// Re-reading the panes.
#pragma once

#include <string>

namespace kiv::filemanager {

// Milliseconds between automatic refreshes for a period given in seconds; at least 1.
long refresh_interval_ms(double seconds);

// Reads `folder` as a pane lists it: its names, and what each one is (a link followed). 0 when it
// could be read, else the error number. A look that may wait for a share: a worker's, never the
// main loop's.
int read_folder(const std::string& folder);

}  // namespace kiv::filemanager
