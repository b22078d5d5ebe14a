#include "core/http/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/http/url.h"

namespace kiv::http {
namespace {

std::atomic<bool> g_stop_all{false};

// libcurl is opened at the first request, not with the module: its thirty libraries would cost
// every start of the module, and most starts make no request. The set-up runs once, on the
// thread of that request; libcurl makes its global set-up thread-safe since 7.84.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The library, set up; `lib` null when it cannot be opened, and `why` says why. Never closed:
// transfers of other threads may run until the process ends.
struct Loaded {
    const Curl* lib = nullptr;
    std::string why;
};

const Loaded& curl_library() {
    static const Loaded loaded = [] {
        Loaded out;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            out.why = why ? why : "libcurl.so.4 cannot be opened";
            return out;
        }
        static Curl c;
        auto take = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn && out.why.empty()) out.why = std::string("libcurl.so.4 has no ") + name;
        };
        take(c.global_init, "curl_global_init");
        take(c.easy_init, "curl_easy_init");
        take(c.easy_cleanup, "curl_easy_cleanup");
        take(c.easy_reset, "curl_easy_reset");
        take(c.easy_setopt, "curl_easy_setopt");
        take(c.easy_perform, "curl_easy_perform");
        take(c.easy_getinfo, "curl_easy_getinfo");
        take(c.easy_strerror, "curl_easy_strerror");
        take(c.slist_append, "curl_slist_append");
        take(c.slist_free_all, "curl_slist_free_all");
        if (!out.why.empty()) return out;
        if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            out.why = "curl_global_init failed";
            return out;
        }
        out.lib = &c;
        return out;
    }();
    return loaded;
}

struct Transfer {
    const Curl* lib;
    Response* response;
    std::size_t max_body;
    CURL* curl = nullptr;
    bool over_cap = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& body = t->response->body;
    if (body.empty() && t->curl) {
        // One allocation for an announced length (within the cap) instead of repeated growth.
        curl_off_t announced = -1;
        if (t->lib->easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0)
            body.reserve(static_cast<size_t>(std::min<curl_off_t>(announced, static_cast<curl_off_t>(t->max_body))));
    }
    if (body.size() + n > t->max_body) {
        t->over_cap = true;
        return 0;  // anything but n ends the transfer
    }
    t->response->body.append(data, n);
    return n;
}

// Status lines come once per answer, redirects included: the last one stays.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        const size_t code = line.find(' ');
        const size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        t->response->reason = reason == std::string_view::npos ? std::string() : std::string(line.substr(reason + 1));
        // A new answer begins: the body of a redirect answer is not the body asked for.
        t->response->body.clear();
    }
    return n;
}

// Called often while a transfer runs and about once a second while it waits: anything but 0
// ends it.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_stop_all.load() ? 1 : 0; }

// The host of an address ("" when it has none).
std::string_view host_of(std::string_view url) {
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    url.remove_prefix(sep + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    const size_t at = url.rfind('@');
    if (at != std::string_view::npos) url.remove_prefix(at + 1);
    if (url.substr(0, 1) == "[") return url.substr(1, url.find(']') - 1);
    return url.substr(0, url.find(':'));
}

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

Response fail(Failure kind, std::string text) {
    Response r;
    r.failure = kind;
    r.error = std::move(text);
    return r;
}

}  // namespace

struct Session::Handle {
    const Curl* lib = curl_library().lib;
    CURL* curl = lib ? lib->easy_init() : nullptr;
    ~Handle() {
        if (curl) lib->easy_cleanup(curl);
    }
};

Session::Session() : handle_(std::make_unique<Handle>()) {}
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

Response Session::get(const Request& request) {
    if (!handle_ || !handle_->curl) {
        const std::string& why = curl_library().why;
        return fail(Failure::other, "the HTTP client could not start: " + (why.empty() ? "curl_easy_init failed" : why));
    }
    if (g_stop_all) return fail(Failure::other, "stopped");
    for (const auto& [name, value] : request.headers)
        if (has_line_break(name) || has_line_break(value))
            return fail(Failure::other, "a request header holds a line break");

    const Curl& lib = *handle_->lib;
    CURL* c = handle_->curl;
    // Options go back to their defaults; connections and cookies stay with the handle.
    lib.easy_reset(c);
    Response response;
    Transfer transfer{&lib, &response, request.max_body, c};
    char error_text[CURL_ERROR_SIZE] = {0};

    curl_slist* header_list = nullptr;
    for (const auto& [name, value] : request.headers)
        header_list = lib.slist_append(header_list, (name + (value.empty() ? ";" : ": " + value)).c_str());

    lib.easy_setopt(c, CURLOPT_URL, request.url.c_str());
    lib.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // HTTP/1.1 keeps the reason phrase that callers log.
    lib.easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    lib.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    lib.easy_setopt(c, CURLOPT_COOKIEFILE, "");
    lib.easy_setopt(c, CURLOPT_BUFFERSIZE, 128L * 1024);
    lib.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
    lib.easy_setopt(c, CURLOPT_HTTPHEADER, header_list);
    lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
    lib.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    lib.easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
    lib.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    lib.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);

    const CURLcode code = lib.easy_perform(c);
    lib.easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    lib.slist_free_all(header_list);

    if (code == CURLE_OK) {
        lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }
    // curl's own text of a failed connection names the server and its port; the log may not
    const std::string_view said(error_text);
    const std::string_view server = host_of(request.url);
    const bool names_server = code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST ||
                              code == CURLE_COULDNT_CONNECT || said.find(" port ") != std::string_view::npos ||
                              (!server.empty() && said.find(server) != std::string_view::npos);
    const std::string text = scrub(error_text[0] && !names_server ? error_text : lib.easy_strerror(code));
    if (transfer.over_cap || code == CURLE_FILESIZE_EXCEEDED)
        return fail(Failure::too_large, "body larger than " + std::to_string(request.max_body) + " bytes");
    if (code == CURLE_ABORTED_BY_CALLBACK) return fail(Failure::other, "stopped");
    if (code == CURLE_OPERATION_TIMEDOUT) return fail(Failure::timeout, text);
    return fail(Failure::other, text);
}

Response get(const Request& request) {
    Session session;
    return session.get(request);
}

const char* describe(Failure failure) {
    switch (failure) {
        case Failure::none: return "answered";
        case Failure::timeout: return "time-out";
        case Failure::too_large: return "too large";
        case Failure::other: break;
    }
    return "failed";
}

std::string failure_text(const Response& response, long last_error_status) {
    if (!response.ok()) return std::string(describe(response.failure)) + ": " + response.error;
    if (response.status < 400 || response.status > last_error_status) return {};
    return "HTTP " + std::to_string(response.status) + (response.reason.empty() ? "" : " " + response.reason);
}

void stop_all() { g_stop_all = true; }

}  // namespace kiv::http
