// The HTTP client of the plug-ins (libcurl, opened at the first request): one GET at a time,
// bounded in every direction.
//
//     kiv::http::Request req{"https://api.example.org/3/movie/1/similar?api_key=" + key};
//     req.headers = {{"User-Agent", "KIV"}};
//     req.connect_timeout = std::chrono::seconds(5);
//     req.total_timeout = std::chrono::seconds(15);
//     kiv::http::Response r = kiv::http::get(req);          // or session.get(req)
//     if (!r.ok()) log(r.error);                              // never holds the query
//     else if (r.status == 200) use(r.body);
//
// Only http and https are spoken, also after a redirect (at most 10 are followed), so a
// redirect cannot lead to a local file. A body larger than `max_body` ends the transfer as
// Failure::too_large. `error` names the address without its query or `user:password@`, so it
// may go to the log as it is. The call blocks: from Python, release the interpreter lock around
// it (see README.md beside this file). Thread-safe as long as a Session is used by one thread
// at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kiv::http {

constexpr std::size_t kDefaultMaxBody = 16u << 20;

struct Request {
    std::string url;
    // Sent as they are; a name or value with a line break fails the request (Failure::other).
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds connect_timeout{5000};
    // Whole exchange, redirects included.
    std::chrono::milliseconds total_timeout{15000};
    std::size_t max_body = kDefaultMaxBody;
};

enum class Failure {
    none,       // an answer came (whatever its status)
    timeout,    // connect or total time-out
    too_large,  // the body passed max_body
    other,      // no connection, refused protocol, too many redirects, ...
};

struct Response {
    Failure failure = Failure::none;
    std::string error;   // why it failed, fit for the log; empty when an answer came
    long status = 0;     // status of the last answer (after redirects); 0 when none came
    std::string reason;  // its reason phrase from the status line ("Not Found"); may be empty
    std::string body;    // raw bytes, content encodings (gzip ...) undone
    bool ok() const { return failure == Failure::none; }
};

// A connection and cookie store kept over several requests (one handle). Move-only.
class Session {
public:
    Session();
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Response get(const Request& request);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// One request on a fresh handle.
Response get(const Request& request);

// For the interpreter's exit: every transfer ends now (within about a second, libcurl's progress
// callback) and every later request fails at once; both as Failure::other "stopped". There is
// no way back.
void stop_all();

// "time-out", "too large" or "failed": the kind of a failure in words for log lines.
const char* describe(Failure failure);

// Why a request gave no usable answer, for log lines and messages: "time-out: <error>" when no
// answer came, "HTTP 404 Not Found" for an error status (the number alone when the server sent
// no reason phrase), "" otherwise. Error statuses run from 400 to `last_error_status`: HTTP
// defines none past 599, and a caller that treats an odd status past it as an answer says so.
std::string failure_text(const Response& response, long last_error_status = 999);

}  // namespace kiv::http
