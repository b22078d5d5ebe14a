/*
 * Runs the line inside a scope without the interpreter lock, which must end before the output
 * becomes Python strings.
 */
#include "pyhost/commands.h"

#include "pyhost/module.h"
#include "pyhost/threads.h"

namespace kiv::host {

CommandResult run(const std::string& line) {
    kiv::shell::Result r;
    {
        Unlocked unlocked;
        r = kiv::shell::run(line);
    }
    return CommandResult{r.status, decode_utf8(r.out), decode_utf8(r.err), r.failure};
}

}  // namespace kiv::host
