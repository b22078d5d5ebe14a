// Where the module being loaded lives. The interpreter sets a module's `__file__` only after
// its start has run, so code that needs its own folder at load asks here.
#pragma once

#include <string>

namespace kiv::host {

// The shared object this module was loaded from, as the loader opened it ("" if unknown).
std::string module_file();

}  // namespace kiv::host
