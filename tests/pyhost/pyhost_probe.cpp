// Exposes the host-class layer to the Python tests.
#include "core/files.h"
#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;
namespace host = kiv::host;

void body(py::module_& m) {
    m.def("run", host::module_call([](const std::string& line) {
        auto r = host::run(line);
        return py::make_tuple(r.status, r.out, r.err, r.failure);
    }));
    m.def("quote", [](const std::string& w) { return host::quote(w); });
    m.def("box", [](const std::string& p) { return host::box(p); });
    m.def("log", [](const std::string& line) { host::log(line); });
    // A worker named `name` computes on its own thread and posts `callback(value)`.
    m.def("post_from_thread", [](const std::string& name, py::object callback, py::object value) {
        return host::start_thread(name, [callback, value]() { host::post([callback, value]() { callback(value); }); });
    });
    // A worker named `name` that calls back into Python from the module's code.
    m.def("call_from_thread", [](const std::string& name, py::object callback) {
        return host::start_thread(name, [callback]() { callback(); });
    });
    // Posts `callback()` from the calling thread (any thread).
    m.def("post", [](py::object callback) { host::post([callback]() { callback(); }); });
    m.def("track_screen", [](py::object screen) { host::track_screen(screen); });
    m.def("post_to_from_thread", [](py::object screen, py::object callback) {
        return host::start_thread("probe", [screen, callback]() { host::post_to(screen, [callback]() { callback(); }); });
    });
    m.def("post_to_or_dropped_from_thread", [](py::object screen, py::object callback, py::object dropped) {
        return host::start_thread("probe", [screen, callback, dropped]() {
            host::post_to(screen, [callback]() { callback(); }, [dropped]() { dropped(); });
        });
    });
    // File names through the Path type, both ways, and a C++ file error on the way out.
    m.def("start_decode", [](py::object decoder, host::Path p) { return host::start_decode(decoder, p.bytes); });
    m.def("load_picture", [](host::Path p) { return host::load_picture(p.bytes); });  // through the module's LoadPixmap
    m.def("path_round_trip", [](host::Path p) { return py::make_tuple(py::bytes(p.bytes), p); });
    m.def("read_file", [](host::Path p) { return py::bytes(kiv::files::read_file(p.bytes)); });
    m.def("make_class", [](py::module_ mod, const char* name, py::tuple bases) {
        host::ClassBuilder c(mod, name, bases);
        c.skin("<screen/>");
        c.def("__init__", [](py::object self, py::object first) { self.attr("first") = first; },
              py::arg("first") = py::none())
            .def("rows", [](py::object, py::object rows) { return rows; }, py::arg("rows") = py::list())
            .def("defaults", [](py::object, int seconds, const std::string& u) { return py::make_tuple(seconds, u); },
                 py::arg("seconds") = 1, py::arg("u") = "B")
            .def("__onClose", [](py::object self) { self.attr("closed") = true; })
            .def("fails", [](py::object) { throw std::runtime_error("plain method failed"); })
            .handler("key", [](py::object self) -> int {
                if (self.attr("first").is_none()) throw std::runtime_error("handler failed");
                return 0;
            })
            .def("answer", [](py::object) { return 1; })
            .replace("answer", [](py::object) { return 2; });
        return c.cls();
    });
    // A screen whose handlers open `target`: the error escaping, caught and dropped, or caught
    // and answered with a message screen; `arm` makes a timer that opens it.
    m.def("make_opener", [](py::module_ mod) {
        py::object screen = py::module_::import("Screens.Screen").attr("Screen");
        host::ClassBuilder c(mod, "Opener", {screen});
        c.skin("<screen name=\"Opener\" position=\"0,0\" size=\"100,100\" />");
        c.def("__init__",
              [](py::object self, py::object session, py::object target) {
                  py::module_::import("Screens.Screen").attr("Screen").attr("__init__")(self, session);
                  self.attr("target") = target;
              })
            .handler("openEscaping", [](py::object self) { self.attr("session").attr("open")(self.attr("target")); })
            .handler("openCaught",
                     [](py::object self) {
                         try {
                             self.attr("session").attr("open")(self.attr("target"));
                         } catch (py::error_already_set&) {
                         }
                     })
            .handler("openOrSay",
                     [](py::object self, py::object message) {
                         host::SessionWatch watch(self);
                         try {
                             self.attr("session").attr("open")(self.attr("target"));
                         } catch (py::error_already_set&) {
                             watch.restore("Opener.openOrSay");
                             self.attr("session").attr("open")(message);
                         }
                     })
            .handler("callHook", [](py::object self) { self.attr("hook")(); })
            // a worker's result opens it from a posted call
            .handler("openLater",
                     [](py::object self) {
                         host::track_screen(self);
                         host::start_thread("opener", [self] {
                             host::post_to(self, [self] { self.attr("session").attr("open")(self.attr("target")); });
                         });
                     })
            .def("arm", [](py::object self) {
                self.attr("timer") = host::timer(self, "openEscaping");
                self.attr("timer").attr("start")(0, true);
            });
        return c.cls();
    });
    // The host's Console with its output shown safely.
    m.def("make_console", [](py::module_ mod) { return host::bind_console(mod); });
    // The once-only rule: ("twice" | "replace-unknown") raises at class creation.
    m.def("define_badly", [](py::module_ mod, const std::string& how) {
        host::ClassBuilder c(mod, "Bad", {});
        c.def("x", [](py::object) {});
        if (how == "twice")
            c.def("x", [](py::object) {});
        else
            c.replace("y", [](py::object) {});
    });
}

}  // namespace

KIV_MODULE(body)
