#include "pyhost/module_file.h"

#include <dlfcn.h>

namespace kiv::host {

std::string module_file() {
    Dl_info info{};
    // This function is linked into every module's own shared object.
    if (dladdr(reinterpret_cast<void*>(&module_file), &info) == 0 || !info.dli_fname) return "";
    return info.dli_fname;
}

}  // namespace kiv::host
