/*
 * Wraps the core client's requests so that the interpreter lock is released for the length of the
 * call and held again on return.
 */
#include "pyhost/http.h"

#include "pyhost/threads.h"

namespace kiv::host {

http::Response http_get(const http::Request& request) {
    Unlocked unlocked;
    return http::get(request);
}

http::Response http_get(http::Session& session, const http::Request& request) {
    Unlocked unlocked;
    return session.get(request);
}

// Keys and values go through Python's str(), so a number 5 becomes "5".
std::vector<std::pair<std::string, std::string>> header_list(const py::handle& mapping) {
    std::vector<std::pair<std::string, std::string>> out;
    py::object items = mapping.attr("items")();
    for (py::handle item : items) {
        py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
        out.emplace_back(py::str(pair[0]).cast<std::string>(), py::str(pair[1]).cast<std::string>());
    }
    return out;
}

}  // namespace kiv::host
