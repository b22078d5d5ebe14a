// The screens and functions of other plugins and of the host's optional modules that the panel's
// rows open. They are looked up when a row is chosen, never while the module loads: on the
// receiver's image family a plugin folder whose entry module fails to import, and that holds no
// plugin.py, is deleted at start-up, and ours is compiled. One missing name costs its own row only.
#include <set>

#include "plugin.h"

namespace kiv::panel_module {
namespace {

struct OutsideName {
    const char* name;    // as the rows and callbacks ask for it
    const char* module;  // where it lives; ".x" is a module of the panel's own package
    const char* attr;    // its name there
    const char* label;   // what the user reads: "<label> is not installed"
};

constexpr OutsideName kOutside[] = {
    {"myConsole", "Screens.Console", "Console", "Console"},
    {"CCcamInfoMain", "Screens.CCcamInfo", "CCcamInfoMain", "CCcamInfo"},
    {"OscamInfoMenu", "Screens.OScamInfo", "OscamInfoMenu", "OScamInfo"},
    {"ButtonSetup", "Screens.ButtonSetup", "ButtonSetup", "ButtonSetup"},
    {"VideoWizard", "Screens.VideoWizard", "VideoWizard", "VideoWizard"},
    {"Setup", "Screens.Setup", "Setup", "Setup"},
    {"SoftwareUpdate", "Screens.SoftwareUpdate", "SoftwareUpdate", "SoftwareUpdate"},
    {"Reader", ".ui", "Reader", "tManager ui"},
    {"Swap", ".tarne2swap", "Swap", "Swap Manager"},
    {"UserScript", ".scriptman", "UserScript", "User Scripts"},
    {"KIVinfo", ".KIVinfo", "KIVinfo", "KIVinfo"},
    {"VideoSetup", "Screens.VideoMode", "VideoSetup", "VideoMode"},
    {"OrbitCC", "Plugins.Extensions.OrbitCC.plugin", "OrbitCC", "OrbitCC"},
    {"DevicesMountPanel", "Plugins.SystemPlugins.MountManager.plugin", "DevicesMountPanel", "MountManager"},
    {"DeviceMountPanelConf", "Plugins.SystemPlugins.MountManager.plugin", "DeviceMountPanelConf", "MountManager"},
    {"InputDeviceSelection", "Screens.InputDeviceSetup", "InputDeviceSelection", "InputDeviceSetup"},
    {"SkinSelection", "Screens.SkinSelection", "SkinSelection", "SkinSelection"},
    {"OSDCalibration", "Screens.OSDCalibration", "OSDCalibration", "OSDCalibration"},
    {"KeymapSelector", "Plugins.SystemPlugins.KeymapSelection.plugin", "KeymapSelector", "KeymapSelection"},
    {"PluginBrowser", "Screens.PluginBrowser", "PluginBrowser", "PluginBrowser"},
    {"PluginAction", "Screens.PluginBrowser", "PluginAction", "PluginAction"},
    {"CorvelSetup", "Plugins.Extensions.CorvelConfig.CorvelConfig", "CorvelSetup", "CorvelConfig"},
    {"ImageBackup", "Screens.ImageBackup", "ImageBackup", "ImageBackup"},
    {"FlashOnline", "Screens.FlashManager", "FlashManager", "FlashManager"},
    {"NetworkWizard", "Plugins.SystemPlugins.NetworkWizard.NetworkWizard", "NetworkWizard", "NetworkWizard"},
    {"NetworkAdapterSelection", "Screens.NetworkSetup", "NetworkAdapterSelection", "NetworkSetup"},
    {"AutoMountManager", "Plugins.SystemPlugins.NetworkBrowser.MountManager", "AutoMountManager", "NetworkBrowser"},
    {"NetworkBrowser", "Plugins.SystemPlugins.NetworkBrowser.NetworkBrowser", "NetworkBrowser", "NetworkBrowser"},
    {"HarddiskSelection", "Screens.HarddiskSetup", "HarddiskSelection", "HarddiskSetup"},
    {"BackupScreen", "Plugins.SystemPlugins.SoftwareManager.BackupRestore", "BackupScreen", "SoftwareManager"},
    {"RestoreScreen", "Plugins.SystemPlugins.SoftwareManager.BackupRestore", "RestoreScreen", "SoftwareManager"},
    {"getBackupPath", "Plugins.SystemPlugins.SoftwareManager.BackupRestore", "getBackupPath", "SoftwareManager"},
    {"getOldBackupPath", "Plugins.SystemPlugins.SoftwareManager.BackupRestore", "getOldBackupPath", "SoftwareManager"},
    {"getBackupFilename", "Plugins.SystemPlugins.SoftwareManager.BackupRestore", "getBackupFilename",
     "SoftwareManager"},
};

const OutsideName& entry_of(std::string_view name) {
    for (const auto& e : kOutside)
        if (name == e.name) return e;
    throw std::logic_error("no outside name " + std::string(name));
}

// Names already reported: a missing one is logged once per session of the host, not per press.
std::set<std::string>& logged() {
    static auto* names = new std::set<std::string>;
    return *names;
}

}  // namespace

py::object outside(std::string_view name) {
    const OutsideName& e = entry_of(name);
    try {
        const std::string module = e.module;
        py::module_ mod = module.front() == '.' ? host::import_relative(host::this_module(), module)
                                                : py::module_::import(e.module);
        return host::import_name(mod, e.attr);
    } catch (py::error_already_set& err) {
        // an import that fails in any way leaves the row without its screen, as a missing one
        if (!err.matches(PyExc_Exception)) throw;
        if (logged().insert(e.name).second)
            host::log_error(std::string("tManager.") + e.name, e.label + std::string(" is not installed: ") +
                                                                 host::describe(err));
        throw NotInstalled{e.label};
    }
}

void say_not_installed(const py::object& self, const NotInstalled& missing) {
    host::say_not_installed(self.attr("session"), name("_"), missing.label);
}

}  // namespace kiv::panel_module
