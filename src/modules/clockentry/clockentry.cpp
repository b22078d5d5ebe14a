// JBClockentry: asks for a time of day and returns (True, timestamp) or (False,).
#include <ctime>

#include "pyhost/pyhost.h"

namespace {
namespace py = pybind11;
using kiv::host::ClassBuilder;

constexpr const char* kSkin =
    "<screen name=\"JBClockentry\" position=\"center,center\" size=\"400,200\" title=\"Time input\">\n"
    "  <widget name=\"cancel\" pixmap=\"skin_default/buttons/red.png\" position=\"10,0\" "
    "size=\"140,40\" alphatest=\"on\" />\n"
    "  <widget name=\"ok\" pixmap=\"skin_default/buttons/green.png\" position=\"250,0\" "
    "size=\"140,40\" alphatest=\"on\" />\n"
    "  <widget name=\"canceltext\" position=\"10,0\" zPosition=\"1\" size=\"140,40\" "
    "font=\"Regular;19\" halign=\"center\" valign=\"center\" transparent=\"1\" />\n"
    "  <widget name=\"oktext\" position=\"250,0\" zPosition=\"1\" size=\"140,40\" "
    "font=\"Regular;19\" halign=\"center\" valign=\"center\" transparent=\"1\" />\n"
    "  <widget name=\"config\" position=\"10,40\" size=\"380,150\" />\n"
    "</screen>";

struct Globals {
    py::object screen, config_list_screen, config_clock, config_date_time, entry, number_action_map,
        label, pixmap;
};
Globals* G = nullptr;

py::str T(const char* text) { return kiv::host::tr(kiv::host::builtin_translator(), text); }

double now() { return py::module_::import("time").attr("time")().cast<double>(); }

void init(py::object self, py::object session, py::object config_time, py::object config_date) {
    G->screen.attr("__init__")(self, session);
    self.attr("__setitem__")("oktext", G->label(T("OK")));
    self.attr("__setitem__")("canceltext", G->label(T("Cancel")));
    self.attr("__setitem__")("ok", G->pixmap());
    self.attr("__setitem__")("cancel", G->pixmap());
    self.attr("createConfig")(config_date, config_time);
    py::list contexts;
    contexts.append("SetupActions");
    py::dict bindings;
    bindings["ok"] = self.attr("keySelect");
    bindings["save"] = self.attr("keyGo");
    bindings["cancel"] = self.attr("keyCancel");
    self.attr("__setitem__")("actions", G->number_action_map(contexts, bindings, -2));
    self.attr("list") = py::list();
    G->config_list_screen.attr("__init__")(self, self.attr("list"));
    self.attr("createSetup")(self.attr("__getitem__")("config"));
}

void create_config(py::object self, py::object conf_date, py::object conf_time) {
    int mask = 0;
    if (py::bool_(conf_time))
        mask |= 1;
    else
        conf_time = G->config_clock(py::arg("default") = now());
    if (py::bool_(conf_date))
        mask |= 2;
    else
        conf_date = G->config_date_time(py::arg("default") = now(),
                                        py::arg("formatstring") = T("%d.%B %Y"),
                                        py::arg("increment") = 86400);
    self.attr("save_mask") = mask;
    self.attr("clockentry_date") = conf_date;
    self.attr("clockentry_time") = conf_time;
}

void create_setup(py::object self, py::object configlist) {
    py::list rows;
    rows.append(G->entry(T("Time"), self.attr("clockentry_time")));
    self.attr("list") = rows;
    configlist.attr("list") = rows;
    configlist.attr("l").attr("setList")(rows);
}

// The local calendar day of `date` at hour:minute:00, in seconds since the epoch.
long long timestamp(py::object date, py::object mytime) {
    double d = py::float_(date).cast<double>();
    std::time_t t = static_cast<std::time_t>(d);
    if (d < 0 && static_cast<double>(t) != d) --t;  // floor, as the calendar does
    tzset();
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_hour = py::int_(mytime.attr("__getitem__")(0)).cast<int>();
    tm.tm_min = py::int_(mytime.attr("__getitem__")(1)).cast<int>();
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

void key_go(py::object self) {
    py::object ts = self.attr("getTimestamp")(self.attr("clockentry_date").attr("value"),
                                             self.attr("clockentry_time").attr("value"));
    int mask = self.attr("save_mask").cast<int>();
    if (mask & 1) self.attr("clockentry_time").attr("save")();
    if (mask & 2) self.attr("clockentry_date").attr("save")();
    self.attr("close")(py::make_tuple(true, ts));
}

void key_cancel(py::object self) {
    int mask = self.attr("save_mask").cast<int>();
    if (mask & 1) self.attr("clockentry_time").attr("cancel")();
    if (mask & 2) self.attr("clockentry_date").attr("cancel")();
    self.attr("close")(py::make_tuple(false));
}

void body(py::module_& m) {
    auto* g = new Globals;
    g->screen = kiv::host::from("Screens.Screen", "Screen");
    py::module_ config = py::module_::import("Components.config");
    g->config_clock = config.attr("ConfigClock");
    g->config_date_time = config.attr("ConfigDateTime");
    g->entry = config.attr("getConfigListEntry");
    g->number_action_map = kiv::host::from("Components.ActionMap", "NumberActionMap");
    g->config_list_screen = kiv::host::from("Components.ConfigList", "ConfigListScreen");
    g->label = kiv::host::from("Components.Label", "Label");
    g->pixmap = kiv::host::from("Components.Pixmap", "Pixmap");
    G = g;

    ClassBuilder c(m, "JBClockentry", {g->screen, g->config_list_screen});
    c.attr("skin", py::str(kSkin));
    c.def("__init__", &init, py::arg("session"), py::arg("config_time") = py::none(),
          py::arg("config_date") = py::none());
    c.def("createConfig", &create_config, py::arg("conf_date"), py::arg("conf_time"));
    c.def("createSetup", &create_setup, py::arg("configlist"));
    c.def("keySelect", [](py::object self) { self.attr("keyGo")(); });
    c.def("getTimestamp", [](py::object, py::object date, py::object mytime) {
        return timestamp(date, mytime);
    }, py::arg("date"), py::arg("mytime"));
    c.def("keyGo", &key_go);
    c.def("keyCancel", &key_cancel);
}

}  // namespace

KIV_MODULE(body)
