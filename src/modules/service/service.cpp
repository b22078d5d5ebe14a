// service: the Podnapisi subtitle provider of the SubsSupport plugin. The plugin calls
// search_subtitles (through its own server object) and download_subtitles, which fetches the
// chosen archive into the file the plugin names, retrying busy servers and error pages.
#include <chrono>

#include "core/files.h"
#include "core/http/url.h"
#include "core/online/subtitles.h"
#include "core/text.h"
#include "pyhost/http.h"
#include "pyhost/module_file.h"
#include "pyhost/pyhost.h"

namespace kiv::service {
namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace http = kiv::http;
namespace subs = kiv::online::subtitles;

// ">>> KIV:: <folder>/<file> <<<", fixed at load.
std::string* seeker_name = nullptr;

py::tuple failed() { return py::make_tuple(false, "", ""); }

// The error's text as Python prints it (str of the exception).
std::runtime_error as_text(const py::error_already_set& e) {
    return std::runtime_error(e.value() ? std::string(py::str(e.value())) : host::describe(e));
}

// A module value in seconds; at least a millisecond, as no time-out at all would wait for ever.
std::chrono::milliseconds seconds_of(const char* name) {
    const double seconds = py::float_(host::global(name)).cast<double>();
    return std::chrono::milliseconds(seconds >= 0.001 ? static_cast<long long>(seconds * 1000) : 1);
}

py::tuple search_subtitles(py::object /*file_original_path*/, py::object title, py::object tvshow, py::object year,
                           py::object season, py::object episode, py::object /*set_temp*/, py::object /*rar*/,
                           py::object lang1, py::object lang2, py::object lang3, py::object /*stack*/) {
    py::object server = host::global("OSDBServer")();
    py::object convert = host::global("languageTranslate");
    py::object language1 = convert(lang1, 0, 2);
    py::object language2 = convert(lang2, 0, 2);
    py::object language3 = convert(lang3, 0, 2);
    py::object found = server.attr("search_subtitles")(title, tvshow, season, episode, language1, language2, language3, year);
    return py::make_tuple(found, "", "");
}

py::tuple download_subtitles(py::object subtitles_list, py::object pos, host::Path zip_subs, py::object /*tmp_sub_dir*/,
                             py::object /*sub_folder*/, py::object /*session_id*/) {
    py::object entry = subtitles_list.attr("__getitem__")(pos);
    py::object link = entry.attr("get")("link");
    entry.attr("get")("language_name", "");
    // The plugin read the entry from the web: a lone surrogate in it is no text a request or a
    // log line can carry.
    const std::string url = py::isinstance<py::str>(link) ? host::utf8_of(host::valid_text(link)) : "";
    if (!subs::usable_link(url)) {
        host::log(*seeker_name + " - Error: Invalid or missing download URL.");
        return failed();
    }
    py::object language = py::str("");

    subs::Steps steps;
    steps.language = [&]() -> std::string {
        try {
            entry.attr("__getitem__")("link");
            language = entry.attr("__getitem__")("language_name");
        } catch (py::error_already_set& e) {
            throw as_text(e);
        }
        return {};
    };
    steps.fetch = [&] {
        http::Request request;
        request.url = url;
        request.max_body = subs::kMaxArchiveSize;
        try {
            request.headers = host::header_list(host::global("headers"));
            request.connect_timeout = request.total_timeout = seconds_of("REQUEST_TIMEOUT");
        } catch (py::error_already_set& e) {
            throw as_text(e);
        }
        return host::http_get(request);
    };
    // Through a temporary file beside the archive: a failed write leaves no half archive.
    steps.save = [&](const std::string& body) { kiv::files::replace_file(zip_subs.bytes, body, 0644); };
    steps.pause = [] { py::module_::import("time").attr("sleep")(host::global("RETRY_PAUSE")); };
    steps.log = [](const std::string& line) { host::log(line); };

    const subs::Outcome outcome = subs::download(*seeker_name, http::mask_query(url), steps);
    if (!outcome.saved) return failed();
    // the plugin shows the language in its list
    return py::make_tuple(true, py::isinstance<py::str>(language) ? host::valid_text(language) : language, "");
}

void body(py::module_& m) {
    host::bind_from(m, host::import_relative(m, ".util"), {"OSDBServer", "headers"});
    host::bind_from(m, host::import_relative(m, "..utilities"), {"languageTranslate"});

    const std::string file = host::module_file();
    seeker_name = new std::string(">>> KIV:: " + std::string(kiv::text::base_name(kiv::files::folder_of(file))) + "/" +
                                 std::string(kiv::text::base_name(file)) + " <<<");
    m.attr("seeker_name") = *seeker_name;
    m.attr("MAX_ATTEMPTS") = subs::kMaxAttempts;
    m.attr("MAX_ATTEMPTS_TIMEOUT") = subs::kMaxAttemptsTimeout;
    // Seconds, read at every call.
    m.attr("REQUEST_TIMEOUT") = 5;
    m.attr("RETRY_PAUSE") = 1;

    m.def("search_subtitles", host::module_call(&search_subtitles), py::arg("file_original_path"), py::arg("title"),
          py::arg("tvshow"), py::arg("year"), py::arg("season"), py::arg("episode"), py::arg("set_temp"), py::arg("rar"),
          py::arg("lang1"), py::arg("lang2"), py::arg("lang3"), py::arg("stack"));
    m.def("download_subtitles", host::module_call(&download_subtitles), py::arg("subtitles_list"), py::arg("pos"),
          py::arg("zip_subs"), py::arg("tmp_sub_dir"), py::arg("sub_folder"), py::arg("session_id"));
}

}  // namespace
}  // namespace kiv::service

KIV_MODULE(kiv::service::body)
