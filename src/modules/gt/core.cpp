// core (package gt of the vortel plugin): translation of a text through the mobile page of the
// translation site; any failure gives the text back unchanged.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/html/unescape.h"
#include "core/online/translation.h"
#include "core/text.h"
#include "pyhost/http.h"
#include "pyhost/pyhost.h"

namespace kiv::gt {
namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace http = kiv::http;
namespace translation = kiv::online::translation;

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";
const char* const kDefaultSite = "https://translate.google.com";

py::str unescape(py::object text) {
    if (!py::isinstance<py::str>(text)) throw py::type_error("unescape() takes a text");
    return host::from_wtf8(kiv::html::unescape(host::wtf8(text)));
}

// A request that gave no translation, in words for the log line.
struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::string kNoMatch = "no translation in the answer";

std::chrono::milliseconds configured_timeout() {
    const long seconds = py::int_(host::config_element("plugins.vortelkiv.SmallTimeout").attr("value")).cast<long>();
    if (seconds <= 0) throw Failed("the time-out setting is not a positive number of seconds");
    return std::chrono::seconds(seconds);
}

// The translation on the page at `url`, or none when the page holds none; a failed request or
// an error status throws Failed.
std::optional<std::string> fetch(http::Session* session, const std::string& url, std::chrono::milliseconds timeout) {
    http::Request request;
    request.url = url;
    request.headers = host::header_list(host::global("headers"));
    request.connect_timeout = request.total_timeout = timeout;
    const http::Response r = session ? host::http_get(*session, request) : host::http_get(request);
    // Only 4xx and 5xx fail: an odd status past them is read as an answer.
    const std::string failure = http::failure_text(r, 599);
    if (!failure.empty()) throw Failed(failure);
    const auto found = translation::first_translation(r.body);
    if (!found) return std::nullopt;
    // read as text first, as the page is decoded, then its references
    return kiv::html::unescape(kiv::text::valid_utf8(*found));
}

// Runs the guarded part; whatever fails is logged (never the text or its address) and gives
// nothing, so the caller gets its text back.
template <class F>
std::optional<std::string> guarded(F&& f) {
    std::string why;
    try {
        return f();
    } catch (const Failed& e) {
        why = e.what();
    } catch (py::error_already_set& e) {
        why = host::describe(e);
    } catch (std::exception& e) {
        why = host::describe(e);
    }
    host::log_error("translate", why);
    return std::nullopt;
}


py::object translate(py::object ttx, py::object source_lang, py::object destination_lang) {
    if (!py::isinstance<py::str>(ttx)) throw py::type_error("translate() takes a text");
    const std::string text = host::utf8_of(ttx);
    const std::string site = py::str(host::global("TRANSLATE_SITE"));
    const std::string source = py::str(source_lang), destination = py::str(destination_lang);

    std::optional<std::string> result;
    if (translation::characters(text) < translation::kSplitLength) {
        const std::string url = translation::address(site, destination, source, text);
        result = guarded([&]() -> std::optional<std::string> {
            auto found = fetch(nullptr, url, configured_timeout());
            if (!found) throw Failed(kNoMatch);
            return found;
        });
    } else {
        const size_t at = translation::split_point(text);
        const std::string halves[2] = {text.substr(0, at), text.substr(at)};
        http::Session session;
        result = guarded([&]() -> std::optional<std::string> {
            const auto timeout = configured_timeout();
            // A half without a translation still lets the other go out; a failed request does not.
            const auto first = fetch(&session, translation::address(site, destination, source, halves[0]), timeout);
            const auto second = fetch(&session, translation::address(site, destination, source, halves[1]), timeout);
            if (!first || !second) throw Failed(kNoMatch + (first ? " (second half)" : " (first half)"));
            return *first + " " + *second;
        });
    }
    if (!result) return ttx;
    return host::valid_text(*result);
}

void body(py::module_& m) {
    const std::string site = kiv::paths::endpoint("KIV_TRANSLATE", kDefaultSite);
    // The site's root, read at every call; over https unless KIV_TRANSLATE says otherwise.
    m.attr("TRANSLATE_SITE") = site;
    py::dict headers;
    headers["referer"] = site + "/";
    headers["user-agent"] = kUserAgent;
    m.attr("headers") = headers;
    host::set_log_name([] { return std::string("gt.core"); });

    m.def("translate", host::module_call(&translate), py::arg("ttx"), py::arg("source_lang") = "auto",
          py::arg("destination_lang") = "auto");
    m.def("unescape", host::module_call(&unescape), py::arg("text"));
}

}  // namespace
}  // namespace kiv::gt

KIV_MODULE(kiv::gt::body)
