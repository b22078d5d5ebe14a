#include "pyhost/commands.h"

#include "pyhost/module.h"

namespace kiv::host {

CommandResult run(const std::string& line) {
    kiv::shell::Result r;
    {
        py::gil_scoped_release nogil;
        r = kiv::shell::run(line);
    }
    return CommandResult{r.status, decode_utf8(r.out), decode_utf8(r.err), r.failure};
}

}  // namespace kiv::host
