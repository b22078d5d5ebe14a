// filmextra: the IMDb plugin's similar-titles screen. It shows the cover and backdrop the plugin
// has stored, asks TMDb once for the titles similar to a film or series and lists them; OK hands
// a title to the plugin's search, INFO shows the plugin's version, EXIT closes.
#include <chrono>
#include <memory>

#include "core/files.h"
#include "core/online/similar.h"
#include "pyhost/http.h"
#include "pyhost/pyhost.h"

namespace kiv::filmextra {
namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace http = kiv::http;
namespace similar = kiv::online::similar;
using host::entry;
using namespace pybind11::literals;
constexpr host::Private own{"KIVimdbFilmextra"};

const char* const kPluginFolder = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/";
const char* const kCover = "/tmp/kivimdb/cover.jpg";
const char* const kBackdrop = "/tmp/kivimdb/backdrop_slika.jpg";
const char* const kDefaultApi = "https://api.themoviedb.org";
const char* const kCredit = "KIV for TarnE2";

py::str tr(const char* text) { return host::tr(host::global("_"), text); }

void notice(const py::object& self, int ms, const py::object& title, const py::object& text, const char* icon) {
    self.attr("cacheDialog").attr("start")(ms, title, text, icon);
}

// ---------------------------------------------------------------- construction and close

void construct(py::object self, py::object session, py::object tmbd_id, py::object title, py::object movie_or_series) {
    host::global("Screen").attr("__init__")(self, session);
    self.attr("skinName") = "KIVimdbFilmextra";
    const std::string id = py::str(tmbd_id);
    if (id.empty()) {
        self.attr("close")();
    } else {
        self.attr("tmbdID") = id;
        self.attr("WHAT") = std::string(similar::media_type(py::str(movie_or_series).cast<std::string>()));
    }
    self.attr("mTitle") = py::str(title);
    // INFO gives "info" in the EPG context; not WizardActions, where the receiver gives it on
    // the press, before the EPG context's on the release (the credits shown twice).
    host::actions(self, "actions", host::ActionMap,
                  {"DirectionActions", "OkCancelActions", "ColorActions", "MenuActions", "EPGSelectActions"},
                  {{"cancel", "close"}, {"ok", "key_ok"}, {"info", "credit"}}, -2);
    host::put(self, {{"subTitle", host::label()},
                     {"description", host::label()},
                     {"mCover", host::pixmap()},
                     {"mBackdrop", host::pixmap()}});
    py::list rows;
    self.attr("mList") = rows;
    host::put(self, {{"mList", host::global("MenuList")(rows)}});
    self.attr("cacheDialog") = session.attr("instantiateDialog")(host::global("KIVMessage"));
    self.attr("timer") = host::timer(self, "ParsirajPodatke");
    self.attr("timer2") = host::timer(self, "key_ok1");
    self.attr("onLayoutFinish").attr("append")(self.attr("layoutFinished"));
    self.attr("onClose").attr("append")(self.attr(own("__onClose")));
    host::track_screen(self);
}

void on_close(py::object self) {
    self.attr("timer").attr("stop")();
    self.attr("timer2").attr("stop")();
    host::release_hosted_dialog(self, "cacheDialog", "KIVimdbFilmextra.__onClose");
}

// ---------------------------------------------------------------- layout and pictures

void set_picture(const py::object& self, const char* widget, const std::string& file) {
    py::object pixmap = host::global("LoadPixmap")("path"_a = file, "cached"_a = false);
    host::set_pixmap(entry(self, widget), pixmap);
}

bool exists(const std::string& file) { return host::truthy(host::global("fileExists")(file)); }

void set_cover(py::object self) {
    const std::string cover = host::box(kCover);
    set_picture(self, "mCover", exists(cover) ? cover : host::box(std::string(kPluginFolder) + "skin/images/nocover.jpg"));
}

void set_backdrop(py::object self) {
    const std::string backdrop = host::box(kBackdrop);
    if (exists(backdrop)) set_picture(self, "mBackdrop", backdrop);
}

// A screen that closed in its constructor (no id) has nothing to show or fetch.
bool has_id(const py::object& self) { return py::hasattr(self, "tmbdID"); }

void layout_finished(py::object self) {
    if (!has_id(self)) return;
    self.attr("setCover")();
    self.attr("setBackdrop")();
    notice(self, 1000, tr("Collecting data"), tr("Please wait a moment..."), "information");
    self.attr("timer").attr("start")(50, true);
}

// ---------------------------------------------------------------- the fetch

// What the worker made of the answer: the main loop only sets it.
struct Fetched {
    std::string failure;  // why nothing could be read; never holds the key
    similar::Answer answer;
};

// The rows on the main loop: `data` (the part of the answer the screen reads), rows, list,
// title and count line.
void show_answer(const py::object& self, const std::string& media, const Fetched& fetched) {
    if (!fetched.failure.empty()) {
        host::log_error("KIVimdbFilmextra.ParsirajPodatke", "similar titles not loaded: " + fetched.failure);
        notice(self, 3000, tr("Error"), tr("The similar titles could not be loaded."), "error");
        return;
    }
    const py::str key(std::string(similar::title_key(media)));
    const py::str white(std::string(similar::kWhite));
    py::list entries;
    py::object rows = self.attr("mList");
    for (const std::string& title : fetched.answer.titles) {
        const py::str text = host::valid_text(title);
        py::dict read;
        read[key] = text;
        entries.append(read);
        rows.attr("append")(white + text);
    }
    self.attr("data") = py::dict("results"_a = entries);
    // An answer of the wrong shape closes the screen; what was read is still shown on the way out.
    if (!fetched.answer.complete) self.attr("close")();
    entry(self, "mList").attr("setList")(rows);
    // the plugin's title of the film came from the web too
    const std::string title = host::utf8_of(host::valid_text(py::str(self.attr("mTitle"))));
    self.attr("setTitle")(py::str(similar::title_line(host::utf8_of(tr("Similar")), title)));
    host::set_text(entry(self, "subTitle"),
                   py::str(similar::count_line(tr("Count").cast<std::string>(), py::len(rows))));
}

// The request waits and the answer is read on a worker thread, so keys keep working meanwhile
// and no answer, however large, holds up the main loop; the rows come back to the main loop and
// are dropped if the screen has closed by then.
void fetch_similar(py::object self) {
    if (!has_id(self)) return;
    const std::string media = py::str(self.attr("WHAT"));
    http::Request request;
    request.url = similar::address(py::str(host::global("TMDB_URL_BASE")).cast<std::string>(), media,
                                   py::str(self.attr("tmbdID")).cast<std::string>(),
                                   py::str(host::global("apiTMDB")).cast<std::string>());
    request.connect_timeout = std::chrono::seconds(5);
    request.total_timeout = std::chrono::seconds(15);
    host::start_thread("TMDB-similar", [self, request, media] {
        http::Response r = host::http_get(request);
        auto fetched = std::make_shared<Fetched>();
        fetched->failure = http::failure_text(r);
        if (fetched->failure.empty()) {
            host::Unlocked unlocked;
            fetched->answer = similar::read_answer(r.body, similar::title_key(media));
            fetched->failure = fetched->answer.failure;
        }
        host::post_to(self, [self, media, fetched] {
            host::guarded("KIVimdbFilmextra.ParsirajPodatke", [&] { show_answer(self, media, *fetched); });
        });
    });
}

// ---------------------------------------------------------------- keys

void key_ok(py::object self) {
    if (py::len(self.attr("mList")) == 0) return;
    py::object current = entry(self, "mList").attr("getCurrent")();
    self.attr("cur") = current;
    notice(self, 1000, tr("Searching for IMDb title"), current + py::str(" ... "), "information");
    self.attr("timer2").attr("start")(20, true);
}

void key_ok1(py::object self) {
    py::object search = host::import_relative(host::this_module(), ".plugin").attr("KIVimdbAutoStart");
    self.attr("session").attr("open")(search, self.attr("cur"));
}

void credit(py::object self) {
    notice(self, 3000, py::str("IMDb-KIV v.") + py::str(host::global("version")), py::str(kCredit), "information");
}

void clear_list(py::object self) {
    self.attr("mList") = py::list();
    entry(self, "mList").attr("setList")(self.attr("mList"));
}

// ---------------------------------------------------------------- module

py::str read_key() {
    const std::string file = host::box(similar::kConfigFile);
    if (!kiv::files::exists(file)) return py::str("");
    // Read as text: a file that cannot be read or decoded fails the import.
    py::object text = py::bytes(kiv::files::read_file(file)).attr("decode")("utf-8");
    return py::str(similar::api_key(text.cast<std::string>()));
}

py::str read_version() {
    try {
        const std::string line = similar::version_line(kiv::files::read_file(host::box(std::string(kPluginFolder) + "version")));
        return py::str(line);
    } catch (const std::exception&) {
        return py::str("");
    }
}

std::string api_base() {
    return kiv::paths::endpoint("KIV_TMDB_API", kDefaultApi) + "/3/";
}

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.ActionMap", {"ActionMap"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.Pixmap", {"Pixmap"});
    host::bind_from(m, "Components.MenuList", {"MenuList"});
    host::bind_from(m, "enigma", {"eTimer"});
    host::bind_from(m, "Tools.LoadPixmap", {"LoadPixmap"});
    host::bind_from(m, "Tools.Directories", {"fileExists", "resolveFilename", "SCOPE_PLUGINS"});
    host::bind_from(m, host::import_relative(m, ".KIVMessage"), {"KIVMessage"});
    m.attr("_") = py::module_::import(host::package_of(m).c_str()).attr("_");

    const std::string folder = kPluginFolder;
    m.attr("apifile") = folder + "cfg.cfg";
    m.attr("apiTMDB") = read_key();
    // The API's root from KIV_TMDB_API, read at every fetch.
    m.attr("TMDB_URL_BASE") = api_base();
    m.attr("FAVORITESfile") = "/etc/enigma2/kivimbdfav.cfg";
    m.attr("filename") = folder + "version";
    m.attr("version") = read_version();
    m.attr("bcolors") = py::module_::import("builtins").attr("type")(
        "bcolors", py::tuple(),
        py::dict("BLUE"_a = std::string(similar::kBlue), "WHITE"_a = std::string(similar::kWhite),
                 "__module__"_a = m.attr("__name__")));

    host::ClassBuilder c(m, "KIVimdbFilmextra", {host::global("Screen")});
    std::string plugins = host::fs_bytes(host::global("resolveFilename")(host::global("SCOPE_PLUGINS")));
    if (!plugins.empty() && plugins.back() != '/') plugins += '/';
    c.skin_file(plugins + "Extensions/IMDbKIV/skin/KIVimdbFilmextra.xml");
    c.attr("skinName", py::str("KIVimdbFilmextra"));
    c.def("__init__", &construct, "session"_a, "tmbdID"_a, "mTitle"_a = "", "movieOrSeries"_a = "movie")
        .handler("layoutFinished", &layout_finished)
        .def("setCover", &set_cover)
        .def("setBackdrop", &set_backdrop)
        .handler("ParsirajPodatke", &fetch_similar)
        .handler("key_ok", &key_ok)
        .handler("key_ok1", &key_ok1)
        .handler("credit", &credit)
        .def("clearList", &clear_list)
        .handler("__onClose", &on_close);
}

}  // namespace
}  // namespace kiv::filmextra

KIV_MODULE(kiv::filmextra::body)
