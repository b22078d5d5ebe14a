// KIVplayer's movie lookup, the body of its "TMDB-info" worker: TMDb (with an IMDb search for
// the title id when the player has none) gives the title, the description and the poster. The
// requests run without the interpreter lock; the results reach the player on the main loop and
// are dropped once it has closed. No address and no key reaches the log.
#include "core/http/http.h"
#include "core/player/movie_lookup.h"
#include "menus_shared.h"
#include "pyhost/http.h"

namespace kiv::player {
namespace {

// Addresses, key and poster file are read when the lookup runs.
constexpr const char* kPosterFile = "/tmp/temp.jpg";

const std::vector<std::pair<std::string, std::string>> kImdbHeaders = {
    {"accept",
     "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,"
     "application/signed-exchange;v=b3;q=0.7"},
    {"user-agent",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/142.0.0.0 "
     "Safari/537.36"},
};

std::string text_attr(const py::object& self, const char* name) {
    py::object v = py::getattr(self, name, py::str(""));
    if (v.is_none()) return "";
    return host::fs_bytes(py::str(v));
}

// Runs without the interpreter lock.
menus::Net network(http::Session& session, const std::string& poster_file) {
    menus::Net net;
    net.get = [&session](const menus::Fetch& f) {
        http::Request req;
        req.url = f.url;
        if (f.imdb_headers) req.headers = kImdbHeaders;
        req.connect_timeout = f.timeout;  // one time-out bounds connect and transfer
        req.total_timeout = f.timeout;
        req.max_body = f.max_body;
        const http::Response r = session.get(req);
        menus::Fetched out;
        out.ok = r.ok();
        out.too_large = r.failure == http::Failure::too_large;
        if (!r.ok()) out.error = http::failure_text(r);
        out.status = r.status;
        out.body = r.body;
        return out;
    };
    net.save_poster = [poster_file](const std::string& body, std::string& error) {
        return menus::write_poster(poster_file, body, error);
    };
    return net;
}

// The title and the description are shown as they are: texts that a label can draw.
void apply(const py::object& self, const menus::LookupResult& r) {
    if (r.locale) self.attr("TMDBLocale") = host::fs_str(*r.locale);
    self.attr("localName") = host::valid_text(r.local_name);
    self.attr("spoiler") = host::valid_text(r.spoiler);
    self.attr("cover") = host::fs_str(r.cover);
}

void download_info(py::object self, py::object imdb_id, py::object query) {
    const std::string where_ = where("downloadTMDBinfo");
    try {
        menus::LookupInput in;
        in.imdb_id = py::isinstance<py::str>(imdb_id) ? host::fs_bytes(imdb_id) : std::string();
        in.query = py::isinstance<py::str>(query) ? host::fs_bytes(query) : std::string();
        in.language = text_attr(self, "TMDbLang");
        try {
            in.timeout_seconds = to_int(py::getattr(self, "TMDbTimeout", py::int_(5))).cast<long long>();
        } catch (const std::exception&) {
            in.timeout_seconds = 5;
        }
        in.title = text_attr(self, "title");
        in.file_name = text_attr(self, "fileName");
        in.local_name = text_attr(self, "localName");
        in.spoiler = text_attr(self, "spoiler");
        in.cover = text_attr(self, "cover");
        in.no_info = host::fs_bytes(tr("No info"));
        // the overlay loads the poster from this path; on the receiver it is the box path itself
        in.poster_path = host::box(kPosterFile);
        const menus::Endpoints endpoints = menus::endpoints_from_environment();

        menus::LookupResult result;
        {
            host::Unlocked unlocked;
            http::Session session;
            result = menus::run_lookup(in, endpoints, network(session, in.poster_path));
        }
        for (const std::string& line : result.log) host::log_error(where_, line);
        for (const std::string& line : result.notes) host::log_note(where_, line);
        if (host::on_main_thread()) {
            apply(self, result);
        } else {
            host::post_to(self, [self, result] { host::guarded("KIVplayer.downloadTMDBinfo", [&] { apply(self, result); }); });
        }
    } catch (const std::exception& e) {
        host::log_error(where_, menus::without_key(host::describe(e)));
    }
}

py::str scrape_imdb(py::object self, py::object title) {
    const std::string text = py::isinstance<py::str>(title) ? host::fs_bytes(title) : std::string(py::str(title));
    long long timeout = 5;
    host::fallback("KIVplayer.scrapeImdb", "a time-out that is no integer counts as 5 s",
                   [&] { timeout = to_int(py::getattr(self, "TMDbTimeout", py::int_(5))).cast<long long>(); });
    if (timeout <= 0) return py::str("");
    http::Request req;
    req.url = menus::imdb_url(menus::endpoints_from_environment(), text);
    req.headers = kImdbHeaders;
    req.connect_timeout = req.total_timeout = std::chrono::seconds(timeout);
    req.max_body = 8u << 20;
    const http::Response r = host::http_get(req);
    if (!r.ok() || r.status != 200) return py::str("");
    std::string id;
    {
        host::Unlocked unlocked;
        id = menus::first_title_id(r.body);
    }
    return host::fs_str(id);
}

}  // namespace

void add_player_lookup(ClassBuilder& c) {
    c.def("downloadTMDBinfo", &download_info, py::arg("imdbID") = "", py::arg("query") = "")
        .def("scrapeIMDbForID", &scrape_imdb, py::arg("title"));
}

}  // namespace kiv::player
