// Module `trackmenu`: its load. Binds the host names and the player package's two values, sets
// the module constants and defines the three screen classes, each with the skin read from the
// player's skin folder. A load that fails leaves nothing of the module importable.
#include <memory>
#include <unordered_map>

#include "core/tracks/quickmenu.h"
#include "modules/kivplayer/skin_setting.h"
#include "trackmenu.h"

namespace kiv::trackmenu {

// Completes the prefix with the folder kept by apply_skin_rule: "KIVplayerEmbeddedSubsConfig_" and
// "corvel" give "KIVplayerEmbeddedSubsConfig_corvel". The module value is read when a screen is
// built, not when its class is defined.
void take_skin_name(const py::object& self, const char* prefix) {
    py::object folder = global("internalSkin");
    self.attr("internalSkin") = folder;
    self.attr("skinName") = py::str(prefix) + py::str(folder);
}

py::object infobar_or_session(const py::object& session, const py::object& infobar) {
    return truthy(infobar) ? infobar : session.attr("infobar");
}

// Asked anew at each call, since the service can change while a screen is open. The result may be
// None, so callers test it before use.
py::object current_service(const py::object& self) {
    return self.attr("session").attr("nav").attr("getCurrentService")();
}

namespace {

tracks::Item item_of(const py::handle& value) {
    if (PyLong_Check(value.ptr())) {
        int overflow = 0;
        // An integer too large for long long is no error: it falls through to Other and is
        // compared by its decimal text. A bool passes PyLong_Check as well, so True becomes 1.
        const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        if (!overflow) return tracks::Item::integer(n);
    }
    if (PyUnicode_Check(value.ptr())) return tracks::Item::string(py::reinterpret_borrow<py::str>(value));
    tracks::Item other;
    other.kind = tracks::Item::Other;
    other.text = py::str(value);
    return other;
}

}  // namespace

// Gives no value for None, an empty sequence, a string or a non-sequence. A string is turned away
// by name because Python counts it as a sequence, and its letters would pass for members.
std::optional<tracks::SubtitleTuple> subtitle_value(const py::handle& value) {
    if (!truthy(value) || !PySequence_Check(value.ptr()) || PyUnicode_Check(value.ptr())) return std::nullopt;
    // Members past the fifth are dropped, so two tuples that differ only there give equal values.
    const Py_ssize_t n = std::min<Py_ssize_t>(PySequence_Size(value.ptr()), 5);
    tracks::SubtitleTuple out;
    for (Py_ssize_t i = 0; i < n; ++i) {
        // PySequence_GetItem returns a new reference, hence the steal. Null means a Python error
        // is already set, which the throw carries on.
        py::object item = py::reinterpret_steal<py::object>(PySequence_GetItem(value.ptr(), i));
        if (!item) throw py::error_already_set();
        out.push_back(item_of(item));
    }
    return out;
}

bool equals_no_subtitle(const py::handle& value) {
    // Python compares length and type too: only a tuple of exactly four zeros matches, not a list
    // and not five members.
    return py::reinterpret_borrow<py::object>(value).equal(py::make_tuple(0, 0, 0, 0));
}

tracks::Page page_of(const py::object& self) {
    py::object page = self.attr("settings").attr("menupage").attr("value");
    if (page.equal(global("PAGE_AUDIO"))) return tracks::Page::Audio;
    if (page.equal(global("PAGE_SUBTITLES"))) return tracks::Page::Subtitles;
    // A third outcome instead of a default page: key_ok, for one, then chooses nothing.
    return tracks::Page::Other;
}

tracks::LanguageLookup language_lookup() {
    py::object table = global("LanguageCodes");
    py::object underscore = global("_");
    // one page asks for the same few codes again and again
    auto known = std::make_shared<std::unordered_map<std::string, std::optional<std::string>>>();
    // The cache sits behind a shared_ptr, so copies of the returned function fill the same one. It
    // lives as long as they do, and codes without a name are kept too.
    return [table, underscore, known](const std::string& code) -> std::optional<std::string> {
        auto it = known->find(code);
        if (it != known->end()) return it->second;
        py::str key(code);
        std::optional<std::string> name;
        if (table.contains(key)) name = std::string(py::str(underscore(table[key][py::int_(0)])));
        known->emplace(code, name);
        return name;
    };
}

}  // namespace kiv::trackmenu

namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace tm = kiv::trackmenu;
using host::bind_from;
using host::ClassBuilder;
using host::global;

// The host's names, in the order of the module's import lines.
void bind_host(py::module_& m, bool python3) {
    bind_from(m, "Screens.Screen", {"Screen"});
    bind_from(m, "Screens.Setup", {"getConfigMenuItem", "Setup"});
    bind_from(m, "Screens.InputBox", {"PinInput"});
    bind_from(m, "Screens.MessageBox", {"MessageBox"});
    bind_from(m, "Components.ServiceEventTracker", {"ServiceEventTracker"});
    bind_from(m, "Components.ActionMap", {"NumberActionMap"});
    bind_from(m, "Components.ConfigList", {"ConfigListScreen"});
    bind_from(m, "Components.config", {"config", "ConfigSubsection", "getConfigListEntry", "ConfigNothing",
                                       "ConfigSelection", "ConfigOnOff"});
    bind_from(m, "Components.Label", {"Label"});
    bind_from(m, "Components.Pixmap", {"Pixmap"});
    bind_from(m, "Components.Sources.StaticText", {"StaticText"});
    bind_from(m, "Components.Sources.List", {"List"});
    bind_from(m, "Components.Sources.Boolean", {"Boolean"});
    // Bound under Python 3 only, so code that can run under Python 2 must not ask for BoxInfo.
    if (python3) bind_from(m, "Components.SystemInfo", {"BoxInfo"});
    bind_from(m, "Components.VolumeControl", {"VolumeControl"});
    // iServiceInformation: the quick menu reads the frame rate with it
    bind_from(m, "enigma", {"iPlayableService", "eTimer", "eSize", "iServiceInformation"});
    bind_from(m, "Tools.ISO639", {"LanguageCodes"});
}

// The skin folder setting read again for each class ("corvel" when it cannot be read), kept as
// the module's internalSkin, then the class's skin file from that folder.
void apply_skin_rule(ClassBuilder& c, const char* file) {
    const std::string folder = kiv::player::read_skin_setting();
    // One attribute serves all three classes and is overwritten for each, so screens built later
    // see the folder read for the last class.
    host::this_module().attr("internalSkin") = py::str(folder);
    c.skin_file(host::fs_bytes(global("_PLUGIN_PATH")) + "/skin/" + folder + "/" + file);
}

void body(py::module_& m) {
    py::module_ sys = py::module_::import("sys");
    m.attr("sys") = sys;
    // The first character of the version text: "3.9.2" gives "3".
    m.attr("py_ver") = py::str(sys.attr("version"))[py::int_(0)];
    const bool python3 = py::str(m.attr("py_ver")).cast<std::string>() == "3";

    const std::string package = host::package_of(m);
    m.attr("_") = py::module_::import(package.c_str()).attr("_");
    bind_from(m, host::import_relative(m, ".variable"), {"_PLUGIN_PATH"});
    bind_host(m, python3);

    // Set before the early return below, so Python 2 gets the constants and the host names, but no
    // screen classes.
    m.attr("FOCUS_CONFIG") = 0;
    m.attr("FOCUS_STREAMS") = 1;
    m.attr("PAGE_AUDIO") = "audio";
    m.attr("PAGE_SUBTITLES") = "subtitles";
    if (!python3) return;

    {
        // Each builder has its own block, so it is finished before the next begins;
        // SubtitleSelection looks up AudioSelection as its base.
        ClassBuilder c(m, "AudioSelection", {global("Screen"), global("ConfigListScreen")});
        apply_skin_rule(c, "KIVplayerAudioSubtitlesChoose.xml");
        tm::add_audio_screen(c);
        tm::add_subtitle_page(c);
        tm::add_audio_output(c);
        tm::add_keys(c);
        tm::add_language_setup(c);
        tm::add_cancel(c);
    }
    {
        ClassBuilder c(m, "SubtitleSelection", {global("AudioSelection")});
        apply_skin_rule(c, "KIVplayerAudioSubtitlesChoose.xml");
        tm::add_subtitle_selection(c);
    }
    {
        // The bases stand in the opposite order to AudioSelection's, so a name both have is taken
        // from ConfigListScreen first.
        ClassBuilder c(m, "QuickSubtitlesConfigMenu", {global("ConfigListScreen"), global("Screen")});
        apply_skin_rule(c, "KIVplayerEmbeddedSubsConfig.xml");
        tm::add_quick_menu(c);
    }
}

}  // namespace

KIV_MODULE(body)
