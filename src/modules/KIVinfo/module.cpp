// Module `KIVinfo`: binds the host names its pages read, keeps the desktop size, reads the skin
// for that width and makes the screen class, then the probe functions. Everything here runs
// once, when the control panel imports the module; every binding is required.
#include "kivinfo.h"

namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace info = kiv::info;
using host::bind_from;
using host::global;

// The module's import lines, in their order.
void bind_names(py::module_& m) {
    // These bindings must be in place before the rest of body runs, which looks up getDesktop,
    // resolveFilename, SCOPE_PLUGINS and Screen by name.
    bind_from(m, "boxbranding", {"getImageDistro", "getImageVersion", "getImageBuild"});
    bind_from(m, "boxbranding", {"getDriverDate", "getImageType", "getOEVersion", "getImageFolder", "getImageArch"});
    bind_from(m, "boxbranding", {"getMachineBrand", "getMachineName"});
    bind_from(m, "enigma", {"getDesktop"});
    // The translation function comes from the package that holds this module, not from a host
    // module.
    m.attr("_") = py::module_::import(host::package_of(m).c_str()).attr("_");
    bind_from(m, "Tools.Directories", {"resolveFilename", "SCOPE_PLUGINS", "fileExists"});
    bind_from(m, "socket", {"has_ipv6"});
    bind_from(m, "Screens.Screen", {"Screen"});
    bind_from(m, "Components.Label", {"Label"});
    bind_from(m, "Components.About", {"about"});
    bind_from(m, "Components.config", {"config"});
    bind_from(m, "Components.Network", {"iNetwork"});
    bind_from(m, "Components.Sources.List", {"List"});
    bind_from(m, "Components.ActionMap", {"ActionMap"});
    bind_from(m, "Tools.StbHardware", {"getHWSerial", "getBoxProcType"});
    bind_from(m, "Components.NimManager", {"nimmanager"});
    bind_from(m, "Components.Converter.KIVpiLayInfo", {"KIVpiLayInfo"});
}

// The skin file for the desktop width, in the control panel's skin folder.
host::Path skin_for(long width) {
    // Widths from 1920 up take the 1080 file and narrower ones the 720 file: a width of 1280 gives
    // kivinfo_skin_720.xml.
    const char* file = width >= 1920 ? "Extensions/tManager/skins/kivinfo_skin_1080.xml"
                                     : "Extensions/tManager/skins/kivinfo_skin_720.xml";
    py::object plugins = global("resolveFilename")(global("SCOPE_PLUGINS"));
    // The file name must stay relative, without a leading slash, because os.path.join drops the
    // folder in front of an absolute path.
    return host::fs_bytes(py::module_::import("os.path").attr("join")(plugins, file));
}

// The steps build on each other: first the names, then the desktop width, which needs getDesktop,
// then the class, whose skin file depends on that width.
void body(py::module_& m) {
    bind_names(m);
    py::object desktop = global("getDesktop")(0).attr("size")();
    const long width = desktop.attr("width")().cast<long>();
    // The size is read once at load, so a later change of the desktop size does not reach these
    // attributes.
    m.attr("size_width") = width;
    m.attr("size_height") = desktop.attr("height")().cast<long>();

    host::ClassBuilder c(m, "KIVinfo", {global("Screen")});
    c.skin_file(skin_for(width));
    // The texts are the names Python callers use, and they often differ from the C++ ones. The
    // default precision of 2 applies only to calls through Python; C++ code that calls
    // get_human_size directly has to pass it.
    c.def("__init__", &info::construct, py::arg("session"))
        .handler("onFinish", &info::on_finish)
        .def("getLatestUpgradeDate", &info::get_latest_upgrade_date)
        .handler("whichInfo", &info::which_info)
        .handler("keyUp", &info::key_up)
        .handler("keyDown", &info::key_down)
        .def("summary", &info::summary)
        .def("get_partitions", &info::get_partitions)
        .def("storage", &info::storage)
        .def("get_human_size", &info::get_human_size, py::arg("size"), py::arg("precision") = 2)
        .def("nims", &info::nims)
        .def("network", &info::network)
        .def("hardware", &info::hardware)
        .def("software", &info::software)
        .def("team", &info::team)
        .def("getImageinstallDate", &info::get_image_install_date)
        .def("getBuildDateString", &info::get_build_date_string)
        .def("getUptime", &info::get_uptime)
        .def("skinVersion", &info::skin_version);
    // The function is taken from the class itself, so this line has to come after the def of
    // get_human_size above.
    info::keep_own_human_size(c.cls().attr("get_human_size"));

    // These are functions of the module and take no self. Their argument names are part of the
    // interface, since Python callers may pass them by keyword.
    m.def("getFriendlyNICChipSet", host::module_call(&info::get_friendly_nic_chipset), py::arg("iface"));
    m.def("getLinkSpeed", host::module_call(&info::get_link_speed), py::arg("iface"));
    m.def("getNICChipSet", host::module_call(&info::get_nic_chipset), py::arg("iface"));
    m.def("getIPv4Method", host::module_call(&info::get_ipv4_method), py::arg("iface"));
    m.def("getIPMethod", host::module_call(&info::get_ip_method), py::arg("iface"));
    m.def("normalize_ipv6", host::module_call(&info::normalize_ipv6), py::arg("orig"));
    m.def("getAdapterIPv6", host::module_call(&info::get_adapter_ipv6), py::arg("ifname"));
    m.def("formatIp", host::module_call(&info::format_ip), py::arg("ip"));
    m.def("getOPENSSLversion", host::module_call(&info::get_openssl_version));
    m.def("getFFMPEGversion", host::module_call(&info::get_ffmpeg_version));
    m.def("find_rootfssubdir", host::module_call(&info::find_rootfssubdir), py::arg("file"));
    // The keyword is FILE in capitals here, unlike the file of find_rootfssubdir, and Python tells
    // the two apart.
    m.def("read_startup", host::module_call(&info::read_startup), py::arg("FILE"));
    m.def("getBoxProcTypeName", host::module_call(&info::get_box_proc_type_name));
}

}  // namespace

KIV_MODULE(body)
