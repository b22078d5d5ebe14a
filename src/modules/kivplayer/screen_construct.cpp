// KIVplayer's construction: the opening values, the four overlays, the four key maps, the
// "Loading" notice, the second title line (fixed or read from the status file), the TMDb worker
// (made here, started by play), the service that played before, the mix-ins, the service
// events, the settings hook and the play timer. Then the widgets, flags and timers, and the
// settings reader that the first execution runs. The close hook releases all of it.
#include <variant>

#include "core/files.h"
#include "core/player/titles.h"
#include "core/player/play_links.h"
#include "player_screen.h"

namespace kiv::player {
namespace {
constexpr host::Private own{"KIVplayer"};

constexpr host::HostedDialog kOverlays[] = {{"dialogSubsOffset", "KIVSubsOffset"},
                              {"cacheDialog", "KIVMessage"},
                              {"cacheDialogPopUP", "KIVpopUpMenu"},
                              {"dialogSpoilerInfos", "KIVPlayerSpoilerInfos"}};

// (the start's folder listing, in slices, may still run when a start that failed closes the player)
const char* kTimers[] = {"checkIsWatched_timer", "checkIsServiceStartedForReal_timer", "refreshSubtitleTimer",
                         "afterSeekTimer", "playTimer", "dynamicTimer", "_KIVplayer__listingTimer"};

// Behind the overlays' maps (the host's default priority, 0), should an image's keymap give the
// seek context keys of theirs.
constexpr int kSeekKeysPriority = 1;

void make_key_maps(const py::object& self) {
    host::actions(self, "dialogactions", host::ActionMap, {"OkCancelActions"},
                  {{"cancel", "KIVdialogStop"}, {"ok", "KIVdialogResponse"}})
        .attr("setEnabled")(false);
    // EPGSelectActions: INFO and EPG give their actions there, and with the list up they open
    // the information overlay. No WizardActions in the player's maps: the receiver gives INFO
    // "info" there on the press, before the EPG context's on the release (INFO acting twice).
    host::actions(self, "dialog_popup_menu", host::ActionMap,
                  {"OkCancelActions", "DirectionActions", "ColorActions", "MediaPlayerActions", "InfobarSeekActions",
                   "EPGSelectActions"},
                  {{"cancel", "KIVdialogPopUpMenuStop"},
                   {"ok", "KIVdialogPopUpMenuResponse"},
                   {"left", "left"},
                   {"right", "right"},
                   {"green", "aspectSelection"},
                   {"yellow", "resolutionSelection"},
                   {"red", "openSubSupportDownloadScreen"},
                   {"stop", "_KIVplayer__evEOF"},
                   {"pauseService", "pauseService"},
                   {"playpauseService", "playpauseService"},
                   {"unPauseService", "unpauseService"},
                   {"info", "startMovieInfoDialog"},
                   {"epg", "startMovieInfoDialog"},
                   {"menu", "openMenu"}})
        .attr("setEnabled")(false);
    host::actions(self, "dialog_spoiler_info", host::ActionMap,
                  {"OkCancelActions", "DirectionActions", "EPGSelectActions", "ColorActions",
                   "MediaPlayerActions", "InfobarSeekActions"},
                  {{"cancel", "KIVdialogSpoilerInfoStop"},
                   {"ok", "KIVdialogSpoilerInfoStop"},
                   {"info", "imdbKIV"},
                   {"epg", "KIVdialogSpoilerInfoStop"},
                   {"left", "left"},
                   {"right", "right"},
                   {"green", "aspectSelection"},
                   {"yellow", "resolutionSelection"},
                   {"red", "openSubSupportDownloadScreen"},
                   {"stop", "_KIVplayer__evEOF"},
                   {"pauseService", "pauseService"},
                   {"playpauseService", "playpauseService"},
                   {"unPauseService", "unpauseService"},
                   {"menu", "openMenu"}})
        .attr("setEnabled")(false);
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "DirectionActions", "InfobarSeekActions", "MediaPlayerActions",
                   "KeyboardInputActions", "ColorActions", "EPGSelectActions",
                   "InfobarTeletextActions"},
                  {{"ok", "ok"},
                   {"cancel", "cancel"},
                   {"home", "cancel"},
                   // CH+ and CH- give these in KeyboardInputActions on every image; no
                   // "nextBouquet"/"prevBouquet": the receiver gives them for NEXT and PREVIOUS
                   // too (EPGSelectActions), which must leave the delay alone.
                   {"pageUp", "subsDelayMinus"},
                   {"pageDown", "subsDelayPlus"},
                   {"right", "right"},
                   {"left", "left"},
                   {"down", "down"},
                   {"up", "up"},
                   {"info", "startMovieInfoDialog"},
                   {"epg", "startMovieInfoDialog"},
                   {"stop", "stopService"},
                   {"playpauseService", "playpauseService"},
                   {"pauseService", "pauseService"},
                   {"unPauseService", "unpauseService"},
                   {"green", "aspectSelection"},
                   {"yellow", "resolutionSelection"},
                   {"red", "openSubSupportDownloadScreen"},
                   {"blue", "openEmbeddedSubsList"},
                   {"startTeletext", "openSubSupportDownloadScreen"},
                   {"menu", "openMenu"}},
                  -1);
}

// The service events; each handler runs through the host boundary.
void track_service_events(const py::object& self) {
    py::object events = global("iPlayableService");
    const py::object user = events.attr("evUser");
    py::dict map;
    auto row = [&](py::object event, const char* method) { map[event] = host::callback(self, method); };
    row(events.attr("evSeekableStatusChanged"), "_KIVplayer__seekableStatusChanged");
    row(events.attr("evEOF"), "_KIVplayer__serviceEnded");
    row(user + py::int_(10), "_KIVplayer__evAudioDecodeError");
    row(user + py::int_(11), "_KIVplayer__evVideoDecodeError");
    row(user + py::int_(12), "_KIVplayer__evPluginError");
    row(events.attr("evTuneFailed"), "_KIVplayer__evTuneFailed");
    self.attr(own("__event_tracker")) =
        global("ServiceEventTracker")(py::arg("screen") = self, py::arg("eventmap") = map);
}

// The subtitle plugin's mix-ins; a plugin whose mix-ins do not know `useSubclassKeymap` gets them
// again without it.
void init_subtitle_mixins(const py::object& self) {
    py::object status = global("SubsSupportStatus");
    py::object support = global("SubsSupport");
    try {
        status.attr("__init__")(self, py::arg("useSubclassKeymap") = false);
        support.attr("__init__")(self, py::arg("embeddedSupport") = true, py::arg("searchSupport") = true,
                                 py::arg("useSubclassKeymap") = false);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_TypeError)) throw;
        status.attr("__init__")(self);
        support.attr("__init__")(self, py::arg("embeddedSupport") = true, py::arg("searchSupport") = true);
    }
}

void construct(py::object self, py::object session, py::object service, py::object title, py::object player,
               py::object subspath, py::object imdbid, py::object cover, py::object spoiler, py::object title2,
               py::object use_ptn, py::object dynamic_title2, py::object refresh_seconds) {
    global("Screen").attr("__init__")(self, session);
    take_skin_name(self, "KIVplayer_");
    self.attr("session") = session;
    self.attr("service") = service;
    self.attr("title") = title;
    self.attr("player") = player;
    self.attr("subsPath") = subspath;
    self.attr("imdbID") = imdbid;
    self.attr("cover") = cover;
    self.attr("spoiler") = spoiler;
    self.attr("usePTN") = use_ptn;
    set_global("global_movie_path", service);

    host::open_hosted_dialogs(self, session, kOverlays);
    self.attr("selected_subtitle") = py::none();
    self.attr("infobar") = session.attr("infobar");
    make_key_maps(self);

    const bool remote = py::isinstance<py::str>(service) && is_remote_source(host::fs_bytes(service));
    py::object note = remote ? py::object(tr("loading remote stream")) : py::object(py::str(""));
    start_loading_notice(self, tr("Please wait...") + note);

    if (truthy(dynamic_title2)) {
        self.attr("dynamic_title2_refreshing") = refresh_seconds * py::int_(1000);
        self.attr("title2") = self.attr("_read_dynamic_title")();
        self.attr("dynamicTimer") = host::timer(self, "_update_dynamic_title");
        // the host's timer takes whole milliseconds only (a refresh of 1.5 s would fail here); a
        // period under one of them means no refreshing: a 0 ms timer would spin the main loop
        py::object period = to_int(self.attr("dynamic_title2_refreshing"));
        if (period.cast<long long>() > 0) self.attr("dynamicTimer").attr("start")(period, false);
    } else {
        self.attr("title2") = truthy(title2) ? title2 : py::str(" ");
    }
    self.attr("state") = self.attr("PLAYER_IDLE");
    self.attr("downloadExtraThread") = py::none();
    self.attr("fileName") = self.attr("title");
    if (truthy(use_ptn)) self.attr("title") = self.attr("PTN")(service);
    py::object shown_title = self.attr("title");
    self.attr("justTitle") =
        py::isinstance<py::str>(shown_title) ? host::fs_str(short_title(host::fs_bytes(shown_title))) : py::str("");

    self.attr("downloadExtraThread") = py::module_::import("threading").attr("Thread")(
        py::arg("target") = self.attr("downloadTMDBinfo"),
        py::arg("args") = py::make_tuple(self.attr("imdbID"), self.attr("justTitle")), py::arg("name") = "TMDB-info",
        py::arg("daemon") = true);
    self.attr("old_service") = session.attr("nav").attr("getCurrentlyPlayingServiceReference")();

    global("InfoBarBase").attr("__init__")(self, py::arg("steal_current_service") = true);
    // The mix-in's seek keys (FF, REW, the skip digits) in a context of their own, read with the
    // module: the images' seek contexts also give the side keys, on their release or long press,
    // which the player's bar, its overlays and the exit question take on their press.
    global("InfoBarSeek").attr("__init__")(self, py::arg("actionmap") = "MediaPlayer2SeekActions");
    entry(self, "SeekActions").attr("prio") = kSeekKeysPriority;
    if (subtitle_plugin()) init_subtitle_mixins(self);

    self.attr("kreirajWidgeteIostalaStartnaSranja")();
    track_service_events(self);
    self.attr("onFirstExecBegin").attr("append")(global("boundFunction")(self.attr("dajConfig")));
    // Worker results (the TMDb lookup) reach a closed player no more; the close hook stops the rest.
    host::track_screen(self);
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
    self.attr("playTimer").attr("start")(200, false);
}

void make_widgets_and_timers(py::object self) {
    host::put(self, {{"msg", host::label(tr("Loading..."))}});
    for (int i = 1; i <= 7; ++i) self.attr("__setitem__")("button" + std::to_string(i), host::pixmap());
    host::put(self, {{"marker", host::pixmap()}, {"title", host::label()}});
    host::set_text(entry(self, "title"), self.attr("title"));
    host::put(self, {{"title2", host::label()}});
    host::set_text(entry(self, "title2"), self.attr("title2"));
    host::put(self, {{"endsat", host::label(tr("Ends at"))}});

    self.attr("button_index") = 1;
    self.attr("question") = py::none();
    self.attr("resumePoint") = py::none();
    self.attr("timerInfobar") = py::none();
    self.attr("localName") = "";
    self.attr("shown") = true;

    self.attr("checkIsWatched_timer") = host::timer(self, "checkIsWatched");
    self.attr("checkIsServiceStartedForReal_timer") = host::timer(self, "_KIVplayer__isServiceStartedForReal");
    self.attr("refreshSubtitleTimer") = host::timer(self, "refreshSubtitle");
    self.attr("afterSeekTimer") = host::timer(self, "doAfterSeek");
    self.attr("playTimer") = host::timer(self, "play");
}

// A setting as Python's int() takes it; raises like int() would.
py::object int_setting(const py::handle& value) {
    SettingValue v;
    if (py::isinstance<py::bool_>(value))
        v = value.cast<bool>();
    else if (py::isinstance<py::int_>(value))
        v = value.cast<long long>();
    else if (py::isinstance<py::float_>(value))
        v = value.cast<double>();
    else if (py::isinstance<py::str>(value))
        v = std::string(py::str(value));
    else
        throw py::type_error("not a number");
    const auto n = setting_int(v);
    if (!n) throw py::value_error("not a whole number");
    return py::int_(*n);
}

// The per-skin layout values: all of them from config.json, or all the fallbacks.
void read_skin_values(const py::object& self) {
    const std::string skin = py::str(self.attr("internalSkin"));
    if (host::fallback("KIVplayer.__init__", "skin values that cannot be read give way to the defaults", [&] {
        py::object json = json_settings();
        self.attr("_JSON_CONFIG") = json;
        auto value = [&](const char* suffix) { return json[py::str(skin + suffix)]; };
        py::object x = int_setting(value("_button_x_offset"));
        py::object y = int_setting(value("_button_y_offset"));
        py::object left = value("_context_menu_left");
        py::object top = value("_context_menu_top");
        py::object menu_x = int_setting(value("_context_menu_x_offset"));
        py::object menu_y = int_setting(value("_context_menu_y_offset"));
        py::object colour = py::str(value("_context_menu_font_color"));
        py::object highlight = py::str(value("_context_menu_highlight_font_color"));
        self.attr("internalSkin_button_x_offset") = x;
        self.attr("internalSkin_button_y_offset") = y;
        self.attr("internalSkin_context_menu_left") = left;
        self.attr("internalSkin_context_menu_top") = top;
        self.attr("internalSkin_context_menu_x_offset") = menu_x;
        self.attr("internalSkin_context_menu_y_offset") = menu_y;
        self.attr("internalSkin_context_menu_font_color") = colour;
        self.attr("internalSkin_context_menu_highlight_font_color") = highlight;
    }))
        return;
    for (const char* a : {"internalSkin_button_x_offset", "internalSkin_button_y_offset", "internalSkin_context_menu_left",
                          "internalSkin_context_menu_top", "internalSkin_context_menu_x_offset",
                          "internalSkin_context_menu_y_offset"})
        self.attr(a) = 0;
    self.attr("internalSkin_context_menu_font_color") = "#FFFFFF";
    self.attr("internalSkin_context_menu_highlight_font_color") = "#FFFF00";
}

// The player settings: all of them from config.plugins.kivplayer, or all the fallbacks.
void read_player_settings(const py::object& self) {
    auto value = [](const char* name) { return player_setting(name).attr("value"); };
    if (host::fallback("KIVplayer.__init__", "settings that cannot be read give way to the defaults", [&] {
        py::object local_first = value("localsubtitlepriority");
        py::object convert = value("convertvtt");
        py::object tmdb = value("downloadTMDbInfo");
        py::object language = value("TMDbLang");
        py::object tmdb_timeout = int_setting(value("TMDbTimeout"));
        py::object check_stream = value("checkifstreamexists");
        py::object stream_timeout = int_setting(value("streamexiststimeout"));
        py::object ask_resume = int_setting(value("checkifalreadywatched"));
        self.attr("localSubsHasPrio") = local_first;
        self.attr("convertVTT") = convert;
        self.attr("downloadTMDBinfo") = tmdb;
        self.attr("TMDbLang") = language;
        self.attr("TMDbTimeout") = tmdb_timeout;
        self.attr("checkIfStreamExists") = check_stream;
        self.attr("streamExistsTimeout") = stream_timeout;
        self.attr("checkIsWatchedConfig") = ask_resume;
    }))
        return;
    self.attr("localSubsHasPrio") = true;
    self.attr("convertVTT") = true;
    self.attr("downloadTMDBinfo") = true;
    self.attr("TMDbLang") = "original";
    self.attr("TMDbTimeout") = 5;
    self.attr("checkIfStreamExists") = true;
    self.attr("streamExistsTimeout") = 3;
    self.attr("checkIsWatchedConfig") = true;
}

void read_settings(py::object self) {
    read_skin_values(self);
    read_player_settings(self);
    self.attr("setIndex")(1, self.attr("internalSkin_button_x_offset"), self.attr("internalSkin_button_y_offset"));
    entry(self, "endsat").attr("instance").attr("hide")();
}

py::str read_dynamic_title(py::object) {
    try {
        const std::string content = kiv::files::read_file(host::box(std::string(py::str(global("KIV_PAYER_DYNAMIC_STATUS_FILE")))));
        PyObject* text = PyUnicode_DecodeUTF8(content.data(), static_cast<Py_ssize_t>(content.size()), nullptr);
        if (!text) {
            PyErr_Clear();
            return py::str(" ");
        }
        return py::str(status_line(py::reinterpret_steal<py::str>(text).cast<std::string>()));
    } catch (const std::exception&) {
        return py::str(" ");
    }
}

void update_dynamic_title(py::object self) {
    py::object line = self.attr("_read_dynamic_title")();
    if (line.equal(self.attr("title2"))) return;
    self.attr("title2") = line;
    host::set_text(entry(self, "title2"), line);
}

void hide_infobar(py::object self) { self.attr("showME")(py::arg("show") = false); }

// `title` is the film's name as given (the key of its resume points, handed on to a reload); the
// window shows it as the panes show a name, since the host refuses a title that is no UTF-8.
py::object title_of(py::object self) {
    const std::string raw = py::str(own("__title"));
    return py::hasattr(self, raw.c_str()) ? self.attr(raw.c_str()) : self.attr("getTitle")();
}

void keep_title(py::object self, py::object title) {
    self.attr(own("__title")) = title;
    host::set_title(self, title);
}

// The player goes: no timer fires into it, no overlay outlives it.
void on_close(py::object self) {
    for (const char* t : kTimers) {
        py::object timer = py::getattr(self, t, py::none());
        if (!timer.is_none()) host::guarded(where("__onClose"), [&] { timer.attr("stop")(); });
    }
    cancel_auto_hide(self);
    self.attr("timerInfobar") = py::none();
    host::release_hosted_dialogs(self, kOverlays, "KIVplayer.__onClose");
    py::object link = py::getattr(self, own("__link"), py::none());
    if (!link.is_none()) kiv::play_links::remove(host::fs_bytes(link));
}

}  // namespace

void add_player_construction(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("service") = "", py::arg("title") = "",
          py::arg("player") = 4097, py::arg("subspath") = "", py::arg("imdbid") = "", py::arg("cover") = "",
          py::arg("spoiler") = "", py::arg("title2") = "", py::arg("usePTN") = false,
          py::arg("dynamic_title2") = false, py::arg("dynamic_title2_refresh_each_xy_seconds") = 1)
        .def("kreirajWidgeteIostalaStartnaSranja", &make_widgets_and_timers)
        .handler("dajConfig", &read_settings)
        .def("_read_dynamic_title", &read_dynamic_title)
        .handler("_update_dynamic_title", &update_dynamic_title)
        .handler("__hideInfobar", &hide_infobar)
        .handler("__onClose", &on_close);
    py::object property = py::module_::import("builtins").attr("property");
    c.attr("title", property(py::cpp_function(&title_of), py::cpp_function(&keep_title)));
}

}  // namespace kiv::player
