// The player's movie lookup without its threads: the addresses of the TMDb, IMDb and
// geolocation requests, the id search in the IMDb page, and the whole run from the locale to the
// description in the default language, over a fetcher and a poster writer that the caller gives.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::player::menus {

// Roots of the services (scheme://host[:port], no trailing "/") and the TMDb key.
struct Endpoints {
    std::string api, image, imdb, geoip, key;
};
// KIV_TMDB_API, KIV_TMDB_IMAGE, KIV_IMDB and KIV_GEOIP, read now. The key is KIV_TMDB_KEY when it
// is set and not empty, else the one of the IMDb plugin's configuration file, as the
// similar-titles screen reads it; "" when neither gives one (a file that cannot be read counts
// as none).
Endpoints endpoints_from_environment();

// Query spaces become "+"; every other text is percent-encoded, so plain words stay as they are.
std::string search_url(const Endpoints& e, std::string_view query, std::string_view locale);
std::string find_url(const Endpoints& e, std::string_view id, std::string_view locale);
// The chosen address cut before its first "&language=".
std::string repeat_url(std::string_view url);
std::string poster_url(const Endpoints& e, std::string_view poster_path);
std::string geoip_url(const Endpoints& e);
// The IMDb title search: an episode or season title ("(s" in it) without its first
// parenthesised group, as a series; any other as a film.
std::string imdb_url(const Endpoints& e, std::string_view title);
// The title the IMDb search asks for, and whether it is asked as a series.
std::pair<std::string, bool> imdb_title(std::string_view title);

// The first `"titleId":"tt<digits>"` of the page, "tt<digits>"; "" when there is none.
std::string first_title_id(std::string_view page);

// A text with every "api_key=" value removed, fit for a log line.
std::string without_key(std::string_view text);

// A JPEG, PNG, GIF or WebP picture, by its signature.
bool is_picture(std::string_view body);
constexpr std::size_t kMaxPoster = 5u << 20;

// One request as the lookup sees it.
struct Fetched {
    bool ok = false;         // an answer came
    bool too_large = false;  // the body passed the cap
    std::string error;       // why not, without the address's query
    long status = 0;
    std::string body;
};
struct Fetch {
    std::string url;
    std::chrono::milliseconds timeout{5000};
    bool imdb_headers = false;
    std::size_t max_body = 8u << 20;
};

struct Net {
    std::function<Fetched(const Fetch&)> get;
    // Writes the poster; false with `error` set when it could not.
    std::function<bool(const std::string& body, std::string& error)> save_poster;
};

struct LookupInput {
    std::string imdb_id, query;
    std::string language;  // "geolocation", "original" or a TMDb language code
    long long timeout_seconds = 5;
    std::string title, file_name;
    std::string local_name, spoiler, cover;  // as the player holds them when the lookup starts
    std::string no_info;                      // the translated "No info"
    std::string poster_path;                  // the value `cover` takes for a saved poster
};

struct LookupResult {
    std::optional<std::string> locale;  // TMDBLocale, when the run set it
    std::string local_name, spoiler, cover;
    std::vector<std::string> log;       // what failed: lines without addresses or key
    std::vector<std::string> notes;     // what was left out on purpose (no key set), a film TMDb does not know
    std::vector<std::string> asked;     // the addresses requested, in order (for tests only)
};

LookupResult run_lookup(const LookupInput& in, const Endpoints& e, const Net& net);

// The poster written to a new file made in `file`'s folder and renamed over `file`, so that a
// link standing at `file` is replaced and never followed.
bool write_poster(const std::string& file, const std::string& body, std::string& error);

}  // namespace kiv::player::menus
