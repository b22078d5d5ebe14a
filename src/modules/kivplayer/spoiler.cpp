// KIVPlayerSpoilerInfos: the movie-information overlay. Poster, title and description come with
// every showing; the technical line is probed once per overlay by a worker that runs ffprobe on
// the played item. The worker only runs the probe and reads its report: the label and the
// fallback's service queries happen on the main loop.
#include <atomic>
#include <chrono>
#include <memory>

#include "core/files.h"
#include "core/process.h"
#include "core/player/stream_info.h"
#include "player.h"

namespace kiv::player {
namespace {

using StopFlag = std::shared_ptr<std::atomic<bool>>;
using kiv::process::ProgramRun;
using kiv::process::run_program;

// The limit is given to each program run separately, so a version check followed by a probe may
// take up to two of these periods.
constexpr auto kProbeLimit = std::chrono::seconds(20);
// The fallback describes the played item: it waits this long for the player to play it.
constexpr int kWaitPeriodMs = 500;
// Sixty tries at 500 ms make a wait of about 30 seconds.
constexpr int kWaitTries = 60;

// Builds the class-private names. The wait timer's callback spells out the full form with this
// class name, so the two have to change together.
constexpr host::Private own{"KIVPlayerSpoilerInfos"};

// The stop request shared by the overlay and its worker; none once the overlay has closed.
StopFlag stop_flag(const py::object& self) {
    if (!py::hasattr(self, own("__probeStop"))) return nullptr;
    // Returns a copy of the shared pointer, so the flag stays alive for the worker even after the
    // overlay and its capsule are gone.
    return *static_cast<StopFlag*>(py::capsule(self.attr(own("__probeStop"))).get_pointer());
}

void construct(py::object self, py::object session) {
    self.attr("session") = session;
    global("Screen").attr("__init__")(self, session);
    take_skin_name(self, "KIVplayerSpoilerInfos_");
    self.attr("dajConfig")();
    self.attr("stand_alone") = false;
    self.attr("Shown") = false;
    host::actions(self, "actions", host::ActionMap, {"OkCancelActions", "DirectionActions"},
                  {{"up", "doNothing"}, {"down", "doNothing"}, {"red", "doNothing"}}, -1);
    host::put(self, {{"msg", host::label()}, {"name", host::label()}, {"iService", host::label()}, {"cover", host::pixmap()}});
    // The capsule owns a heap copy of the shared pointer, and its destructor frees just that copy.
    // The flag has to exist before the worker starts, since a worker that finds none returns at
    // once.
    self.attr(own("__probeStop")) = py::capsule(new StopFlag(std::make_shared<std::atomic<bool>>(false)),
                                       [](void* p) { delete static_cast<StopFlag*>(p); });
    host::track_screen(self);
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
    py::object item = global("global_movie_path");
    // With no path, or one that is not text, no worker starts and the technical line stays empty
    // for this overlay.
    if (py::isinstance<py::str>(item) && py::len(item) > 0) {
        // Remembered before the thread starts, because the fallback compares the playing service
        // with it.
        self.attr(own("__item")) = item;
        // A daemon thread does not hold up the interpreter's exit while a probe is running.
        py::object worker = py::module_::import("threading")
                                .attr("Thread")(py::arg("target") = self.attr("iServiceInfo"),
                                                py::arg("args") = py::make_tuple(item), py::arg("daemon") = true);
        self.attr("fetch_movie_info") = worker;
        worker.attr("start")();
    }
}

// The overlay goes with the player: a probe still running is killed, a wait ends.
void on_close(py::object self) {
    if (StopFlag flag = stop_flag(self)) flag->store(true);
    // The timer exists only if the fallback had to wait, hence the test.
    if (py::hasattr(self, own("__waitTimer"))) self.attr(own("__waitTimer")).attr("stop")();
}

void read_settings(py::object self) {
    try {
        self.attr("downloadTMDBinfo") = player_setting("downloadTMDbInfo").attr("value");
    } catch (py::error_already_set&) {
        // A setting that cannot be read counts as switched off, so the overlay then shows the
        // notice that the information is disabled.
        self.attr("downloadTMDBinfo") = false;
    }
}

void do_nothing(py::object) {}

// The poster, or the no-cover picture when there is none or it is no picture.
py::object poster(const py::object& cover) {
    const std::string nocover = host::fs_bytes(global("_PLUGIN_PATH")) + "/skin/nocover.png";
    std::string chosen = nocover;
    if (py::isinstance<py::str>(cover) || py::isinstance<py::bytes>(cover)) {
        const std::string path = host::fs_bytes(cover);
        // A path to a missing file is sorted out here; a file that exists but cannot be loaded is
        // caught by the fallback below. Both end with the no-cover picture.
        if (kiv::files::exists(path)) chosen = path;
    }
    if (chosen != nocover) {
        py::object pixmap = py::none();
        host::fallback<py::error_already_set>("KIVplayer.spoiler", "a cover the host cannot load is shown as none",
                                              [&] { pixmap = host::load_picture(chosen); });
        if (!pixmap.is_none()) return pixmap;
    }
    return host::load_picture(nocover);
}

// Can be called again for each showing: it only fills labels and shows the screen, and starts no
// new probe.
void start(py::object self, py::object cover, py::object spoiler, py::object localname) {
    host::set_text(entry(self, "msg"), spoiler);
    host::set_text(entry(self, "name"), localname);
    host::set_pixmap(entry(self, "cover"), poster(cover));
    self.attr("show")();
    self.attr("Shown") = true;
    // Tested after the labels are filled, so the notice replaces the description. The title is
    // replaced by the service name only while something is playing; otherwise the given title
    // stays.
    if (!truthy(self.attr("downloadTMDBinfo"))) {
        host::set_text(entry(self, "msg"), tr("This info is disabled in player settings. Nothing to show here."));
        py::object service_reference = py::module_::import("ServiceReference").attr("ServiceReference");
        py::object nav = self.attr("session").attr("nav");
        if (truthy(nav.attr("getCurrentlyPlayingServiceOrGroup")()))
            host::set_text(entry(self, "name"),
                           service_reference(nav.attr("getCurrentlyPlayingServiceReference")()).attr("getServiceName")());
    }
}

// Only hides the screen. The labels and a running probe are kept, so the technical line can arrive
// while the overlay is out of sight.
void stop(py::object self) {
    self.attr("Shown") = false;
    self.attr("hide")();
}

// The information object of the current service, kept in `info` (None without a service).
py::object current_info(const py::object& self) {
    py::object service = self.attr("session").attr("nav").attr("getCurrentService")();
    // Without a service, the empty service value itself is stored and returned, which callers test
    // for.
    self.attr("info") = truthy(service) ? service.attr("info")() : service;
    return self.attr("info");
}

py::object service_info_value(py::object self, py::object what) {
    py::object info = current_info(self);
    if (info.is_none()) return py::str("");
    py::object value = info.attr("getInfo")(what);
    // -2 says the value is text and has to be fetched by a second call; -1 says it is not
    // available. The result may thus be a number or text, and a caller that needs a number has to
    // check the type.
    if (value.equal(py::int_(-2))) return info.attr("getInfoString")(what);
    if (value.equal(py::int_(-1))) return tr("N/A");
    return value;
}

// Builds the technical line from what the receiver knows about the current service, for when
// ffprobe gave no usable report.
void fallback(py::object self) {
    py::object info = current_info(self);
    if (info.is_none() || !truthy(info)) return;
    py::object keys = global("iServiceInformation");
    auto number = [&](const char* key) { return to_int(info.attr("getInfo")(keys.attr(key))).cast<long long>(); };
    ServiceFacts facts;
    py::object video_type = info.attr("getInfo")(keys.attr("sVideoType"));
    // Starts as the plain number, so a missing table or an unlisted type still leaves something to
    // show.
    py::object codec = video_type;
    host::fallback<py::error_already_set>("KIVplayer.spoiler", "an image without the codec table shows the number", [&] {
        codec = py::module_::import("Components.Converter.PliExtraInfo").attr("codec_data")[video_type];
    });
    if (py::isinstance<py::str>(codec))
        facts.codec = codec.cast<std::string>();
    else if (py::isinstance<py::int_>(codec))
        facts.codec = codec.cast<long long>();
    facts.width = number("sVideoWidth");
    facts.height = number("sVideoHeight");
    // Rate, aspect and gamma are asked for only once the picture size is known. With a width of
    // -1, for example, they keep their defaults.
    if (facts.width > 0 && facts.height > 0) {
        facts.frame_rate = number("sFrameRate");
        py::object aspect = self.attr("getServiceInfoValue")(keys.attr("sAspect"));
        // The aspect may come back as the text "N/A"; it is then left unset instead of being
        // converted.
        if (py::isinstance<py::int_>(aspect)) facts.aspect = aspect.cast<long long>();
        facts.gamma = number("sGamma");
    }
    // When the facts yield no line, the label is left untouched.
    if (auto line = fallback_line(facts)) host::set_text(entry(self, "iService"), py::str(*line));
}

// Compares the playing path with the item remembered at construction, so facts about a previous
// service are not shown for this one.
bool plays_item(const py::object& self) {
    py::object ref = self.attr("session").attr("nav").attr("getCurrentlyPlayingServiceReference")();
    return !ref.is_none() && ref.attr("getPath")().equal(self.attr(own("__item")));
}

void wait_for_item(py::object self) {
    const int tries = self.attr(own("__waits")).cast<int>() + 1;
    self.attr(own("__waits")) = tries;
    const bool playing = plays_item(self);
    // The timer is stopped before the fallback runs, so the fallback is not started again by a
    // later tick. On the sixtieth try the timer stops either way, but an item that is playing by
    // then still gets its line.
    if (playing || tries >= kWaitTries) self.attr(own("__waitTimer")).attr("stop")();
    if (playing) self.attr("iServiceInfo_fallback")();
}

// On the main loop: the fallback line once the player plays the item.
void begin_fallback(const py::object& self) {
    if (plays_item(self)) {
        self.attr("iServiceInfo_fallback")();
        return;
    }
    // The counter is reset before the timer starts because each tick reads it.
    self.attr(own("__waits")) = 0;
    self.attr(own("__waitTimer")) = host::timer(self, "_KIVPlayerSpoilerInfos__waitForItem");
    self.attr(own("__waitTimer")).attr("start")(kWaitPeriodMs, false);
}

// The worker: probe, read the report, hand the outcome to the main loop.
void probe(py::object self, const Path& item) {
    // The flag is fetched before the unlocked block, since reading it goes through Python
    // attributes.
    const StopFlag flag = stop_flag(self);
    if (!flag) return;
    enum { Line, Fallback, Nothing } outcome = Nothing;
    std::string line;
    {
        // Inside this block only plain C++ values are used; anything touching a Python object has
        // to stay outside it.
        host::Unlocked unlocked;
        // A binary in one of the two usual places saves the version run; otherwise that run finds
        // out whether the program can be started at all.
        bool go_on = kiv::files::exists(kiv::paths::box("/usr/bin/ffprobe")) || kiv::files::exists(kiv::paths::box("/bin/ffprobe"));
        if (!go_on) {
            const ProgramRun version = run_program({"ffprobe", "-version"}, kProbeLimit, flag.get());
            // Only a missing program or an error status leads to the fallback here. A version run
            // that was stopped or otherwise did not succeed leaves the label as it is.
            if (version.outcome == ProgramRun::NotFound || (version.outcome == ProgramRun::Exited && version.status != 0))
                outcome = Fallback;
            go_on = version.ok();
        }
        if (go_on) {
            const ProgramRun run = run_program(
                {"ffprobe", "-v", "quiet", "-print_format", "json", "-show_streams", "-show_format", item.bytes},
                kProbeLimit, flag.get());
            // Tested before the general failure case, because a stopped run would otherwise count
            // as failed and start the fallback for an overlay that is closing.
            if (run.outcome == ProgramRun::Stopped) {
                outcome = Nothing;
            } else if (!run.ok()) {
                outcome = Fallback;
            } else {
                // The report has three outcomes: text becomes the line, an unreadable report leads
                // to the fallback, and the remaining case changes nothing.
                const ReportLine read = report_line(run.out);
                if (const auto* text = std::get_if<std::string>(&read)) {
                    line = *text;
                    outcome = Line;
                } else if (std::holds_alternative<Unreadable>(read)) {
                    outcome = Fallback;
                }
            }
        }
        // The overlay may close after the program has ended normally, so the flag is looked at
        // once more before anything is posted.
        if (flag->load()) outcome = Nothing;
    }
    // Posting happens after the unlocked block because the closures hold a reference to the Python
    // object. The line is copied into its closure, as this function will have returned by the time
    // it runs.
    if (outcome == Line)
        host::post_to(self, [self, line] { host::set_text(entry(self, "iService"), py::str(line)); });
    else if (outcome == Fallback)
        host::post_to(self, [self] { begin_fallback(self); });
}

}  // namespace

// The thread target, the timer callback and the close handler are found by these names at run
// time, so they have to match the strings used above.
void add_spoiler_infos(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"))
        .handler("__onClose", &on_close)
        .def("dajConfig", &read_settings)
        .handler("doNothing", &do_nothing)
        .def("start", &start, py::arg("cover") = "", py::arg("spoiler") = "", py::arg("localname") = "")
        .def("stop", &stop)
        .def("getServiceInfoValue", &service_info_value, py::arg("what"))
        .def("iServiceInfo_fallback", &fallback)
        .handler("__waitForItem", &wait_for_item)
        .handler("iServiceInfo", &probe, py::arg("file_path_or_url"));
}

}  // namespace kiv::player
