/*
 * Builds the request addresses for TMDb, IMDb and geolocation, reads their answers and works out a
 * film's local name, description and cover. The run settles the locale first, then an IMDb id,
 * since both go into the TMDb address; the id decides between the find and the search request and
 * so which lists of the answer are read. The small JSON readers throw NotFound for anything
 * absent, which the run turns into the next choice or the failure row. They hand back references
 * into the parsed answer, so that answer must outlive them.
 */
#include "core/player/movie_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/files.h"
#include "core/http/url.h"
#include "core/online/similar.h"
#include "core/paths.h"
#include "core/json.h"
#include "core/player/numbers.h"
#include "core/text.h"

namespace kiv::player::menus {

namespace {

// The second argument lists characters to leave unencoded; here there are none, so a "&" or "/" in
// a value cannot break the address apart.
std::string encode(std::string_view text) { return http::percent_encode(text, ""); }

bool starts_with_tt(std::string_view id) { return id.substr(0, 2) == "tt"; }

}  // namespace

Endpoints endpoints_from_environment() {
    Endpoints e;
    e.api = paths::endpoint("KIV_TMDB_API", "https://api.themoviedb.org");
    e.image = paths::endpoint("KIV_TMDB_IMAGE", "https://image.tmdb.org");
    e.imdb = paths::endpoint("KIV_IMDB", "https://www.imdb.com");
    e.geoip = paths::endpoint("KIV_GEOIP", "https://ipinfo.io");
    const char* key = std::getenv("KIV_TMDB_KEY");
    if (key && *key) {
        e.key = key;
    } else {
        // An exception while the configuration is read leaves the key empty, and run_lookup then
        // makes no request at all.
        try {
            e.key = online::similar::api_key(files::read_file_or_empty(paths::box(online::similar::kConfigFile)));
        } catch (const std::exception&) {
            e.key.clear();
        }
    }
    return e;
}

std::string search_url(const Endpoints& e, std::string_view query, std::string_view locale) {
    // Spaces come through the encoding untouched so that the loop can turn them into "+": "the big
    // one" becomes "the+big+one".
    std::string q = http::percent_encode(query, " ");
    for (char& c : q)
        if (c == ' ') c = '+';
    // The language stays the last parameter here and in find_url: repeat_url cuts the address at
    // that point and would drop whatever followed it.
    return e.api + "/3/search/multi?api_key=" + encode(e.key) + "&query=" + q +
           "&page=1&include_adult=true&language=" + encode(locale);
}

std::string find_url(const Endpoints& e, std::string_view id, std::string_view locale) {
    return e.api + "/3/find/" + encode(id) + "?api_key=" + encode(e.key) + "&external_source=imdb_id&language=" +
           encode(locale);
}

std::string repeat_url(std::string_view url) {
    return std::string(url.substr(0, url.find("&language=")));
}

std::string poster_url(const Endpoints& e, std::string_view poster_path) {
    // No slash is added after the size, so the path has to bring its own leading "/", which the
    // encoding keeps.
    return e.image + "/t/p/w342" + http::percent_encode(poster_path, "/");
}

std::string geoip_url(const Endpoints& e) { return e.geoip + "/json"; }

// "Show (S01E02)" gives "Show" and true; "Film (2019)" comes back unchanged with false. The test
// for "(s" ignores case, but the group is cut from the title as written so that it can be found
// there again.
std::pair<std::string, bool> imdb_title(std::string_view title) {
    if (text::ascii_lower(title).find("(s") == std::string::npos) return {std::string(title), false};
    std::string_view after = title.substr(title.find('(') + 1);
    after = after.substr(0, after.find('('));
    const std::string group = "(" + std::string(after.substr(0, after.find(')'))) + ")";
    std::string t(title);
    // The search resumes at the same position because the erase moves the rest of the title there.
    // The group holds at least its two brackets, so each pass shortens the title and the loop
    // ends.
    for (auto at = t.find(group); at != std::string::npos; at = t.find(group, at)) t.erase(at, group.size());
    return {std::string(text::trim(t)), true};
}

std::string imdb_url(const Endpoints& e, std::string_view title) {
    const auto [asked, series] = imdb_title(title);
    return e.imdb + "/find?s=tt&exact=true" + (series ? "&ttype=tv&q=" : "&ttype=ft&q=") +
           http::percent_encode(asked, "");
}

std::string first_title_id(std::string_view page) {
    static constexpr std::string_view kMark = "\"titleId\":\"tt";
    for (auto at = page.find(kMark); at != std::string_view::npos; at = page.find(kMark, at + 1)) {
        const auto digits = at + kMark.size();
        auto end = digits;
        while (end < page.size() && page[end] >= '0' && page[end] <= '9') ++end;
        // The digits must run straight up to a closing quote: "tt123" is taken, while "tt" alone
        // or "tt12x" is passed over and the search goes on.
        if (end > digits && end < page.size() && page[end] == '"') return "tt" + std::string(page.substr(digits, end - digits));
    }
    return "";
}

std::string without_key(std::string_view text) {
    static constexpr std::string_view kKey = "api_key=";
    std::string out;
    std::size_t from = 0;
    // Each value is replaced up to the next delimiter, so "api_key=abc&query=x" becomes
    // "api_key=***&query=x". The search goes on after the skipped value, and an empty value gets
    // the stars too.
    for (auto at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, from)) {
        out.append(text.substr(from, at + kKey.size() - from));
        out += "***";
        from = at + kKey.size();
        while (from < text.size() && text[from] != '&' && text[from] != ' ' && text[from] != '#' && text[from] != '"' &&
               text[from] != '\'')
            ++from;
    }
    out.append(text.substr(from));
    return out;
}

bool is_picture(std::string_view b) {
    // The length is compared first because substr throws when its start lies past the end; a body
    // that is too short simply does not match. WebP needs both tests, as "RIFF" alone also begins
    // other formats and four length bytes stand between the two words.
    auto starts = [&](std::string_view sig, std::size_t at = 0) { return b.size() >= at + sig.size() && b.substr(at, sig.size()) == sig; };
    return starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts("GIF87a") || starts("GIF89a") ||
           (starts("RIFF") && starts("WEBP", 8));
}

bool write_poster(const std::string& file, const std::string& body, std::string& error) {
    const auto slash = file.rfind('/');
    // The temporary file shares the target's folder so that the rename stays on one file system.
    // "a/b.jpg" gives "a", a bare "b.jpg" gives ".", and "/b.jpg" gives "/", which the next line
    // empties to avoid a double slash.
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = (folder == "/" ? "" : folder) + "/.temp.jpg.XXXXXX";
    const int fd = mkstemp(pattern.data());  // O_EXCL: a name planted there is never opened
    if (fd < 0) {
        error = std::string("cannot create the poster file: ") + std::strerror(errno);
        return false;
    }
    // mkstemp creates the file for its owner alone; this lets other users read the poster.
    fchmod(fd, 0644);
    std::size_t done = 0;
    // A write may take only part of the body, so the loop goes on from what is done. An
    // interrupted call is repeated, and a result of zero counts as a failure, which keeps the loop
    // from spinning.
    while (done < body.size()) {
        const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("cannot write the poster: ") + std::strerror(errno);
            ::close(fd);
            ::unlink(pattern.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The rename is tried only after a clean close, since close can still report a failed write.
    // Until then an older poster stays in place.
    if (::close(fd) != 0 || std::rename(pattern.c_str(), file.c_str()) != 0) {
        error = std::string("cannot place the poster: ") + std::strerror(errno);
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the run

namespace {

using Json = nlohmann::json;

// A list, entry or member that is missing (or null): the next choice, or the failure row.
struct NotFound {};

const Json& member(const Json& object, const char* name) {
    if (!object.is_object()) throw NotFound{};
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) throw NotFound{};
    return *it;
}

const Json& first_entry(const Json& data, const char* list) {
    const Json& l = member(data, list);
    if (!l.is_array() || l.empty()) throw NotFound{};
    return l.front();
}

// The value as Python's str() writes it; one nested too deeply counts as not found.
std::string text_of(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_number_float()) return player::float_text(v.get<double>());
    std::optional<std::string> text = json::dump(v);
    if (!text) throw NotFound{};
    return *text;
}

// The first choice, or the second when the first is not found.
template <class A, class B>
const Json& either(A first, B second) {
    // Only NotFound leads to the second choice; other exceptions pass through, and so does a
    // NotFound from the second choice itself.
    try {
        return first();
    } catch (const NotFound&) {
        return second();
    }
}

// A find answer keeps films and series in separate lists, with the name under "title" or "name". A
// search answer mixes both in one list, so only its first entry is read and either member may hold
// the name.
const Json& title_of(const Json& data, bool tt) {
    if (tt)
        return either([&]() -> const Json& { return member(first_entry(data, "movie_results"), "title"); },
                      [&]() -> const Json& { return member(first_entry(data, "tv_results"), "name"); });
    const Json& entry = first_entry(data, "results");
    return either([&]() -> const Json& { return member(entry, "title"); },
                  [&]() -> const Json& { return member(entry, "name"); });
}

const Json& chosen_member(const Json& data, bool tt, const char* name) {
    if (tt)
        return either([&]() -> const Json& { return member(first_entry(data, "movie_results"), name); },
                      [&]() -> const Json& { return member(first_entry(data, "tv_results"), name); });
    return member(first_entry(data, "results"), name);
}

// The poster path: as the description is chosen; a null or empty one means no poster.
std::string poster_of(const Json& data, bool tt) {
    // Unlike member, this lets a null through, so that a film listed without a poster can be told
    // from an answer that lacks the member.
    auto raw = [](const Json& entry) -> const Json& {
        if (!entry.is_object() || !entry.contains("poster_path")) throw NotFound{};
        return entry["poster_path"];
    };
    const Json* path = nullptr;
    if (tt) {
        try {
            path = &raw(first_entry(data, "movie_results"));
            if (path->is_null()) throw NotFound{};
        } catch (const NotFound&) {
            try {
                path = &raw(first_entry(data, "tv_results"));
            } catch (const NotFound&) {
                // A film whose poster is null, with no usable series entry, keeps its null path
                // and ends as "no poster". Only when neither list gave anything does NotFound go
                // on to the caller.
                if (!path) throw;
            }
        }
    } else {
        path = &raw(first_entry(data, "results"));
    }
    if (path->is_null()) return "";
    return text_of(*path);
}

// TMDb's answer for a film it does not know: the lists the lookup reads, there and empty.
bool knows_no_film(const Json& data, bool tt) {
    // A list that is present must be an empty array; one that is absent passes only where may_lack
    // allows it, as for the series list.
    auto empty = [&](const char* list, bool may_lack) {
        if (!data.is_object() || !data.contains(list)) return may_lack;
        return data[list].is_array() && data[list].empty();
    };
    return tt ? empty("movie_results", false) && empty("tv_results", true) : empty("results", false);
}

}  // namespace

// Values the player already holds are kept and only empty ones are looked up, though the failure
// row can replace them. Failures come back in the result rather than as exceptions for absent
// members.
LookupResult run_lookup(const LookupInput& in, const Endpoints& e, const Net& net) {
    LookupResult r;
    r.local_name = in.local_name;
    r.spoiler = in.spoiler;
    r.cover = in.cover;
    auto note = [&](const std::string& what, const std::string& why) {
        r.log.push_back(without_key("TMDb lookup: " + what + ": " + why));
    };
    const std::chrono::milliseconds timeout{in.timeout_seconds * 1000};
    // A time-out of zero or less fails without reaching the network, though the address is still
    // listed as asked. Geolocation brings its own two seconds and does not depend on the input's
    // value.
    auto get = [&](Fetch f) {
        r.asked.push_back(f.url);
        if (f.timeout.count() <= 0) return Fetched{false, false, "no time-out set", 0, {}};
        return net.get(f);
    };
    // The failure row: the "No info" text replaces the description, even one found earlier.
    // Callers pass the title when no first answer came and the file name afterwards.
    auto failed = [&](const std::string& local_name, bool drop_cover) {
        if (drop_cover) r.cover.clear();
        r.spoiler = in.no_info;
        r.local_name = local_name;
    };

    if (e.key.empty()) {
        // no key, no TMDb request: as when the first request fails
        if (in.language == "original") r.locale = "";
        else if (in.language != "geolocation") r.locale = in.language;
        r.notes.push_back("TMDb lookup: no TMDb key set, no request made");
        failed(in.title, true);
        return r;
    }

    // 1. locale
    if (in.language == "geolocation") {
        // Stands unless the answer names a country: "FR" gives "fr", while a failed request or
        // another status keeps "en_US".
        r.locale = "en_US";
        Fetched a = get({geoip_url(e), std::chrono::seconds(2), false, 64u << 10});
        if (a.ok && a.status == 200) {
            Json data;
            json::parse_answer(a.body, data);
            if (data.is_object() && data.contains("country") && data["country"].is_string())
                r.locale = text::ascii_lower(data["country"].get<std::string>());
        } else if (!a.ok) {
            note("geolocation", a.error);
        }
    } else if (in.language == "original") {
        r.locale = "";
    } else {
        r.locale = in.language;
    }

    // 2. the IMDb id
    std::string id = in.imdb_id;
    // A failed or fruitless IMDb search does not end the run: the id is then empty and TMDb is
    // searched by the query instead.
    if (!starts_with_tt(id)) {
        Fetched page = get({imdb_url(e, in.title), timeout, true, 8u << 20});
        id = page.ok && page.status == 200 ? first_title_id(page.body) : "";
        if (!page.ok) note("IMDb search", page.error);
    }
    const bool tt = starts_with_tt(id);

    // 3.-4. the address
    const std::string url = tt ? find_url(e, id, *r.locale) : search_url(e, in.query, *r.locale);
    const std::string repeat = repeat_url(url);

    // 5.-7. the first answer
    Fetched first = get({url, timeout, false, 8u << 20});
    if (!first.ok) {
        note("first request", first.error);
        failed(in.title, true);
        return r;
    }
    // With another status, or a body that is not JSON, the name, description and cover go back as
    // they came in, without the failure row.
    if (first.status != 200) {
        note("first request", "status " + std::to_string(first.status));
        return r;
    }
    Json data;
    const json::Reading reading = json::parse_answer(first.body, data);
    if (reading == json::Reading::not_json) {
        note("first request", "the answer is not JSON");
        return r;
    }
    if (reading == json::Reading::too_deep) {
        // nothing in it can be read: as when the members are missing
        note("answer", "nested too deeply");
        failed(in.file_name, false);
        return r;
    }

    // 8.-13. under one catch-all
    try {
        // A missing title throws here, before the description and the poster are tried.
        if (r.local_name.empty()) r.local_name = text_of(title_of(data, tt));
        if (r.spoiler.empty()) r.spoiler = text_of(chosen_member(data, tt, "overview"));
        if (r.cover.empty()) {
            const std::string path = poster_of(data, tt);
            if (!path.empty()) {
                Fetched pic = get({poster_url(e, path), timeout, false, kMaxPoster});
                // A picture over the size cap is no failure of the run: it falls through to the
                // note below and the lookup goes on without a cover.
                if (!pic.ok && !pic.too_large) {
                    note("poster", pic.error);
                    failed(in.file_name, false);
                    return r;
                }
                if (pic.ok && pic.status == 200 && is_picture(pic.body)) {
                    std::string why;
                    if (!net.save_poster(pic.body, why)) {
                        note("poster", why);
                        failed(in.file_name, false);
                        return r;
                    }
                    r.cover = in.poster_path;
                } else {
                    note("poster", "no picture in the answer");
                }
            }
        }
        // Reached when the description is there but empty, often for want of a translation; the
        // request is repeated without the language. A null one has already thrown.
        if (r.spoiler.empty()) {
            Fetched second = get({repeat, timeout, false, 8u << 20});
            if (!second.ok) {
                note("second request", second.error);
                failed(in.file_name, true);
                return r;
            }
            if (second.status == 200) {
                Json again;
                // NotFound leads to the handler below, which judges the first answer, not this
                // one.
                if (json::parse_answer(second.body, again) != json::Reading::ok) throw NotFound{};
                r.spoiler = text_of(chosen_member(again, tt, "overview"));
            }
        }
        if (r.spoiler.empty()) failed(in.file_name, false);
    } catch (const NotFound&) {
        // a film TMDb does not know is no failure of the lookup
        if (knows_no_film(data, tt)) r.notes.push_back("TMDb lookup: TMDb knows no such film");
        else note("answer", "a list, entry or member is missing");
        failed(in.file_name, false);
    } catch (const std::exception& ex) {
        note("answer", ex.what());
        failed(in.file_name, false);
    }
    return r;
}

}  // namespace kiv::player::menus
