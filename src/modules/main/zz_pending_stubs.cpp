// TEMPORARY: empty registrations for the parts of KIVmain still being written, so the module
// builds meanwhile. Each goes as soon as its own file lands.
#include "main.h"

namespace kiv::fm {
void add_maintenance(ClassBuilder&) {}
}  // namespace kiv::fm
