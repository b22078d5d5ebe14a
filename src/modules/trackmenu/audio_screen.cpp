// AudioSelection: its construction, the layout hook, and fillList, which builds both lists of
// the page shown from the host's state at every call: the audio page (audio-output rows, the
// tracks, the audio-menu plugins) here, the subtitle page in subtitle_page.cpp.
#include "trackmenu.h"

namespace kiv::trackmenu {
namespace {
constexpr host::Private own{"AudioSelection"};

// The order is that of the rows: key k belongs to settings row k, so red goes with the first row
// and blue with the fourth.
const char* const kColourKeys[] = {"key_red", "key_green", "key_yellow", "key_blue"};

// Prepares the widgets, keys and settings but fills no list. That waits for layout_finished,
// because the list widget has no instance before the layout is done.
void construct(py::object self, py::object session, py::object infobar, py::object page) {
    global("Screen").attr("__init__")(self, session);
    take_skin_name(self, "KIVplayerAudioSubtitlesChoose_");
    py::object list_source = global("List");
    py::object boolean = global("Boolean");
    // The colour values are just starting states; fill_list sets all four again from the rows it
    // has built.
    host::put(self, {{"streams", list_source(py::list(), py::arg("enableWrapAround") = true)},
                     {"key_red", boolean(false)},
                     {"key_green", boolean(false)},
                     {"key_yellow", boolean(true)},
                     {"key_blue", boolean(false)},
                     {"key_left", global("Pixmap")()},
                     {"key_right", global("Pixmap")()},
                     {"switchdescription", global("Label")(tr("Switch between Audio-Subtitlepage"))},
                     {"summary_description", global("StaticText")("")}});
    self.attr("protectContextMenu") = true;
    global("ConfigListScreen").attr("__init__")(self, py::list());
    self.attr("infobar") = infobar_or_session(session, infobar);
    // When the playing service reports new information, updated_info rebuilds both lists, so
    // tracks that become known late still appear.
    py::dict events;
    events[global("iPlayableService").attr("evUpdatedInfo")] = self.attr(own("__updatedInfo"));
    self.attr(own("__event_tracker")) =
        global("ServiceEventTracker")(py::arg("screen") = self, py::arg("eventmap") = events);
    // the digits come in NumberActions and the volume keys in GlobalActions: no other context
    // of the keymap gives them
    host::actions(self, "actions", host::NumberActionMap,
                  {"ColorActions", "OkCancelActions", "DirectionActions", "MenuActions",
                   "InfobarAudioSelectionActions", "InfobarSubtitleSelectionActions", "NumberActions",
                   "GlobalActions"},
                  {{"red", "keyRed"},
                   {"green", "keyGreen"},
                   {"yellow", "keyYellow"},
                   {"subtitleSelection", "keyAudioSubtitle"},
                   {"audioSelection", "keyAudioSubtitle"},
                   {"blue", "keyBlue"},
                   {"ok", "keyOk"},
                   {"cancel", "cancel"},
                   {"up", "keyUp"},
                   {"down", "keyDown"},
                   {"left", "keyLeft"},
                   {"right", "keyRight"},
                   {"volumeUp", "volumeUp"},
                   {"volumeDown", "volumeDown"},
                   {"volumeMute", "volumeMute"},
                   {"menu", "openAutoLanguageSetup"},
                   {"1", "keyNumberGlobal"},
                   {"2", "keyNumberGlobal"},
                   {"3", "keyNumberGlobal"},
                   {"4", "keyNumberGlobal"},
                   {"5", "keyNumberGlobal"},
                   {"6", "keyNumberGlobal"},
                   {"7", "keyNumberGlobal"},
                   {"8", "keyNumberGlobal"},
                   {"9", "keyNumberGlobal"}},
                  -2);
    // Holds the page selection and also the output rows' elements, which build_row puts here at
    // each build.
    py::object settings = global("ConfigSubsection")();
    self.attr("settings") = settings;
    py::list pages;
    pages.append(py::make_tuple(global("PAGE_AUDIO"), ""));
    pages.append(py::make_tuple(global("PAGE_SUBTITLES"), ""));
    // The page asked for is the default, so the first fill already shows it. Changing this value
    // later is what switches pages, through the notifier added in layout_finished.
    settings.attr("menupage") = global("ConfigSelection")(py::arg("choices") = pages, py::arg("default") = page);
    self.attr("onLayoutFinish").attr("append")(self.attr(own("__layoutFinished")));
}

// Hooked to onLayoutFinish, since the config widget's instance used here exists only from then on.
void layout_finished(py::object self) {
    entry(self, "config").attr("instance").attr("setSelectionEnable")(false);
    // The focus starts on the streams list, which fits the selection bar just switched off in the
    // settings list. It is set before the notifier below triggers the first fill.
    self.attr("focus") = global("FOCUS_STREAMS");
    // registered with the host's default initial call: this fills both lists the first time
    self.attr("settings").attr("menupage").attr("addNotifier")(self.attr("fillList"));
}

// A host value as text; nothing reads as "".
std::string text_of(const py::handle& value) {
    // Without this check str would give the word "None", which would then show up as a language or
    // description.
    if (value.is_none()) return "";
    return py::str(value);
}

// The service, its audio-track interface (kept as audioTracks) and the number of its tracks.
struct AudioState {
    py::object service, audio;
    long long tracks = 0;
};

// Has a lasting effect besides its result: audioTracks on the screen is replaced at each call, so
// it follows the current service.
AudioState read_audio_state(const py::object& self) {
    AudioState s;
    s.service = current_service(self);
    // Without a service there is nothing to ask, and the empty value itself stands in for the
    // interface. The later truth check then leaves tracks at 0.
    s.audio = truthy(s.service) ? s.service.attr("audioTracks")() : s.service;
    self.attr("audioTracks") = s.audio;
    if (truthy(s.audio)) {
        py::object n = s.audio.attr("getNumberOfTracks")();
        // An answer of None counts as no tracks.
        if (truthy(n)) s.tracks = py::int_(n).cast<long long>();
    }
    return s;
}

// Needs a state with at least one track, as build_audio_page makes sure; otherwise audioTracks may
// be empty and could not be asked.
void add_track_rows(const py::object& self, const AudioState& state, Lists& lists) {
    py::object current = self.attr("audioTracks").attr("getCurrentTrack")();
    // Tracks count from 0, so -1 matches none of them. It stays when the service does not answer
    // with an integer.
    long long playing = -1;
    if (PyLong_Check(current.ptr())) playing = current.cast<long long>();
    std::vector<tracks::TrackInfo> infos;
    // A negative count would turn into a huge size_t and make reserve throw; the max brings it to
    // 0.
    infos.reserve(static_cast<size_t>(std::max(0LL, state.tracks)));
    py::object get_info = state.audio.attr("getTrackInfo");
    for (long long x = 0; x < state.tracks; ++x) {
        py::object info = get_info(x);
        // a service that gives no information for a track shows it without language and description
        if (info.is_none()) {
            // The empty entry keeps the positions right: the place in infos is the track number,
            // so with track 1 of three unknown, the third is still number 2.
            infos.push_back({"", ""});
            continue;
        }
        infos.push_back({text_of(info.attr("getLanguage")()), text_of(info.attr("getDescription")())});
    }
    const tracks::AudioRows rows = tracks::audio_rows(infos, playing, language_lookup());
    // The order of the fields is what the skin's list template reads, so it cannot be changed here
    // alone. The second field is left empty.
    for (const tracks::AudioRow& r : rows.rows)
        lists.streams.append(py::make_tuple(r.index, "", r.number, r.description, r.language, r.selected));
    lists.selected_index = rows.selected_index;
}

// Calls a kept function with kept arguments, whatever it is called with; the plugin rows'
// action.
py::object plugin_caller_class() {
    // Builds a real Python class at run time. Each call makes a new one, so callers from two
    // builds do not share a type.
    py::object cls = py::module_::import("types").attr("new_class")("PluginCaller", py::make_tuple());
    // The function is named _init because pybind11 treats a function called __init__ as the
    // constructor of one of its own bound types, which this class is not. is_method is what makes
    // Python pass the instance as self.
    py::setattr(cls, "__init__", py::cpp_function(
                                     [](py::object self, py::object fnc, py::args args) {
                                         self.attr("fnc") = fnc;
                                         self.attr("args") = args;
                                     },
                                     py::name("_init"), py::is_method(cls)));
    py::setattr(cls, "__call__", py::cpp_function(
                                     [](py::object self, py::args, py::kwargs) {
                                         // Whatever the caller passes is dropped, and so is the
                                         // result of the kept function.
                                         self.attr("fnc")(*self.attr("args"));
                                     },
                                     py::name("__call__"), py::is_method(cls)));
    return cls;
}

void add_plugin_rows(const py::object& self, Lists& lists) {
    py::object plugins = py::module_::import("Components.PluginComponent").attr("plugins");
    py::object descriptor = py::module_::import("Plugins.Plugin").attr("PluginDescriptor");
    py::object infobar = self.attr("infobar");
    // An infobar that cannot run plugins gets no plugin rows, since their action would have
    // nothing to call.
    if (!py::hasattr(infobar, "runPlugin")) return;
    py::object caller = plugin_caller_class();
    py::object found = plugins.attr("getPlugins")(py::arg("where") = descriptor.attr("WHERE_AUDIOMENU"));
    for (py::handle p : found) {
        py::object name = p.attr("name");
        // Calling action() later runs infobar.runPlugin(p). Each row gets its own object, so each
        // keeps its own plugin.
        py::object action = caller(infobar.attr("runPlugin"), p);
        // This plugin is left out by its exact name; the comparison is case-sensitive.
        if (name.equal(py::str("AudioEffect"))) continue;
        // ConfigNothing gives the row no value to change; the action sits in the third field.
        lists.settings.append(global("getConfigListEntry")(name, global("ConfigNothing")(), action));
    }
}

// The order of the calls is the order of the rows, and with it the use of the colour keys. Output
// rows come first, then the channel, the remaining output rows and the plugins.
void build_audio_page(const py::object& self, Lists& lists) {
    self.attr("setTitle")(tr("Select audio track"));
    const AudioState state = read_audio_state(self);
    build_output_rows_before(self, lists);
    if (state.tracks > 0) {
        build_channel_row(self, state.service, lists);
        add_track_rows(self, state, lists);
    } else {
        lists.settings.append(py::make_tuple(""));  // the placeholder row
    }
    build_output_rows_after(self, lists);
    add_plugin_rows(self, lists);
}

// Runs as the notifier of the page selection, which passes its element, and also by direct call
// without one. The argument is therefore optional and unused.
void fill_list(py::object self, py::object /*arg*/) {
    Lists lists;
    for (const char* key : kColourKeys) entry(self, key).attr("setBoolean")(false);
    // Called for its effect on audioTracks, which is brought up to date whichever page is shown.
    read_audio_state(self);
    py::object subtitles = self.attr("getSubtitleList")();
    switch (page_of(self)) {
        case tracks::Page::Audio:
            build_audio_page(self, lists);
            break;
        case tracks::Page::Subtitles:
            build_subtitle_page(self, subtitles, lists);
            break;
        // An unknown page leaves both lists empty, and they are still handed to the widgets below,
        // so old rows disappear.
        case tracks::Page::Other:
            break;
    }
    // Looks at no more than the first four rows. The placeholder's empty text counts as
    // unlabelled: one output row, the placeholder and two more rows give true, false, true, true.
    std::vector<bool> labelled;
    for (size_t k = 0; k < 4 && k < lists.settings.size(); ++k)
        labelled.push_back(truthy(py::reinterpret_borrow<py::object>(lists.settings[k])[py::int_(0)]));
    const auto on = tracks::colour_keys(labelled);
    for (size_t k = 0; k < on.size(); ++k)
        if (on[k]) entry(self, kColourKeys[k]).attr("setBoolean")(true);
    py::object config = entry(self, "config");
    config.attr("list") = lists.settings;
    config.attr("l").attr("setList")(lists.settings);
    py::object streams = entry(self, "streams");
    // The new list goes in before the index, because the index refers to its rows.
    streams.attr("list") = lists.streams;
    streams.attr("setIndex")(lists.selected_index);
}

void updated_info(py::object self) { self.attr("fillList")(); }

}  // namespace

void add_audio_screen(ClassBuilder& c) {
    // The default page is fetched when the method is registered, not at each call, so PAGE_AUDIO
    // has to be defined before this function runs.
    c.def("__init__", &construct, py::arg("session"), py::arg("infobar") = py::none(),
          py::arg("page") = global("PAGE_AUDIO"))
        .handler("__layoutFinished", &layout_finished)
        .def("fillList", &fill_list, py::arg("arg") = py::none())
        .handler("__updatedInfo", &updated_info);
}

}  // namespace kiv::trackmenu
