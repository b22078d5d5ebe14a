// Module `kivplayer`: its load. Binds the host, package and plugin names the player uses, sets
// the module globals, makes the user folder, registers the fonts and the summary skin, detects
// the subtitle plugin and defines the eight classes. Everything here runs once, when the host
// imports the module; a load that fails leaves nothing of the module importable.
#include <sys/stat.h>

#include "core/files.h"
#include "core/player/play_links.h"
#include "player.h"

namespace kiv::player {

void set_global(const char* name, py::object value) { host::this_module().attr(name) = std::move(value); }

void apply_skin_rule(ClassBuilder& c, const char* file) {
    const std::string folder = read_skin_setting();
    set_global("internalSkin", py::str(folder));
    c.skin_file(host::fs_bytes(global("_PLUGIN_PATH")) + "/skin/" + folder + file);
}

void take_skin_name(const py::object& self, const char* prefix) {
    py::object folder = global("internalSkin");
    self.attr("internalSkin") = folder;
    self.attr("skinName") = py::str(prefix) + py::str(folder);
}

py::object json_settings() { return global("UTIL").attr("simpleJsonReadValue")(global("internalConfigPath"), "dajSVE"); }

py::object player_setting(const char* name) {
    return global("config").attr("plugins").attr("kivplayer").attr(name);
}

py::object to_int(const py::handle& value) {
    return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyLong_Type))(value);
}
py::object to_float(const py::handle& value) {
    return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyFloat_Type))(value);
}

}  // namespace kiv::player

namespace {
namespace py = pybind11;
namespace host = kiv::host;
using host::bind_from;
using host::ClassBuilder;
using kiv::player::global;

py::object relative(py::module_& m, const char* name) { return host::import_relative(m, name); }

py::object get_scale() { return global("AVSwitch")().attr("getFramebufferScale")(); }

// The host's names, in the order of the module's import lines.
void bind_host(py::module_& m) {
    bind_from(m, "Screens.Screen", {"Screen"});
    bind_from(m, "Components.ServiceEventTracker", {"InfoBarBase", "ServiceEventTracker"});
    bind_from(m, "Screens.InfoBarGenerics", {"InfoBarSeek"});
    bind_from(m, "Components.config", {"config"});
    bind_from(m, "Components.ActionMap", {"ActionMap"});
    bind_from(m, "Components.Label", {"Label"});
    bind_from(m, "Components.Pixmap", {"Pixmap", "MovingPixmap"});
    bind_from(m, "Tools.LoadPixmap", {"LoadPixmap"});
    bind_from(m, "Tools.BoundFunction", {"boundFunction"});
    bind_from(m, "Screens.MessageBox", {"MessageBox"});
    bind_from(m, "Components.AVSwitch", {"AVSwitch"});
    m.def("getScale", &get_scale);
    bind_from(m, "boxbranding", {"getBoxType"});
    bind_from(m, "skin", {"parseColor"});
    bind_from(m, "enigma", {"eTimer", "getDesktop", "ePoint", "eSize", "ePicLoad", "iPlayableService",
                            "iServiceInformation", "eServiceReference", "addFont", "eAVSwitch"});
}

// The user folder: made when nothing stands at its path; a failure is no reason to stop.
void make_user_folder(const std::string& box_folder) {
    host::fallback("kivplayer.make_user_folder", "a folder that cannot be made is no reason to stop the load", [&] {
        const std::string folder = host::box(box_folder);
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0) kiv::files::make_folders(folder);
    });
}

// `from Plugins.Extensions.SubsSupport.subtitles import ...`: an import error of any kind (the
// plugin missing, or one of its names) leaves the names bound so far and the two empty mix-ins;
// any other error fails the load.
void detect_subtitle_plugin(py::module_& m) {
    static const char* names[] = {"SubsSupport",     "SubsSupportStatus",  "initSubsSettings", "E2SubsSeeker",
                                  "SubsSearchSettings", "SubsSetupExternal", "SubsChooser",     "SubsStatusScreen"};
    bool complete = true;
    try {
        py::module_ plugin = py::module_::import("Plugins.Extensions.SubsSupport.subtitles");
        for (const char* n : names) {
            if (!py::hasattr(plugin, n)) {
                complete = false;
                break;
            }
            m.attr(n) = plugin.attr(n);
        }
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ImportError)) throw;
        complete = false;
    }
    m.attr("SUBSUPPORT_EXISTS") = complete;
    if (complete) return;
    // Plain classes whose initialiser takes anything and does nothing: KIVplayer keeps its bases.
    for (const char* n : {"SubsSupport", "SubsSupportStatus"}) {
        ClassBuilder c(m, n, {py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyBaseObject_Type))});
        c.def("__init__", [](py::object, py::args, py::kwargs) {});
    }
}

void body(py::module_& m) {
    m.attr("_") = py::module_::import(host::package_of(m).c_str()).attr("_");
    bind_host(m);

    m.attr("screen_width") = global("getDesktop")(0).attr("size")().attr("width")();
    m.attr("screen_height") = global("getDesktop")(0).attr("size")().attr("height")();

    m.attr("UTIL") = relative(m, ".stuff");
    bind_from(m, relative(m, ".variable"), {"_PLUGIN_PATH", "_PLUGIN_NAME", "_GODINA"});
    m.attr("PTN") = relative(m, ".PTN");
    host::set_log_name([] {
        try {
            return std::string(py::str(global("_PLUGIN_NAME")));
        } catch (py::error_already_set&) {
            return std::string("KIVplayer");
        }
    });

    m.attr("KIV_PAYER_DYNAMIC_STATUS_FILE") = "/tmp/kivplayer.status";
    m.attr("KIVuserPath") = "/etc/enigma2/kiv";
    make_user_folder("/etc/enigma2/kiv");
    // the links to films whose names the host refuses that a run cut short left
    kiv::play_links::remove_leftovers();
    const py::str plugin_path = global("_PLUGIN_PATH");
    m.attr("_KIVPLAYER_POINTS_FILE") = py::str(global("KIVuserPath")) + py::str("/kivplayer_points.json");
    m.attr("internalConfigPath") = plugin_path + py::str("/config.json");
    m.attr("_BROADCAST_ERROR") = plugin_path + py::str("/skin/broadcast_error.mp4");

    for (auto [file, alias] : {std::pair{"/fonts/NotoSans-Regular.ttf", "NotoSans"},
                               std::pair{"/fonts/Roboto-Light.ttf", "RobotoLight"},
                               std::pair{"/fonts/Roboto-Thin.ttf", "RobotoThin"}})
        global("addFont")(plugin_path + py::str(file), alias, 100, 0);

    m.attr("SUBTITLES_NEED_REFRESH") = false;
    m.attr("IS_SEEKED") = false;

    bind_from(m, "skin", {"loadSkin"});
    global("loadSkin")(plugin_path + py::str("/skin/summary.xml"));
    // The seek mix-in's keys: its context comes from the player's own keymap file (no image's
    // keymap has it), so the side keys and OK stay the player's on every image.
    bind_from(m, "keymapparser", {"readKeymap"});
    global("readKeymap")(plugin_path + py::str("/keymap.xml"));

    bind_from(m, relative(m, ".settings"), {"KIVconfig"});
    bind_from(m, relative(m, ".trackmenu"), {"AudioSelection", "SubtitleSelection"});
    bind_from(m, relative(m, ".choose"), {"Choose"});

    detect_subtitle_plugin(m);
    m.attr("global_movie_path") = "";

    {
        ClassBuilder c(m, "KIVplayer",
                       {global("Screen"), global("SubsSupportStatus"), global("SubsSupport"), global("InfoBarBase"),
                        global("InfoBarSeek")});
        kiv::player::apply_skin_rule(c, "/KIVplayer.xml");
        c.attr("PLAYER_IDLE", py::int_(0)).attr("PLAYER_PLAYING", py::int_(1)).attr("PLAYER_PAUSED", py::int_(2));
        kiv::player::add_player_methods(c);
    }
    struct Overlay {
        const char* name;
        const char* file;
        void (*add)(ClassBuilder&);
    };
    const Overlay overlays[] = {
        {"KIVVODPlayerSeekbar", "/KIVplayerSeekbar.xml", &kiv::player::add_seekbar},
        {"KIVPlayerSpoilerInfos", "/KIVplayerSpoilerInfos.xml", &kiv::player::add_spoiler_infos},
        {"KIVSubsOffset", "/KIVplayerSubStatus.xml", &kiv::player::add_subs_offset},
        {"KIVMessage", "/KIVplayerMessage4.xml", &kiv::player::add_message},
        {"KIVpopUpMenu", "/KIVplayerpopupMenuCenter.xml", &kiv::player::add_popup_menu},
    };
    for (const Overlay& o : overlays) {
        ClassBuilder c(m, o.name, {global("Screen")});
        kiv::player::apply_skin_rule(c, o.file);
        o.add(c);
    }
    for (auto [name, add] : {std::pair{"KIVaspectSelection", &kiv::player::add_aspect_selection},
                             std::pair{"KIVresolutionSelection", &kiv::player::add_resolution_selection}}) {
        ClassBuilder c(m, name, {global("Screen")});
        c.attr("STATE_HIDDEN", py::int_(0)).attr("STATE_ASPECT", py::int_(1)).attr("STATE_RESOLUTION", py::int_(2));
        add(c);
    }
}

}  // namespace

KIV_MODULE(body)
