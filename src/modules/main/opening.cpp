// KIVmain: OK on a file opens it by its type: films in the player (or, when the player cannot be
// loaded, in the package's media player), music in TubePlayer, texts and pictures in the viewers,
// packages through an install question, scripts and archives through a popup of choices.
#include <optional>
#include <string>

#include "core/filemanager/opening.h"
#include "core/filemanager/popups.h"
#include "core/player/play_links.h"
#include "core/text.h"
#include "file_actions.h"

namespace kiv::fm {
namespace {
namespace rules = kiv::filemanager;
using rules::FileKind;

py::object builtin(const char* name) { return py::module_::import("builtins").attr(name); }

// The film goes to the package's media player; the log says why (a name the image lacks, say).
void log_fallback(const std::string& why) {
    host::log_error("KIVmain.onFileAction", "the player cannot be loaded, the media player plays the film: " + why);
}

// The player screen, loaded now rather than with the module; none when it cannot be imported.
std::optional<py::object> player_class() {
    try {
        py::object cls = py::getattr(py::module_::import("Tools.KIVplayer.kivplayer"), "KIVplayer", py::none());
        if (!cls.is_none()) return cls;
        log_fallback("Tools.KIVplayer.kivplayer has no KIVplayer");
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ImportError)) throw;
        log_fallback(host::describe(e));
    }
    return std::nullopt;
}

void open_film(const py::object& self, const std::string& path, const std::string& extension) {
    const bool transport_stream = rules::is_transport_stream(extension);
    py::object backend = setting_or(transport_stream ? "TSplayer" : "player",
                                    py::int_(rules::fallback_backend(transport_stream)));
    py::object use_ptn = setting_or("usePTN", py::bool_(true));
    py::str file = host::fs_str(path);
    py::str title = host::fs_str(std::string(kiv::text::base_name(path)));
    if (auto player = player_class()) {
        py::object number = builtin("int")(backend);  // a value that is no number ends the action here
        host::SessionWatch watch(self);
        try {
            py::str none("");
            self.attr("session").attr("open")(*player, file, title, number, none, none, none, none,
                                              host::this_module().attr("SUBTILE_FOR_PLAYER"), use_ptn);
            return;
        } catch (py::error_already_set& e) {
            if (!e.matches(PyExc_ImportError)) throw;
            // the failed player has taken the file manager's keys: back before the media player opens
            watch.restore("KIVmain.onFileAction");
            log_fallback(host::describe(e));
        }
    }
    self.attr("addFile")(file, py::arg("doPlay") = true, py::arg("naslov") = title);
}

// A name the host takes as a service's path and name: the file's own when it is UTF-8, else a
// link of ours to it, then shown under the name as the panes show it.
struct HostPath {
    std::string path;
    bool linked = false;
};

HostPath host_path(const std::string& path) {
    if (kiv::play_links::host_takes(path)) return {path, false};
    return {kiv::play_links::make(path), true};
}

// The link goes with the screen that plays it.
void remove_on_close(const py::object& screen, const std::string& link) {
    py::object hooks = py::getattr(screen, "onClose", py::none());
    if (hooks.is_none()) return;
    hooks.attr("append")(py::cpp_function([link] { kiv::play_links::remove(link); }));
}

// Why a file whose name the host refuses cannot be played, in words.
void say_unavailable(const py::object& self, const kiv::play_links::Unavailable& e) {
    host::log_error("KIVmain.onFileAction", e.what());
    error_message(self, tr(kiv::play_links::kCannotPlay).attr("__mod__")(host::valid_text(e.what())));
}

void open_song(const py::object& self, const std::string& path) {
    HostPath song;
    try {
        song = host_path(path);
    } catch (const kiv::play_links::Unavailable& e) {
        return say_unavailable(self, e);
    }
    try {
        py::object ref = global("eServiceReference")(host::fs_str(std::string(rules::kMusicReference) + song.path));
        if (song.linked) ref.attr("setName")(host::valid_text(std::string(kiv::text::base_name(path))));
        self.attr("session").attr("open")(global("TubePlayer"), ref);
    } catch (...) {
        if (song.linked) kiv::play_links::remove(song.path);
        throw;
    }
}

void ask_to_install(const py::object& self, const std::string& path) {
    self.attr("ipk") = host::fs_str(path);
    self.attr("popup_response1") = py::str("install_ipk");
    message(self, tr("Confirm"), tr("Would you like to install the selected file?"), "question", true);
}

void offer_script(const py::object& self) {
    self.attr("popup_response1") = py::str("run_script");
    py::dict geometry;
    geometry["height"] = 70;
    geometry["width"] = 500;
    geometry["pos_left"] = "center";
    geometry["pos_top"] = "center";
    popup(self, rules::script_popup(), geometry);
}

void offer_archive(const py::object& self) {
    py::object side = py::getattr(self, "AKTIVNALISTA", py::none());
    const std::string active_side = py::isinstance<py::str>(side) ? host::fs_bytes(side) : std::string();
    py::dict geometry;
    geometry["height"] = 70;
    geometry["width"] = "auto";
    geometry["pos_left"] = "center";
    geometry["pos_top"] = "center";
    geometry["width_offset"] = 300;
    popup(self, rules::archive_popup(active_side), geometry);
}

void on_file_action(py::object self) {
    py::module_ m = host::this_module();
    // Reset at every call, so a folder from an earlier file never reaches the player.
    m.attr("SUBTILE_FOR_PLAYER") = py::str("");
    py::object pane = self.attr("ACTIVE_LIST");
    const std::string path =
        host::fs_bytes(pane.attr("getCurrentDirectory")()) + host::fs_bytes(pane.attr("getFilename")());
    py::object extension = host::fs_str(rules::extension_of(path)).attr("lower")();
    if (py::object(fm_setting("showstatusinplayer").attr("value")).equal(py::bool_(true)))
        m.attr("SUBTILE_FOR_PLAYER") = host::fs_str(rules::folder_part(path));

    const FileKind kind = rules::classify([&](const char* collection) { return global(collection).contains(extension); });
    py::object session = self.attr("session");
    switch (kind) {
        case FileKind::Film:
            open_film(self, path, host::fs_bytes(extension));
            break;
        case FileKind::Music:
            open_song(self, path);
            break;
        case FileKind::Text:
            open_text_viewer(self, host::fs_str(path));
            break;
        case FileKind::Picture:
            session.attr("open")(global("KIVPreviewImageFile"), host::fs_str(path));
            break;
        case FileKind::Package:
            ask_to_install(self, path);
            break;
        case FileKind::Script:
            offer_script(self);
            break;
        case FileKind::Archive:
            offer_archive(self);
            break;
        case FileKind::Other:
            break;
    }
}

py::object add_file(py::object self, py::object file, py::object do_play, py::object title) {
    // A name the host refuses needs its link before a media player opens for it; the media player
    // opens before the file is looked at.
    HostPath film;
    if (truthy(file)) {
        try {
            film = host_path(host::fs_bytes(file));
        } catch (const kiv::play_links::Unavailable& e) {
            say_unavailable(self, e);
            return py::make_tuple(false, host::valid_text(e.what()));
        }
    }
    py::object player;
    try {
        player = self.attr("tryOpenMP")();
    } catch (...) {
        if (film.linked) kiv::play_links::remove(film.path);
        throw;
    }
    if (player.is_none()) {
        if (film.linked) kiv::play_links::remove(film.path);
        return py::make_tuple(false, "Mediaplayer2 not installed");
    }
    if (!truthy(file)) return py::make_tuple(false, "Missing or invalid parameter file");
    if (film.linked) remove_on_close(player, film.path);
    py::object ref = global("eServiceReference")(self.attr("_which_player")(), 0,
                                                 film.linked ? py::object(host::fs_str(film.path)) : file);
    ref.attr("setName")(host::valid_text(title));
    player.attr("playlist").attr("addFile")(ref);
    if (truthy(do_play)) player.attr("playServiceRefEntry")(ref);
    return py::none();
}

py::object try_open_mp(py::object self, py::object /*no_create*/) {
    py::object media_player = host::import_relative(host::this_module(), ".mp.mp").attr("MediaPlayer");
    py::object session = self.attr("session");
    py::object screen = session.attr("open")(media_player);
    session.attr("mediaplayer") = screen;
    return screen;
}

py::object which_player(py::object) {
    try {
        return builtin("int")(fm_setting("player").attr("value"));
    } catch (py::error_already_set&) {
        return py::int_(rules::kMediaPlayerFallback);
    }
}

}  // namespace

void add_opening(ClassBuilder& c) {
    c.def("onFileAction", &on_file_action)
        .def("addFile", &add_file, py::arg("file"), py::arg("doPlay") = false, py::arg("naslov") = "")
        .def("tryOpenMP", &try_open_mp, py::arg("noCreate") = false)
        .def("_which_player", &which_player);
}

}  // namespace kiv::fm
