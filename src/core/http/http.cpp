#include "core/http/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/http/url.h"

namespace kiv::http {
namespace {

std::atomic<bool> g_stop_all{false};

void global_setup() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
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
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0)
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

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

Response fail(Failure kind, std::string text) {
    Response r;
    r.failure = kind;
    r.error = std::move(text);
    return r;
}

}  // namespace

struct Session::Handle {
    CURL* curl = nullptr;
    Handle() {
        global_setup();
        curl = curl_easy_init();
    }
    ~Handle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

Session::Session() : handle_(std::make_unique<Handle>()) {}
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

Response Session::get(const Request& request) {
    if (!handle_ || !handle_->curl) return fail(Failure::other, "the HTTP client could not start");
    if (g_stop_all) return fail(Failure::other, "stopped");
    for (const auto& [name, value] : request.headers)
        if (has_line_break(name) || has_line_break(value))
            return fail(Failure::other, "a request header holds a line break");

    CURL* c = handle_->curl;
    // Options go back to their defaults; connections and cookies stay with the handle.
    curl_easy_reset(c);
    Response response;
    Transfer transfer{&response, request.max_body, c};
    char error_text[CURL_ERROR_SIZE] = {0};

    curl_slist* header_list = nullptr;
    for (const auto& [name, value] : request.headers)
        header_list = curl_slist_append(header_list, (name + (value.empty() ? ";" : ": " + value)).c_str());

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // HTTP/1.1 keeps the reason phrase that callers log.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);

    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(header_list);

    if (code == CURLE_OK) {
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }
    const std::string text = scrub(error_text[0] ? error_text : curl_easy_strerror(code));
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

void global_init() { global_setup(); }

void stop_all() { g_stop_all = true; }

}  // namespace kiv::http
