// Module `main`: binds the host, general and package names the file manager's screens use,
// then creates the screen classes. Everything here runs once, when the host imports the module.
#include <string>

#include "main.h"

namespace kiv::fm {
namespace {
py::module_* the_module = nullptr;  // leaked on purpose: outlives every screen of the process
}  // namespace

py::module_& module() { return *the_module; }

std::string plugin_name() {
    try {
        return py::str(g("_PLUGIN_NAME"));
    } catch (py::error_already_set&) {
        return "FileManagerKIV";
    }
}

}  // namespace kiv::fm

namespace {
namespace py = pybind11;
using kiv::fm::g;
using kiv::host::ClassBuilder;

void bind(py::module_& m, const char* name, py::object value) { m.attr(name) = std::move(value); }

// `from <module> import a, b, ...`
void bind_from(py::module_& m, const py::object& module, std::initializer_list<const char*> names) {
    for (const char* n : names) bind(m, n, module.attr(n));
}

// `from <module> import *`: the export list when there is one, else every public name.
void bind_all(py::module_& m, const py::object& module) {
    py::object names;
    if (py::hasattr(module, "__all__")) {
        names = module.attr("__all__");
    } else {
        py::list pub;
        for (auto key : py::dict(module.attr("__dict__"))) {
            std::string k = py::str(key.first);
            if (!k.empty() && k.front() != '_') pub.append(key.first);
        }
        names = pub;
    }
    for (auto n : names) m.attr(py::str(n)) = module.attr(py::str(n));
}

py::object import(const char* name) { return py::module_::import(name); }

py::object rel(py::module_& m, const char* name) { return kiv::host::import_relative(m, name); }

// Path of a skin file of the plugin and its whole text; a missing file fails the load.
void attach_skin(ClassBuilder& c, const char* file) {
    py::object os_path = import("os.path");
    py::object path = os_path.attr("join")(g("_PLUGIN_PATH"), "skin", file);
    py::object f = import("io").attr("open")(path, "r", py::arg("encoding") = "utf-8");
    py::object text;
    try {
        text = f.attr("read")();
    } catch (...) {
        f.attr("close")();
        throw;
    }
    f.attr("close")();
    c.attr("skinfile", path);
    c.attr("skin", text);
}

std::string desktop_line(long width) {
    std::string name = py::str(g("_PLUGIN_NAME"));
    if (width >= 1920) return name + " - skin 1080p... ok";
    if (width == 1280) return name + " - skin 720p... ne bum islo";
    return name + " - skin je ispod 720p... ne bum islo";
}

void bind_names(py::module_& m) {
    // 1-10: translation and host classes
    bind(m, "_", import(kiv::host::package_of(m).c_str()).attr("_"));
    bind(m, "Screen", kiv::host::from("Screens.Screen", "Screen"));
    bind(m, "MenuList", kiv::host::from("Components.MenuList", "MenuList"));
    bind(m, "ActionMap", kiv::host::from("Components.ActionMap", "ActionMap"));
    bind(m, "MessageBox", kiv::host::from("Screens.MessageBox", "MessageBox"));
    bind(m, "ScrollLabel", kiv::host::from("Components.ScrollLabel", "ScrollLabel"));
    bind(m, "Pixmap", kiv::host::from("Components.Pixmap", "Pixmap"));
    bind(m, "LoadPixmap", kiv::host::from("Tools.LoadPixmap", "LoadPixmap"));
    bind(m, "Label", kiv::host::from("Components.Label", "Label"));
    bind(m, "MoviePlayer", kiv::host::from("Screens.InfoBar", "MoviePlayer"));
    // 11: image library (picture size of a file)
    bind(m, "Image", import("PIL.Image"));  // a submodule: `from PIL import Image`
    // 12: file system and environment, threads, clock, command runner
    for (const char* mod : {"os", "threading", "time", "subprocess"}) bind(m, mod, import(mod));
    // 13: host core
    bind_from(m, import("enigma"),
              {"eTimer", "getDesktop", "ePoint", "ePicLoad", "eSize", "eServiceReference"});
    // 14-15
    bind(m, "Thread", kiv::host::from("threading", "Thread"));
    bind(m, "log", kiv::host::from("math", "log"));
    // 16-19
    bind(m, "AutoMountEdit",
         kiv::host::from("Plugins.SystemPlugins.NetworkBrowser.MountEdit", "AutoMountEdit"));
    bind(m, "Console", kiv::host::from("Screens.Console", "Console"));
    bind_from(m, import("Tools.Directories"), {"fileExists", "pathExists"});
    bind(m, "VirtualKeyBoard", kiv::host::from("Screens.VirtualKeyBoard", "VirtualKeyBoard"));
    // 20: the configuration tree with the rest of its module
    bind_all(m, import("Components.config"));
    // 21-23
    bind(m, "os_popen", kiv::host::from("os", "popen"));
    bind(m, "boxbranding", import("boxbranding"));
    bind(m, "chardet", import("chardet"));
    // 24-28: the package's own modules
    bind_from(m, rel(m, ".FileList"),
              {"FileList", "EXTENSIONS_MOVIE", "EXTENSIONS_MUSIC", "EXTENSIONS_TEXT",
               "EXTENSIONS_PICTURE", "EXTENSIONS_IPK", "EXTENSIONS_SCRIPT", "EXTENSIONS_TAR",
               "EXTENSIONS_RAR", "EXTENSIONS_ZIP", "EXTENSIONS_ARCHIVE"});
    bind_from(m, rel(m, ".settings"),
              {"KIVconfig", "_PLUGIN_NAME", "_PLUGIN_PATH", "_GODINA", "_FOLDER_NAME",
               "_RCLONE_CONFIG"});
    bind(m, "rCloud", rel(m, ".mount"));
    bind(m, "AddEditServices", rel(m, ".services").attr("AddEditServices"));
    bind(m, "InstallSomething",
         kiv::host::from("Plugins.SystemPlugins.FileManagerKIV.pack.packinstall",
                         "InstallSomething"));
    // 29: the system's message dialog
    bind(m, "KIVMessage", rel(m, ".KIVMessage").attr("KIVMessage"));
    // 30-33: the package's hosted dialogs
    bind(m, "KIVpopUpMenu", rel(m, ".popup").attr("KIVpopUpMenu"));
    bind(m, "FileInfo", rel(m, ".FileInfo").attr("FileInfo"));
    bind(m, "KIVWorkingTicker", rel(m, ".ticker").attr("KIVWorkingTicker"));
    bind(m, "ArchiveViewer", rel(m, ".archive").attr("ArchiveViewer"));
    // 34: file-mode constants
    bind_all(m, import("stat"));
    // 35
    bind(m, "AVSwitch", kiv::host::from("Components.AVSwitch", "AVSwitch"));
}

void body(py::module_& m) {
    kiv::fm::the_module = new py::module_(m);

    bind_names(m);

    m.def("getScale", []() { return g("AVSwitch")().attr("getFramebufferScale")(); });

    // The one in-memory copy of the rclone configuration for the whole process. Values are
    // taken as written (no "%" interpolation) and key names keep their case.
    py::object ini = import("configparser").attr("RawConfigParser")();
    ini.attr("optionxform") = import("builtins").attr("str");
    m.attr("config_INI") = ini;

    long width = g("getDesktop")(0).attr("size")().attr("width")().cast<long>();
    m.attr("size_width") = width;

    {
        ClassBuilder c(m, "KIVmain", {g("Screen")});
        kiv::host::log(desktop_line(width));
        attach_skin(c, "kivmain_1080.xml");
        kiv::fm::add_construction(c);
        kiv::fm::add_dialogs(c);
        kiv::fm::add_file_action_placeholders(c);
        kiv::fm::add_navigation(c);
        kiv::fm::add_marquee(c);
        kiv::fm::add_maintenance(c);
        kiv::fm::add_configuration(c);
    }
    {
        ClassBuilder c(m, "KIVPreviewTextFile", {g("Screen")});
        attach_skin(c, "kivpreviewtext_1080.xml");
        kiv::fm::add_preview_text(c);
    }
    {
        ClassBuilder c(m, "KIVPreviewImageFile", {g("Screen")});
        attach_skin(c, "kivpreviewimage_1080.xml");
        kiv::fm::add_preview_image(c);
    }
    {
        ClassBuilder c(m, "TubePlayer", {g("MoviePlayer")});
        kiv::fm::add_tube_player(c);
    }
    {
        ClassBuilder c(m, "KIVMediaInfo", {g("Screen")});
        attach_skin(c, "kivmediainfo_1080.xml");
        kiv::fm::add_media_info(c);
    }

    kiv::fm::add_truncate_path(m);
}

}  // namespace

KIV_MODULE(body)
