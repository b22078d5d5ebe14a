// KIVplayer from opened to playing and back: `play` hands the source to the host with the
// chosen back-end, the start check waits for the first play position, `PTN` makes the display
// title of a release name; Exit asks before leaving, `stopService` is the one way out (resume
// point, the previous service again, the overlays closed, a reload with another back-end,
// close), and the back-end's events are answered.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/player/controls.h"
#include "core/player/play_links.h"
#include "core/player/subtitles.h"
#include "core/player/titles.h"
#include "core/text.h"
#include "player_screen.h"

namespace kiv::player {
namespace {

// The address the reachability test asks before a TMDb lookup is started.
const char* kInternetProbe = "8.8.8.8";

// The player's private attributes; own("__startSubtitle") is the local subtitle found at a start,
// with what it was found for, and own("__startListing") the listing of the folder it was found
// in (below).
constexpr host::Private own{"KIVplayer"};

py::object is_file(const py::object& path) { return py::module_::import("os.path").attr("isfile")(path); }

// The start check asks for the local subtitle every second until the film plays, and the search
// lists the film's whole folder. One search serves the start while the folder stays as it was:
// its answer is kept with the source and the folder's state, which any file added, removed or
// renamed there changes. A folder changed in the last seconds may change again within the same
// step of its file system's clock (FAT counts in two seconds), so a listing begun then serves
// only the tick it was made for, and the answer for it is not kept.
constexpr time_t kSettledSeconds = 3;

// Listing a large folder takes milliseconds, too long for one turn of the main loop: the listing
// is made in slices of at most kSliceBudget, one a turn, begun by `play` a second ahead of the
// first tick. A tick whose listing is not complete leaves its subtitle step to the slice that
// completes it.
constexpr std::chrono::microseconds kSliceBudget{250};

struct FolderState {
    dev_t device;
    ino_t inode;
    timespec changed;
    bool operator==(const FolderState& o) const {
        return device == o.device && inode == o.inode && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The folder of a source that names one, as it is now.
std::optional<FolderState> folder_state(const py::object& service) {
    struct stat folder {};
    if (!py::isinstance<py::str>(service) || ::stat(subtitle_folder(host::fs_bytes(service)).c_str(), &folder) != 0)
        return std::nullopt;
    return FolderState{folder.st_dev, folder.st_ino, folder.st_mtim};
}

// own("__startListing"): the listing of the source's folder for the start.
struct StartListing {
    std::string film;
    FolderState state;      // the folder when the listing began
    bool settled;           // unchanged for kSettledSeconds then: good while the state holds
    bool for_a_tick;        // begun by a tick, which may use it once even when not settled
    bool step_waiting = false;
    bool handed_over = false;  // getAllLocalSubtitles runs for the start with it
    CandidateListing listing;

    StartListing(std::string source, const FolderState& now, bool by_a_tick)
        : film(std::move(source)), state(now), settled(std::time(nullptr) - now.changed.tv_sec >= kSettledSeconds),
          for_a_tick(by_a_tick), listing(film) {}
};

StartListing* listing_of(const py::object& self) {
    py::object held = py::getattr(self, own("__startListing"), py::none());
    return held.is_none() ? nullptr : static_cast<StartListing*>(py::capsule(held).get_pointer());
}

// A new listing in place of any earlier one; its slices run on their own timer.
StartListing& begin_listing(const py::object& self, const py::object& service, const FolderState& now, bool by_a_tick) {
    auto* listing = new StartListing(host::fs_bytes(service), now, by_a_tick);
    self.attr(own("__startListing")) =
        py::capsule(listing, [](void* p) { delete static_cast<StartListing*>(p); });
    if (!py::hasattr(self, own("__listingTimer")))
        self.attr(own("__listingTimer")) = host::timer(self, "_KIVplayer__listSubtitleFolder");
    return *listing;
}

void run_slices(const py::object& self) { self.attr(own("__listingTimer")).attr("start")(0, false); }

// The start's listing for the source as its folder is now, complete; none when the tick's step
// has to wait for it.
StartListing* complete_listing(const py::object& self, const py::object& service, const FolderState& now) {
    StartListing* listing = listing_of(self);
    if (!listing || listing->film != host::fs_bytes(service) || !(listing->state == now) ||
        !(listing->settled || listing->for_a_tick))
        listing = &begin_listing(self, service, now, true);
    if (listing->listing.complete() || listing->listing.step(kSliceBudget)) return listing;
    listing->step_waiting = true;
    run_slices(self);
    return nullptr;
}

// getAllLocalSubtitles for the start, with its listing handed over for the call (which uses up a
// tick's claim on it).
py::object search_with(const py::object& self, const py::object& service, StartListing& listing) {
    struct HandOver {
        StartListing& listing;
        py::object held;  // the listing lives while it is handed over
        ~HandOver() { listing.handed_over = listing.for_a_tick = false; }
    } hand_over{listing, self.attr(own("__startListing"))};
    listing.handed_over = true;
    return self.attr("getAllLocalSubtitles")(py::arg("movie_path_and_filename") = service);
}

// The local subtitle for this tick; none when its step waits for the listing.
std::optional<py::object> local_subtitle_of_start(const py::object& self) {
    py::object service = self.attr("service");
    const std::optional<FolderState> now = folder_state(service);
    if (!now) return self.attr("getAllLocalSubtitles")(py::arg("movie_path_and_filename") = service);
    py::tuple state = py::make_tuple(service, now->device, now->inode, now->changed.tv_sec, now->changed.tv_nsec);
    py::object kept = py::getattr(self, own("__startSubtitle"), py::none());
    if (!kept.is_none() && py::object(kept[py::int_(0)]).equal(state)) return kept[py::int_(1)];
    StartListing* listing = complete_listing(self, service, *now);
    if (!listing) return std::nullopt;
    const bool settled = listing->settled;
    py::object local = search_with(self, service, *listing);
    self.attr(own("__startSubtitle")) = settled ? py::object(py::make_tuple(state, local)) : py::object(py::none());
    return local;
}

// The subtitle file of the start: one beside the source first when local subtitles come first,
// else the one given to the player. Any failure leaves the player without subtitles.
void load_start_subtitles(const py::object& self) {
    try {
        const std::optional<py::object> local = local_subtitle_of_start(self);
        if (!local) return;
        if (truthy(self.attr("localSubsHasPrio")) && truthy(*local) && truthy(is_file(*local)))
            self.attr("loadSubs")(*local, py::arg("newService") = false);
        else if (truthy(is_file(self.attr("subsPath"))))
            self.attr("loadSubs")(self.attr("subsPath"), py::arg("newService") = false);
    } catch (const std::exception&) {
        self.attr("subsPath") = py::none();
    }
}

void subtitle_step(const py::object& self) {
    if (!plays_broadcast_clip(self) && subtitle_plugin()) load_start_subtitles(self);
}

// The listing made ahead from `play`, so that the first tick finds it complete.
void list_ahead(const py::object& self) {
    if (plays_broadcast_clip(self) || !subtitle_plugin()) return;
    py::object service = self.attr("service");
    if (const std::optional<FolderState> now = folder_state(service)) {
        begin_listing(self, service, *now, false);
        run_slices(self);
    }
}

// One slice of the listing, on its timer; the slice that completes it runs a step that waits.
void list_subtitle_folder(py::object self) {
    StartListing* listing = listing_of(self);
    if (listing && !listing->listing.complete() && !listing->listing.step(kSliceBudget)) return;
    self.attr(own("__listingTimer")).attr("stop")();
    if (listing && listing->step_waiting) {
        listing->step_waiting = false;
        subtitle_step(self);
    }
}

// The source as the host takes a service's path: a local file whose name is not UTF-8 plays
// through a link of ours, made anew for this start and gone with the player. `service` stays the
// file itself, so its resume point, bookmarks and subtitles are the file's.
py::object path_for_host(const py::object& self) {
    py::object service = self.attr("service");
    if (!py::isinstance<py::str>(service)) return service;
    const std::string path = host::fs_bytes(service);
    if (kiv::play_links::host_takes(path)) return service;
    py::str link = host::fs_str(kiv::play_links::make(path));
    self.attr(own("__link")) = link;
    return link;
}

py::str cannot_play() { return tr("This file cannot be played."); }

// A start that failed is logged and said once the player has closed: the player never leaves
// without a word.
void fail_start(const py::object& self, const char* method, const std::string& reason, const py::object& text) {
    log_start_failure(self, method, reason);
    self.attr(own("__startFailure")) = text;
    self.attr("stopService")();
}

// Whether the back-end has never reported a play position: its error or end then is a start that
// failed, not a word about a film that plays. The player's state cannot tell: the host's seek
// mix-in sets it to play at every evStart, which a back-end may send before it has anything to
// play, or only once `play` has returned. A service that cannot be asked has not started.
bool never_started(const py::object& self) {
    if (py::hasattr(self, own("__started"))) return false;
    try {
        py::object service = current_service(self);
        if (service.is_none()) return true;
        py::object seek = service.attr("seek")();
        if (seek.is_none()) return true;
        return to_int(py::tuple(seek.attr("getPlayPosition")())[0]).cast<long long>() == -1;
    } catch (const std::exception&) {
        return true;
    }
}

// A start the back-end gave up: the start check stops, the player leaves and says why.
void start_given_up(const py::object& self, const char* method, const std::string& reason, const py::object& text) {
    self.attr("checkIsServiceStartedForReal_timer").attr("stop")();
    fail_start(self, method, reason, text);
}

void play(py::object self) {
    std::remove(host::box("/tmp/temp.jpg").c_str());
    self.attr(own("__startSubtitle")) = py::none();  // a new start searches anew
    self.attr(own("__startListing")) = py::none();
    // A failing test or worker start leaves the lookup out; it must not keep the start timer going.
    host::guarded(where("play"), [&] {
        py::object online = global("UTIL").attr("haveInternet")(kInternetProbe, py::arg("timeout") = 1);
        if (truthy(online) && truthy(self.attr("downloadTMDBinfo"))) {
            py::object worker = self.attr("downloadExtraThread");
            if (!truthy(worker.attr("is_alive")())) worker.attr("start")();
        }
    });
    self.attr("playTimer").attr("stop")();
    if (self.attr("service").is_none()) {
        fail_start(self, "play", "no source", tr("There is nothing to play."));
        return;
    }
    try {
        py::object nav = self.attr("session").attr("nav");
        nav.attr("stopService")();
        if (truthy(self.attr("checkIfStreamExists"))) {
            py::object alive = global("UTIL").attr("isFileAliveRequests")(
                self.attr("service"), py::arg("timeout") = self.attr("streamExistsTimeout"), py::arg("stream") = true,
                py::arg("allow_redirects") = true, py::arg("verify") = false, py::arg("debug") = false);
            if (!truthy(alive)) self.attr("service") = global("_BROADCAST_ERROR");
        }
        py::object ref = global("eServiceReference")(self.attr("player"), 0, path_for_host(self));
        ref.attr("setName")(host::valid_text(self.attr("title")));
        self.attr("sref") = ref;
        nav.attr("playService")(ref);
        self.attr("state") = self.attr("PLAYER_IDLE");
        self.attr("checkIsServiceStartedForReal_timer").attr("start")(1000, false);
        start_auto_hide(self, 6);
        // without it the first tick lists the folder itself
        host::guarded(where("play"), [&] { list_ahead(self); });
    } catch (const kiv::play_links::Unavailable& e) {
        fail_start(self, "play", e.what(), tr(kiv::play_links::kCannotPlay).attr("__mod__")(host::valid_text(e.what())));
    } catch (const std::exception& e) {
        fail_start(self, "play", host::describe(e), cannot_play());
    }
}

void check_started(py::object self) {
    subtitle_step(self);
    try {
        py::object service = current_service(self);
        self.attr("seek") = service.attr("seek")();
        py::object position = self.attr("seek").attr("getPlayPosition")();
        if (to_int(py::tuple(position)[0]).cast<long long>() == -1) return;
        self.attr(own("__started")) = true;
        self.attr("setMsgText")(self.attr("button_index"));
        self.attr("state") = seek_state_play();
        self.attr(own("__seekableStatusChanged"))();
        entry(self, "endsat").attr("instance").attr("show")();
        // the keys come back from the notice only: a message that took its place keeps them
        if (loading_notice_up(self)) self.attr("KIVdialogStop")();
        self.attr("checkIsServiceStartedForReal_timer").attr("stop")();
        if (plays_broadcast_clip(self)) return;
        if (truthy(self.attr("checkIsWatchedConfig"))) self.attr("checkIsWatched_timer").attr("start")(200, false);
    } catch (const std::exception& e) {
        self.attr("checkIsServiceStartedForReal_timer").attr("stop")();
        fail_start(self, "__isServiceStartedForReal", host::describe(e), cannot_play());
    }
}

// One field of the parse: a text title, whole-number season and episode, the year as text.
ParseField field_of(const py::object& parse, const char* key) {
    py::object value;
    try {
        value = parse[py::str(key)];
    } catch (py::error_already_set& e) {
        if (e.matches(PyExc_KeyError)) return {};
        throw;
    }
    const std::string k = key;
    if (k == "title")
        return py::isinstance<py::str>(value) ? ParseField{ParseField::Value, host::fs_bytes(value), 0}
                                               : ParseField{ParseField::Other, "", 0};
    if (k == "year") return {ParseField::Value, host::fs_bytes(py::str(value)), 0};
    if (py::isinstance<py::int_>(value)) return {ParseField::Value, "", value.cast<long long>()};
    return {ParseField::Other, "", 0};
}

py::object display_title_of(py::object self, py::object path) {
    try {
        const std::string name(kiv::text::base_name(host::fs_bytes(path)));
        py::object parse = global("PTN").attr("parse")(host::fs_str(name));
        ReleaseParse p{field_of(parse, "title"), field_of(parse, "season"), field_of(parse, "episode"),
                       field_of(parse, "year")};
        if (auto title = display_title(p)) return host::fs_str(*title);
    } catch (const std::exception& e) {
        // a parser that fails keeps the title the player was opened with
        host::log_error(where("PTN"), host::describe(e));
    }
    return self.attr("title");
}

void cancel(py::object self) {
    if (exit_action(truthy(self.attr("shown")), false) == ExitAction::HideBar)
        self.attr("showME")(py::arg("show") = false);
    else
        self.attr("doExit")();
}

void ask_to_exit(py::object self) {
    if (exit_action(false, offset_display_up(self)) == ExitAction::StopOffsetDisplay) {
        bool stopped = false;
        host::guarded(where("doExit"), [&] {
            self.attr("dialogSubsOffset").attr("stop")();
            stopped = true;
        });
        if (stopped) return;
    }
    dialog(self, tr("Question"), tr("Do you really want to exit?"), "question", false, true, false);
    self.attr("question") = "EndProgram";
}

// The end of the way out: the reload with another back-end when one is asked for, and the close.
void leave(const py::object& self, const py::object& reload_with) {
    const std::string at = where("stopService");
    if (!reload_with.equal(py::int_(0))) {
        host::guarded(at, [&] {
            py::object reload = host::import_relative(host::this_module(), ".reload").attr("ReloadPlayer");
            self.attr("player") = reload_with;
            self.attr("session").attr("open")(reload, self.attr("service"), self.attr("title"), self.attr("player"),
                                              self.attr("subsPath"), self.attr("imdbID"), self.attr("cover"),
                                              self.attr("spoiler"), self.attr("title2"), self.attr("usePTN"));
        });
        host::fallback(at, "subtitles that fail to stop do not keep the player open", [&] {
            if (subtitles_loaded(self)) self.attr("exitSubs")();
        });
    }
    host::guarded(at, [&] { self.attr("close")(); });
}

// A resume point that could not be stored is said once the player has closed, from the screen
// below it: the player goes first, as at every stop, so nothing of the service that plays again
// reaches it while the user reads. The opener still hears of the close.
void say_when_closed(const py::object& self, const py::object& text) {
    host::guarded(where("stopService"), [&] {
        py::object session = self.attr("session");
        py::object opener = py::getattr(self, "callback", py::none());
        self.attr("callback") = py::cpp_function([session, text, opener](const py::args& values) {
            host::guarded(where("stopService"), [&] {
                py::object box = global("MessageBox");
                session.attr("open")(box, text, py::arg("type") = box.attr("TYPE_ERROR"));
            });
            if (!opener.is_none()) opener(*values);
        });
    });
}

// The one way out. It runs once; each step that fails is logged and the next still runs, so the
// previous service plays again and the screen closes whatever went wrong on the way.
void stop_service(py::object self, py::object reload_with) {
    if (py::hasattr(self, own("__stopped"))) return;
    self.attr(own("__stopped")) = true;
    const std::string at = where("stopService");
    host::guarded(at, [&] {
        const PlayState state = play_state(self);
        if (state == PlayState::Idle || plays_broadcast_clip(self)) return;
        // a position a moment before the end would be offered for resuming next time
        if (py::hasattr(self, own("__playedToEnd")))
            forget_resume_point(self);
        else
            self.attr("saveSeek")();
    });
    py::object nav = self.attr("session").attr("nav");
    host::guarded(at, [&] { nav.attr("stopService")(); });
    host::guarded(at, [&] { nav.attr("playService")(self.attr("old_service")); });
    host::guarded(at, [&] { self.attr("closeAllKIVdialogs")(); });
    py::object unstored = py::getattr(self, own("__unstored"), py::none());
    // the reason is the points writer's, and may name the film: the box takes valid text only
    if (!unstored.is_none())
        say_when_closed(self, tr("The position to resume from could not be stored.") + py::str("\n") +
                                  host::valid_text(unstored));
    py::object failure = py::getattr(self, own("__startFailure"), py::none());
    if (!failure.is_none()) say_when_closed(self, failure);
    leave(self, reload_with);
}

void seekable_status_changed(py::object self) {
    py::object service = current_service(self);
    if (service.is_none()) return;
    py::object seek = service.attr("seek")();
    if (seek.is_none() || !truthy(seek.attr("isCurrentlySeekable")())) self.attr("setSeekState")(seek_state_play());
}

void end_of_file(py::object self) {
    self.attr("closeAllKIVdialogs")();
    self.attr("stopService")();
}

// The service's own end of file (the stop key with an overlay up ends in __evEOF too): a film
// that played to its end is noted before the stop.
void service_ended(py::object self) {
    // a back-end that ends before it played anything (an application player whose process
    // could not read the file) ends a start that failed
    if (never_started(self)) {
        start_given_up(self, "__evEOF", "the back-end ended before it played", cannot_play());
        return;
    }
    if (film_played_to_end(self)) self.attr(own("__playedToEnd")) = true;
    self.attr(own("__evEOF"))();
}

// The DVB back-end found no programme in the file (no PAT or PMT): a start that failed. Once a
// film plays, the signal it may lose later is the host's to tell.
void tune_failed(py::object self) {
    if (never_started(self)) start_given_up(self, "__evTuneFailed", "the back-end found no programme", cannot_play());
}

// The codec's name in place of the first "%s" of the translated text, taken as it is.
py::str with_codec(const py::str& text, const py::object& codec) {
    std::string t = text;
    const size_t at = t.find("%s");
    if (at == std::string::npos) return text;
    return py::str(t.substr(0, at) + std::string(py::str(codec)) + t.substr(at + 2));
}

void inform(const py::object& self, const py::object& text) {
    py::object box = global("MessageBox");
    self.attr("session").attr("open")(box, text, py::arg("type") = box.attr("TYPE_INFO"), py::arg("timeout") = 10);
}

py::object info_string(const py::object& self, const py::object& key) {
    return current_service(self).attr("info")().attr("getInfoString")(key);
}

void decode_error(const py::object& self, const py::object& key, const char* tag, const char* kind) {
    py::object codec = info_string(self, key);
    host::log(std::string(tag) + " " + kind + "-codec " + std::string(py::str(codec)) + " can't be decoded by hardware");
    self.attr("closeAllKIVdialogs")();
    inform(self, with_codec(tr("This receiver can't decode %s streams!"), codec));
}

void audio_decode_error(py::object self) {
    py::object keys = global("iServiceInformation");
    decode_error(self, py::object(keys.attr("sUser")) + py::int_(10), "[__evAudioDecodeError]", "audio");
}

void video_decode_error(py::object self) {
    decode_error(self, global("iServiceInformation").attr("sVideoType"), "[__evVideoDecodeError]", "video");
}

void plugin_error(py::object self) {
    py::object message = info_string(self, py::object(global("iServiceInformation").attr("sUser")) + py::int_(12));
    host::log("[__evPluginError] " + std::string(py::str(message)));
    // before the first position it is why the file will not play: the player leaves, with the
    // back-end's reason (the box takes valid text only)
    if (never_started(self)) {
        const std::string text_of = py::isinstance<py::str>(message) ? host::fs_bytes(host::valid_text(message)) : "";
        const std::string reason(kiv::text::trim(text_of));
        py::object text = cannot_play();
        if (!reason.empty()) text = text + py::str("\n") + host::fs_str(reason);
        start_given_up(self, "__evPluginError", reason.empty() ? "the back-end cannot play it" : reason, text);
        return;
    }
    self.attr("closeAllKIVdialogs")();
    inform(self, message);
}

}  // namespace

const std::vector<std::string>* start_candidates(const py::object& self, std::string_view film) {
    const StartListing* listing = listing_of(self);
    if (!listing || !listing->handed_over || listing->film != film || !listing->listing.complete()) return nullptr;
    return &listing->listing.candidates();
}

void add_player_playback(ClassBuilder& c) {
    c.handler("play", &play)
        .def("PTN", &display_title_of, py::arg("path") = "")
        .handler("__isServiceStartedForReal", &check_started)
        .handler("__listSubtitleFolder", &list_subtitle_folder)
        .handler("cancel", &cancel)
        .handler("doExit", &ask_to_exit)
        .handler("stopService", &stop_service, py::arg("reload_with") = 0)
        .def("__seekableStatusChanged", &seekable_status_changed)
        .handler("__evEOF", &end_of_file)
        .handler("__serviceEnded", &service_ended)
        .handler("__evAudioDecodeError", &audio_decode_error)
        .handler("__evVideoDecodeError", &video_decode_error)
        .handler("__evPluginError", &plugin_error)
        .handler("__evTuneFailed", &tune_failed);
}

}  // namespace kiv::player
