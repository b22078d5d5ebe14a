// Module `main`: binds the host, general and package names the file manager's screens use,
// then creates the screen classes. Everything here runs once, when the host imports the module.
#include <string>

#include "core/player/play_links.h"
#include "main.h"

namespace kiv::fm {

// Looked up at each call, not cached, because `_PLUGIN_NAME` exists only once bind_names has bound
// it from .settings. If the lookup or the conversion to text raises, the fixed name is returned,
// so a caller gets a name either way.
std::string plugin_name() {
    try {
        return py::str(global("_PLUGIN_NAME"));
    } catch (py::error_already_set&) {
        return "FileManagerKIV";
    }
}

// Gives the setting object, not its value. It rests on `config` being bound, and a setting that is
// missing raises to the caller.
py::object fm_setting(const char* name) { return global("config").attr("plugins").attr("filemanagerkiv").attr(name); }

// The fallback answers only a lookup that raises: a setting whose value is None, 0 or an empty
// text comes back as it is.
py::object setting_or(const char* name, py::object fallback) {
    try {
        return fm_setting(name).attr("value");
    } catch (py::error_already_set&) {
        return fallback;
    }
}

}  // namespace kiv::fm

namespace {
namespace py = pybind11;
namespace host = kiv::host;
using host::bind_all;
using host::bind_from;
using host::ClassBuilder;
using kiv::fm::global;
using kiv::fm::Path;

// For a dotted name this gives the last module of the path, not the first package as a plain
// Python import statement would: "PIL.Image" gives Image itself.
py::object import(const char* name) { return py::module_::import(name); }
py::object relative(py::module_& m, const char* name) { return host::import_relative(m, name); }

// Only exactly 1280 gets the 720p text; 1366 and 1024 both fall through to the last line. The
// width changes nothing but this text: body sets the same _1080 skin files for any desktop.
std::string desktop_line(long width) {
    const std::string name = kiv::fm::plugin_name();
    if (width >= 1920) return name + " - skin 1080p... ok";
    if (width == 1280) return name + " - skin 720p... ne bum islo";
    return name + " - skin je ispod 720p... ne bum islo";
}

// The module's import lines, in their order.
void bind_names(py::module_& m) {
    // The package must have its `_` by the time this runs; without it the attribute lookup raises
    // and nothing below is bound.
    m.attr("_") = import(host::package_of(m).c_str()).attr("_");
    bind_from(m, "Screens.Screen", {"Screen"});
    bind_from(m, "Components.MenuList", {"MenuList"});
    bind_from(m, "Components.ActionMap", {"ActionMap"});
    bind_from(m, "Screens.MessageBox", {"MessageBox"});
    bind_from(m, "Tools.Notifications", {"AddNotification"});
    bind_from(m, "Components.ScrollLabel", {"ScrollLabel"});
    bind_from(m, "Components.Pixmap", {"Pixmap"});
    bind_from(m, "Tools.LoadPixmap", {"LoadPixmap"});
    bind_from(m, "Components.Label", {"Label"});
    bind_from(m, "Screens.InfoBar", {"MoviePlayer"});
    bind_from(m, "Components.ServiceEventTracker", {"ServiceEventTracker"});
    m.attr("Image") = import("PIL.Image");  // `from PIL import Image`: the picture size of a file
    for (const char* name : {"os", "threading", "time", "subprocess"}) m.attr(name) = import(name);
    bind_from(m, "enigma", {"eTimer", "getDesktop", "ePoint", "ePicLoad", "eSize", "eServiceReference", "loadPNG", "loadJPG",
                            "iPlayableService", "iServiceInformation"});
    bind_from(m, "threading", {"Thread"});
    bind_from(m, "math", {"log"});
    bind_from(m, "Plugins.SystemPlugins.NetworkBrowser.MountEdit", {"AutoMountEdit"});
    host::bind_console(m);  // the host's Console, any output shown safely
    bind_from(m, "Tools.Directories", {"fileExists", "pathExists"});
    bind_from(m, "Screens.VirtualKeyBoard", {"VirtualKeyBoard"});
    // Brings in `config`, the name fm_setting starts from.
    bind_all(m, import("Components.config"));
    host::bind_as(m, host::from("os", "popen"), "os_popen");
    m.attr("boxbranding") = import("boxbranding");
    bind_from(m, relative(m, ".FileList"),
              {"FileList", "EXTENSIONS_MOVIE", "EXTENSIONS_MUSIC", "EXTENSIONS_TEXT", "EXTENSIONS_PICTURE",
               "EXTENSIONS_IPK", "EXTENSIONS_SCRIPT", "EXTENSIONS_TAR", "EXTENSIONS_RAR", "EXTENSIONS_ZIP",
               "EXTENSIONS_ARCHIVE"});
    // plugin_name and skin read `_PLUGIN_NAME` and `_PLUGIN_PATH` from here, so this has to run
    // before body builds the first screen class.
    bind_from(m, relative(m, ".settings"),
              {"KIVconfig", "_PLUGIN_NAME", "_PLUGIN_PATH", "_GODINA", "_FOLDER_NAME", "_RCLONE_CONFIG"});
    m.attr("rCloud") = relative(m, ".mount");
    bind_from(m, relative(m, ".services"), {"AddEditServices"});
    bind_from(m, "Plugins.SystemPlugins.FileManagerKIV.pack.packinstall", {"InstallSomething"});
    bind_from(m, relative(m, ".KIVMessage"), {"KIVMessage"});
    bind_from(m, relative(m, ".popup"), {"KIVpopUpMenu"});
    bind_from(m, relative(m, ".FileInfo"), {"FileInfo"});
    bind_from(m, relative(m, ".ticker"), {"KIVWorkingTicker"});
    bind_from(m, relative(m, ".archive"), {"ArchiveViewer"});
    bind_all(m, import("stat"));
    bind_from(m, "Components.AVSwitch", {"AVSwitch"});
}

py::object get_scale() { return global("AVSwitch")().attr("getFramebufferScale")(); }

// The plugin's skin file of a screen class.
Path skin(const char* file) {
    std::string folder = host::fs_bytes(global("_PLUGIN_PATH"));
    // The empty test comes first because back() on an empty string is undefined. A folder "/a/b"
    // and a folder "/a/b/" both lead to "/a/b/skin/" plus the file, and an empty one to "/skin/"
    // plus the file.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "skin/" + file;
}

void body(py::module_& m) {
    // The function is handed over, not its result: `_PLUGIN_NAME` is not bound yet, so a call made
    // here would give the fallback name.
    host::set_log_name(kiv::fm::plugin_name);
    // the links to films and songs whose names the host refuses that a run cut short left
    kiv::play_links::remove_leftovers();
    bind_names(m);

    m.def("getScale", &get_scale);

    // The one in-memory copy of the rclone configuration for the whole process. Values are
    // taken as written (no "%" interpolation) and key names keep their case.
    py::object ini = import("configparser").attr("RawConfigParser")();
    // Has to be set before any file is read into the parser, since it is applied to keys both
    // while parsing and at lookup. The default would turn a key "Token" into "token".
    ini.attr("optionxform") = import("builtins").attr("str");
    m.attr("config_INI") = ini;

    // Read once at import, so `size_width` does not follow a later change of resolution.
    const long width = global("getDesktop")(0).attr("size")().attr("width")().cast<long>();
    m.attr("size_width") = width;

    {
        // The base class is fetched by name, which is why bind_names runs first. The add_ calls
        // below share this one builder, so their methods land in one class and reach each other
        // through self, as a rename does when it calls the doRefresh that add_navigation
        // registers.
        ClassBuilder c(m, "KIVmain", {global("Screen")});
        host::log(desktop_line(width));
        c.skin_file(skin("kivmain_1080.xml"));
        kiv::fm::add_construction(c);
        kiv::fm::add_dialogs(c);
        kiv::fm::add_file_actions(c);
        kiv::fm::add_navigation(c);
        kiv::fm::add_marquee(c);
        kiv::fm::add_maintenance(c);
        kiv::fm::add_configuration(c);
    }
    {
        ClassBuilder c(m, "KIVPreviewTextFile", {global("Screen")});
        c.skin_file(skin("kivpreviewtext_1080.xml"));
        kiv::fm::add_preview_text(c);
    }
    {
        ClassBuilder c(m, "KIVPreviewImageFile", {global("Screen")});
        c.skin_file(skin("kivpreviewimage_1080.xml"));
        kiv::fm::add_preview_image(c);
    }
    {
        // Built on MoviePlayer instead of Screen, and given no skin file here.
        ClassBuilder c(m, "TubePlayer", {global("MoviePlayer")});
        kiv::fm::add_tube_player(c);
    }
    {
        ClassBuilder c(m, "KIVMediaInfo", {global("Screen")});
        c.skin_file(skin("kivmediainfo_1080.xml"));
        kiv::fm::add_media_info(c);
    }

    // The path labels look truncatePath up by name when they are refreshed, so it may be added
    // after KIVmain is built, but a shortened label needs it there.
    kiv::fm::add_truncate_path(m);
}

}  // namespace

KIV_MODULE(body)
