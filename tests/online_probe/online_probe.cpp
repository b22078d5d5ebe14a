// A module for tests and benchmarks of the online clients' C++ rules: the HTTP client, the
// translation page reader, the similar-titles answer reader and the player lookup's title-id
// search, called directly. Never installed.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/http/http.h"
#include "core/player/movie_lookup.h"
#include "core/online/similar.h"
#include "core/online/translation.h"
#include "core/text.h"

namespace py = pybind11;
namespace http = kiv::http;

namespace {

http::Request request_of(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
                         long connect_ms, long total_ms, size_t max_body) {
    http::Request r;
    r.url = url;
    r.headers = headers;
    r.connect_timeout = std::chrono::milliseconds(connect_ms);
    r.total_timeout = std::chrono::milliseconds(total_ms);
    r.max_body = max_body;
    return r;
}

std::string_view view_of(const py::bytes& b) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    PyBytes_AsStringAndSize(b.ptr(), &data, &size);
    return {data, static_cast<size_t>(size)};
}

py::dict result_of(const http::Response& r) {
    py::dict d;
    d["failure"] = r.ok() ? py::object(py::none()) : py::object(py::str(http::describe(r.failure)));
    d["error"] = r.error;
    d["status"] = r.status;
    d["reason"] = r.reason;
    d["body"] = py::bytes(r.body);
    return d;
}

}  // namespace

PYBIND11_MODULE(online_probe, m) {
    py::class_<http::Session>(m, "Session")
        .def(py::init<>())
        .def(
            "get",
            [](http::Session& s, const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
               long connect_ms, long total_ms, size_t max_body) {
                const auto req = request_of(url, headers, connect_ms, total_ms, max_body);
                http::Response r;
                {
                    py::gil_scoped_release nogil;
                    r = s.get(req);
                }
                return result_of(r);
            },
            py::arg("url"), py::arg("headers") = std::vector<std::pair<std::string, std::string>>{},
            py::arg("connect_ms") = 5000, py::arg("total_ms") = 15000, py::arg("max_body") = http::kDefaultMaxBody);
    m.def(
        "get",
        [](const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers, long connect_ms,
           long total_ms, size_t max_body) {
            const auto req = request_of(url, headers, connect_ms, total_ms, max_body);
            http::Response r;
            {
                py::gil_scoped_release nogil;
                r = http::get(req);
            }
            return result_of(r);
        },
        py::arg("url"), py::arg("headers") = std::vector<std::pair<std::string, std::string>>{},
        py::arg("connect_ms") = 5000, py::arg("total_ms") = 15000, py::arg("max_body") = http::kDefaultMaxBody);
    // Only the length of what came: the client alone, as a module that writes the body to a file
    // uses it.
    m.def("fetch_length", [](const std::string& url, size_t max_body) {
        http::Request req;
        req.url = url;
        req.max_body = max_body;
        py::gil_scoped_release nogil;
        return http::get(req).body.size();
    });
    // The translation in a page body, or None.
    m.def("first_translation", [](const py::bytes& body) -> py::object {
        const auto found = kiv::online::translation::first_translation(view_of(body));
        if (!found) return py::none();
        return py::str(kiv::text::valid_utf8(*found));
    });
    // The titles the similar-titles screen reads from an answer, as its worker reads them.
    m.def("similar_titles", [](const py::bytes& body, const std::string& key) {
        const std::string_view text = view_of(body);
        kiv::online::similar::Answer answer;
        {
            py::gil_scoped_release nogil;
            answer = kiv::online::similar::read_answer(text, key);
        }
        return answer.titles;
    });
    // The first IMDb title id of a page, "" when it holds none.
    m.def("first_title_id", [](const py::bytes& page) { return kiv::player::menus::first_title_id(view_of(page)); });
}
