// Exposes the host-class layer to the Python tests.
#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;

void body(py::module_& m) {
    m.def("run", [](const std::string& line) {
        auto r = kiv::host::run(line);
        return py::make_tuple(r.status, r.out, r.err);
    });
    m.def("quote", [](const std::string& w) { return kiv::host::quote(w); });
    m.def("box", [](const std::string& p) { return kiv::host::box(p); });
    m.def("log", [](const std::string& line) { kiv::host::log(line); });
    // A worker named `name` computes on its own thread and posts `callback(value)`.
    m.def("post_from_thread", [](const std::string& name, py::object callback, py::object value) {
        return kiv::host::start_thread(name, [callback, value]() {
            kiv::host::post([callback, value]() { callback(value); });
        });
    });
    m.def("track_screen", [](py::object screen) { kiv::host::track_screen(screen); });
    m.def("post_to_from_thread", [](py::object screen, py::object callback) {
        return kiv::host::start_thread("probe", [screen, callback]() {
            kiv::host::post_to(screen, [callback]() { callback(); });
        });
    });
    m.def("make_class", [](py::module_ mod, const char* name, py::tuple bases) {
        kiv::host::ClassBuilder c(mod, name, bases);
        c.attr("skin", py::str("<screen/>"));
        c.def("__init__", [](py::object self, py::object first) {
            self.attr("first") = first;
        }, py::arg("first") = py::none());
        c.def("rows", [](py::object, py::object rows) { return rows; },
              py::arg("rows") = py::list());
        c.def("defaults", [](py::object, int seconds, const std::string& u) {
            return py::make_tuple(seconds, u);
        }, py::arg("seconds") = 1, py::arg("u") = "B");
        c.def_private("__onClose", [](py::object self) { self.attr("closed") = true; });
        return c.cls();
    });
}

}  // namespace

KIV_MODULE(body)
