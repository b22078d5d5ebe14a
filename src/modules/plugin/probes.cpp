// The two probes the builders run (the running softcam, a plugged-in disk) and Check_Softcam.
// None of them raises: an unreadable file gives the answer for "nothing there".
#include "core/files.h"
#include "core/panel/probes.h"
#include "core/panel/rules.h"
#include "plugin.h"

namespace kiv::panel_module {
namespace panel = kiv::panel;

void get_current_softcam(py::object self) {
    const py::str prefix = tr("Active CAM: ");
    self.attr("predefiniraniTXT") = prefix;
    self.attr("currSoftcam") = prefix + py::str("no");
    std::string content;
    try {
        content = kiv::files::read_file(host::box(panel::kClist));
    } catch (const kiv::files::FsError&) {
        return;  // no file (or none readable): no softcam runs
    }
    if (const auto found = panel::running_softcam(content)) {
        // a file that is not UTF-8 still names its softcam, with replacement characters
        self.attr("currSoftcam") = prefix + host::decode_utf8(found->line);
        self.attr("ActiveCAM") = py::str(panel::family_name(found->family));
    }
}

void check_devices(py::object self) {
    bool disk = false;
    try {
        disk = panel::has_whole_disk(kiv::files::read_file(host::box(panel::kPartitions)));
    } catch (const kiv::files::FsError& e) {
        host::log_error("tManager.checkDevices", e.what());  // read as a box without a disk
    }
    self.attr("checkMountText") = tr(disk ? panel::kDisksText : panel::kNoDiskText);
}

py::object check_softcam() {
    try {
        return py::bool_(panel::has_cam_script(panel::folder_names(host::box(panel::kCamScripts))));
    } catch (const kiv::files::FsError& e) {
        host::log(e.what());
        return py::none();
    }
}

}  // namespace kiv::panel_module
