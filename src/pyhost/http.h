// Web requests from a module: the core HTTP client (core/http/http.h), waiting with the
// interpreter lock released so that the main loop and other threads go on meanwhile.
//
//     http::Request req{url, host::header_list(host::global("headers"))};
//     http::Response r = host::http_get(req);
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

#include "core/http/http.h"

namespace kiv::host {
namespace py = pybind11;

// Call with the interpreter lock held; it is released while the request runs.
http::Response http_get(const http::Request& request);
http::Response http_get(http::Session& session, const http::Request& request);

// A mapping of header fields ({"user-agent": "..."}) as name/value texts, in its order.
std::vector<std::pair<std::string, std::string>> header_list(const py::handle& mapping);

}  // namespace kiv::host
