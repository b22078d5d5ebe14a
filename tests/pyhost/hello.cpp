// hello: a greeting that counts the OK presses.
// The example of src/pyhost/README.md, line for line (a test holds the two together), with the
// probe's additions marked "probe:" that reach the rest of the words directly.
#include "core/files.h"
#include "pyhost/module_file.h"
#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;
namespace host = kiv::host;

py::str tr(const char* text) { return host::tr(host::global("_"), text); }

// probe: the hosted dialog, made and released from one table.
constexpr host::HostedDialog kDialogs[] = {{"note", "HelloNote"}};

void construct(py::object self, py::object session) {
    host::global("Screen").attr("__init__")(self, session);
    host::put(self, {{"text", host::label(tr("Hello"))}, {"count", host::label()}});
    host::actions(self, "actions", host::ActionMap, {"OkCancelActions"},
                  {{"ok", "keyOk"}, {"cancel", "keyCancel"}}, -1);
    // probe: the other two kinds of map, and the map that takes the keys while the note is up
    host::actions(self, "numbers", host::NumberActionMap, {"NumberActions"}, {{"1", "keyNumber"}}, -1);
    host::actions(self, "colours", host::HelpableActionMap, {"ColorActions"}, {{"red", "showNote"}}, -1);
    host::actions(self, "noteactions", host::ActionMap, {"OkCancelActions"}, {{"cancel", "hideNote"}})
        .attr("setEnabled")(false);
    host::open_hosted_dialogs(self, session, kDialogs);
    self.attr("onShown").attr("append")(host::callback(self, "probeShown"));
    self.attr("onClose").attr("append")(host::callback(self, "_Hello__onClose"));
    self.attr("presses") = 0;
    self.attr("tick") = host::timer(self, "keyCancel");   // closes after a minute
    self.attr("tick").attr("start")(60000, true);
}

void key_ok(py::object self) {
    const int presses = self.attr("presses").cast<int>() + 1;
    self.attr("presses") = presses;
    host::set_text(host::entry(self, "count"), py::str(std::to_string(presses)));
}

void key_cancel(py::object self) { self.attr("close")(self.attr("presses")); }

// probe: the methods behind the added words.
void key_number(py::object self, int number) { self.attr("number") = number; }
void show_note(py::object self) { host::keys_to_dialog(self, "noteactions", self.attr("note")); }
void hide_note(py::object self) { host::keys_back(self, "noteactions", self.attr("note")); }
void shown(py::object self) {
    py::object hook = py::getattr(self, "probe", py::none());
    if (!hook.is_none()) hook();
}
void on_close(py::object self) { host::release_hosted_dialogs(self, kDialogs, "Hello.__onClose"); }

void note_construct(py::object self, py::object session) {
    host::global("Screen").attr("__init__")(self, session);
    host::actions(self, "actions", host::ActionMap, {"OkCancelActions"}, {{"ok", "keyOk"}});
    self.attr("oks") = 0;
    self.attr("timer") = host::timer(self, "keyOk");
}
void note_ok(py::object self) { self.attr("oks") = self.attr("oks").cast<int>() + 1; }

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});      // the module's import lines
    m.attr("_") = host::builtin_translator();

    host::ClassBuilder c(m, "Hello", {host::global("Screen")});
    // __file__ is set only once the module has started
    c.skin_file(kiv::files::folder_of(host::module_file()) + "/skin/hello.xml");
    c.def("__init__", &construct, py::arg("session"))
        .handler("keyOk", &key_ok)
        .handler("keyCancel", &key_cancel);
    c.handler("keyNumber", &key_number)   // probe:
        .handler("showNote", &show_note)
        .handler("hideNote", &hide_note)
        .def("probeShown", &shown)
        .def("__onClose", &on_close);

    // probe: a hosted dialog, and the import and fallback words as module functions
    host::ClassBuilder note(m, "HelloNote", {host::global("Screen")});
    note.skin("<screen name=\"HelloNote\" position=\"0,0\" size=\"100,40\" />");
    note.def("__init__", &note_construct, py::arg("session")).handler("keyOk", &note_ok);
    m.def("bind_from", [](py::module_ target, const char* module, const char* name) {
        host::bind_from(target, module, {name});
    });
    m.def("bind_as", [](py::module_ target, const char* module, const char* name, const char* alias) {
        host::bind_as(target, host::from(module, name), alias);
    });
    m.def("fallback", [](py::object fn) { return host::fallback("hello.fallback", "the probe ignores it", [&] { fn(); }); });
    m.def("describe", [](py::object fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return host::describe(e);
        }
        return std::string();
    });
    m.def("wtf8", [](py::object text) { return py::bytes(host::wtf8(text)); });
    m.def("from_wtf8", [](py::bytes b) { return host::from_wtf8(std::string(b)); });
    m.def("utf8_of", [](py::object text) { return py::bytes(host::utf8_of(text)); });
}

}  // namespace

KIV_MODULE(body)
