// KIVMessage: the file manager's message and yes/no dialog, hosted by its screens.
#include <fstream>
#include <sstream>

#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;
using kiv::host::ClassBuilder;

struct Globals {
    py::object tr;  // the package's `_`
    py::object label, pixmap, action_map, etimer, epoint, esize, load_pixmap, screen;
    std::string plugin_path, skin_path;
    int screen_width = 0, screen_height = 0;
};
Globals* G = nullptr;  // leaked: lives as long as the interpreter

py::object W(const py::object& self, const char* name) { return self.attr("__getitem__")(name); }

py::object load_picture(const std::string& path) {
    return G->load_pixmap(path, py::arg("cached") = true);
}

std::string read_skin(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errno = errno ? errno : ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void init(py::object self, py::object session) {
    G->screen.attr("__init__")(self, session);
    self.attr("skinName") = "KIVMessage2";
    self.attr("session") = session;
    auto set = [&](const char* n, py::object w) { self.attr("__setitem__")(n, w); };
    for (const char* n : {"imgname", "message", "timer", "button0", "button1", "marker"})
        set(n, G->label(""));
    for (const char* n : {"red", "grey", "pic"}) set(n, G->pixmap());
    self.attr("Shown") = false;
    self.attr("pitanje") = false;
    self.attr("button_index") = 0;
    self.attr("odgovor") = "";
    self.attr("curr") = 1;
    const std::pair<const char*, const char*> timers[] = {
        {"timer", "stop"}, {"timer1", "timerTick"}, {"spinerTimer", "showNextSpinner"}};
    for (auto [attr, cb] : timers) {
        py::object t = G->etimer();
        t.attr("callback").attr("append")(self.attr(cb));
        self.attr(attr) = t;
    }
    py::list contexts;
    for (const char* c : {"OkCancelActions", "EPGSelectActions", "WizardActions", "ColorActions",
                          "NumberActions", "MenuActions", "MoviePlayerActions", "SetupActions"})
        contexts.append(c);
    py::dict bindings;
    bindings["ok"] = self.attr("response");
    bindings["left"] = self.attr("KeyLeft");
    bindings["right"] = self.attr("KeyRight");
    bindings["up"] = self.attr("KeyUp");
    bindings["down"] = self.attr("KeyDown");
    set("actions", G->action_map(contexts, bindings, -1));
    // A countdown still running when the host deletes the dialog must not tick into it.
    py::object weak = py::module_::import("weakref").attr("ref")(self);
    self.attr("onClose").attr("append")(py::cpp_function([weak]() {
        py::object me = weak();
        if (me.is_none()) return;
        for (const char* t : {"timer", "timer1", "spinerTimer"})
            if (py::hasattr(me, t)) me.attr(t).attr("stop")();
    }));
}

void layout(py::object self) {
    const int offset = 32;
    auto size_of = [](const py::object& w) { return w.attr("instance").attr("size")(); };
    int naslov_height = size_of(W(self, "imgname")).attr("height")().cast<int>();
    py::object message = W(self, "message");
    int h = py::tuple(message.attr("getSize")())[1].cast<int>();
    int message_width = size_of(message).attr("width")().cast<int>();
    message.attr("instance").attr("resize")(G->esize(message_width, h + offset));
    py::object win = self.attr("instance");
    int form_width = win.attr("size")().attr("width")().cast<int>();
    bool yes_no = py::bool_(self.attr("pitanje"));
    int button_height = yes_no ? size_of(W(self, "button0")).attr("height")().cast<int>() : 0;
    int height = h <= 55 ? naslov_height + button_height + 4 * offset
                         : naslov_height + h + button_height + 3 * offset;
    win.attr("resize")(G->esize(form_width, height));
    int form_height = win.attr("size")().attr("height")().cast<int>();
    for (const char* n : {"red", "grey"})
        W(self, n).attr("instance").attr("resize")(G->esize(form_width, form_height));
    if (yes_no) {
        int y = naslov_height + h + 2 * offset;
        W(self, "button0").attr("instance").attr("move")(G->epoint(160, y));
        W(self, "button1").attr("instance").attr("move")(G->epoint(450, y));
        W(self, "marker").attr("instance").attr("move")(G->epoint(160, y));
    } else {
        for (const char* n : {"button0", "button1", "marker"})
            W(self, n).attr("instance").attr("move")(G->epoint(-500, -500));
    }
    win.attr("move")(G->epoint((G->screen_width - form_width) / 2,
                               (G->screen_height - form_height) / 2));
}

void start(py::object self, py::object trajanje, py::object naslov, py::object tekst,
           py::object ikona, py::object red, py::object yes_no) {
    self.attr("pitanje") = yes_no;
    if (py::bool_(yes_no)) {
        W(self, "button0").attr("setText")(kiv::host::tr(G->tr, "Yes"));
        W(self, "button1").attr("setText")(kiv::host::tr(G->tr, "No"));
        py::object answer = W(self, "button0").attr("getText")();
        self.attr("odgovor") = answer;
        W(self, "marker").attr("setText")(answer);
        self.attr("button_index") = 0;
    }
    W(self, "timer").attr("hide")();
    self.attr("show")();
    self.attr("Shown") = true;
    long duration = py::int_(trajanje).cast<long>();
    if (duration >= 0) {
        self.attr("timer").attr("start")(duration, true);
        if (duration >= 5000) {
            W(self, "timer").attr("show")();
            self.attr("initTimeout")(duration / 1000);
        } else {
            W(self, "timer").attr("hide")();
        }
    }
    W(self, "imgname").attr("setText")(naslov);
    W(self, "message").attr("setText")(tekst);
    W(self, "red").attr("hide")();
    py::object pic = W(self, "pic");
    if (!ikona.is_none() && py::str(ikona).cast<std::string>() == "animation") {
        pic.attr("show")();
        self.attr("spinerTimer").attr("start")(50, false);
    } else {
        // A spinner left running by an earlier message would paint over this icon.
        self.attr("spinerTimer").attr("stop")();
        if (ikona.is_none()) {
            pic.attr("hide")();
        } else {
            std::string name = py::str(ikona);
            if (G->screen_width < 1920) name += "2";
            pic.attr("show")();
            pic.attr("instance").attr("setPixmap")(
                load_picture(G->skin_path + "/images/message/" + name + ".png"));
        }
    }
    if (py::bool_(red))
        W(self, "red").attr("show")();
    else
        W(self, "red").attr("hide")();
    layout(self);
}

void stop(py::object self) {
    self.attr("hide")();
    self.attr("Shown") = false;
    self.attr("timer").attr("stop")();
    self.attr("spinerTimer").attr("stop")();
}

py::object response(py::object self) {
    try {
        if (!py::bool_(self.attr("pitanje"))) return py::str("");
        int idx = self.attr("button_index").cast<int>();
        self.attr("odgovor") = idx == 0 ? "Yes" : "No";
        return self.attr("odgovor");
    } catch (py::error_already_set&) {
        return py::str("");
    } catch (std::exception&) {
        return py::str("");
    }
}

// Moves the selection one button to the left (step -1) or right (+1).
void select(py::object self, int step) {
    int bound = step < 0 ? 0 : 1;
    int idx = self.attr("button_index").cast<int>();
    if ((step < 0 && idx < 0) || (step > 0 && idx > 1)) {
        self.attr("button_index") = bound;
        return;
    }
    idx += step;
    self.attr("button_index") = idx;
    std::string name = "button" + std::to_string(idx);
    if (!py::bool_(self.attr("__contains__")(name))) {
        self.attr("button_index") = bound;
        return;
    }
    py::object button = W(self, name.c_str());
    py::object marker = W(self, "marker");
    marker.attr("setText")(button.attr("getText")());
    py::object pos = button.attr("instance").attr("position")();
    marker.attr("instance").attr("move")(G->epoint(pos.attr("x")(), pos.attr("y")()));
}

void init_timeout(py::object self, py::object timeout) {
    self.attr("timeout") = timeout;
    if (py::int_(timeout).cast<long>() > 0) {
        self.attr("startTimer")();
        self.attr("timerTick")();
    }
}

void timer_tick(py::object self) {
    long left = py::int_(self.attr("timeout")).cast<long>() - 1;
    self.attr("timeout") = left;
    W(self, "timer").attr("setText")("(" + std::to_string(left) + ")");
    if (left == 0) self.attr("timer1").attr("stop")();
}

void next_spinner(py::object self) {
    int curr = self.attr("curr").cast<int>() + 1;
    if (curr >= 15) curr = 1;
    self.attr("curr") = curr;
    W(self, "pic").attr("instance").attr("setPixmap")(
        load_picture(G->plugin_path + "/skin/images/message/wait" + std::to_string(curr) + ".png"));
}

void body(py::module_& m) {
    auto* g = new Globals;
    py::module_ package = py::module_::import(kiv::host::package_of(m).c_str());
    g->tr = package.attr("_");
    g->plugin_path = py::str(kiv::host::import_relative(m, ".settings").attr("_PLUGIN_PATH"));
    g->screen = kiv::host::from("Screens.Screen", "Screen");
    g->label = kiv::host::from("Components.Label", "Label");
    g->pixmap = kiv::host::from("Components.Pixmap", "Pixmap");
    g->action_map = kiv::host::from("Components.ActionMap", "ActionMap");
    g->load_pixmap = kiv::host::from("Tools.LoadPixmap", "LoadPixmap");
    py::module_ enigma = py::module_::import("enigma");
    g->etimer = enigma.attr("eTimer");
    g->epoint = enigma.attr("ePoint");
    g->esize = enigma.attr("eSize");
    g->skin_path = g->plugin_path + "/skin";
    py::object size = enigma.attr("getDesktop")(0).attr("size")();
    g->screen_width = size.attr("width")().cast<int>();
    g->screen_height = size.attr("height")().cast<int>();
    m.attr("_") = g->tr;
    m.attr("_PLUGIN_PATH") = g->plugin_path;
    m.attr("skin_path") = g->skin_path;
    m.attr("screen_width") = g->screen_width;
    m.attr("screen_height") = g->screen_height;

    std::string skinfile = g->skin_path + "/kivmessage2_1080.xml";
    std::string skin = read_skin(skinfile);
    G = g;

    ClassBuilder c(m, "KIVMessage", {g->screen});
    c.attr("skinfile", py::str(skinfile));
    c.attr("skin", kiv::host::decode_utf8(skin));
    c.def("__init__", &init, py::arg("session"));
    c.def("start", &start, py::arg("trajanje"), py::arg("naslov"), py::arg("tekst"),
          py::arg("ikona") = py::none(), py::arg("red") = false, py::arg("YesNo") = false);
    c.def("stop", &stop);
    c.def("response", &response);
    c.def("KeyLeft", [](py::object self) { select(self, -1); });
    c.def("KeyRight", [](py::object self) { select(self, +1); });
    c.def("KeyUp", [](py::object) {});
    c.def("KeyDown", [](py::object) {});
    c.def("initTimeout", &init_timeout, py::arg("timeout"));
    c.def("startTimer", [](py::object self) { self.attr("timer1").attr("start")(1000, false); });
    c.def("timerTick", &timer_tick);
    c.def("showNextSpinner", &next_spinner);
}

}  // namespace

KIV_MODULE(body)
