// JBClockentry: asks for a time of day and returns (True, timestamp) or (False,).
#include <ctime>

#include "pyhost/pyhost.h"

namespace kiv::clockentry {
namespace {
namespace py = pybind11;
namespace host = kiv::host;
using host::ClassBuilder;
using host::entry;

// The key pictures are the panel's own: an image may ship no emergency skin that has them.
constexpr const char* kSkin =
    "<screen name=\"JBClockentry\" position=\"center,center\" size=\"400,200\" title=\"Time input\">\n"
    "  <widget name=\"cancel\" pixmap=\"/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/key_red.png\" position=\"10,0\" "
    "size=\"140,40\" alphatest=\"on\" />\n"
    "  <widget name=\"ok\" pixmap=\"/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/key_green.png\" position=\"250,0\" "
    "size=\"140,40\" alphatest=\"on\" />\n"
    "  <widget name=\"canceltext\" position=\"10,0\" zPosition=\"1\" size=\"140,40\" "
    "font=\"Regular;19\" halign=\"center\" valign=\"center\" transparent=\"1\" />\n"
    "  <widget name=\"oktext\" position=\"250,0\" zPosition=\"1\" size=\"140,40\" "
    "font=\"Regular;19\" halign=\"center\" valign=\"center\" transparent=\"1\" />\n"
    "  <widget name=\"config\" position=\"10,40\" size=\"380,150\" />\n"
    "</screen>";

// The translator comes from the host's builtins, since body binds no "_" in this module.
py::str tr(const char* text) { return host::tr(host::builtin_translator(), text); }

double now() { return py::module_::import("time").attr("time")().cast<double>(); }

void construct(py::object self, py::object session, py::object config_time, py::object config_date) {
    host::global("Screen").attr("__init__")(self, session);
    host::put(self, {{"oktext", host::label(tr("OK"))},
                     {"canceltext", host::label(tr("Cancel"))},
                     {"ok", host::pixmap()},
                     {"cancel", host::pixmap()}});
    // The order is date, then time, the reverse of the constructor's own parameters. This must run
    // before createSetup, which reads clockentry_time.
    self.attr("createConfig")(config_date, config_time);
    host::actions(self, "actions", host::NumberActionMap, {"SetupActions"},
                  {{"ok", "keySelect"}, {"save", "keyGo"}, {"cancel", "keyCancel"}}, -2);
    // The list starts empty because ConfigListScreen's constructor needs one and creates the
    // "config" entry from it. createSetup can fill that entry only afterwards.
    self.attr("list") = py::list();
    host::global("ConfigListScreen").attr("__init__")(self, self.attr("list"));
    self.attr("createSetup")(entry(self, "config"));
}

// The mask records which elements belong to the caller: 1 for the time, 2 for the date. JBCamcycle
// passes just a time, giving mask 1; both give 3. Elements made here as substitutes stay out of
// the mask, so keyGo and keyCancel neither save nor reset them.
void create_config(py::object self, py::object conf_date, py::object conf_time) {
    int mask = 0;
    if (host::truthy(conf_time))
        mask |= 1;
    else
        conf_time = host::global("ConfigClock")(py::arg("default") = now());
    // The substitute date starts at today and moves by 86400 seconds, one day, at a step.
    if (host::truthy(conf_date))
        mask |= 2;
    else
        conf_date = host::global("ConfigDateTime")(py::arg("default") = now(), py::arg("formatstring") = tr("%d.%B %Y"),
                                                  py::arg("increment") = 86400);
    self.attr("save_mask") = mask;
    self.attr("clockentry_date") = conf_date;
    self.attr("clockentry_time") = conf_time;
}

void create_setup(py::object self, py::object configlist) {
    py::list rows;
    // Just the time gets a row. The date is not shown but still counts in getTimestamp, so without
    // a date from the caller the result falls on the day the dialog was opened.
    rows.append(host::global("getConfigListEntry")(tr("Time"), self.attr("clockentry_time")));
    self.attr("list") = rows;
    configlist.attr("list") = rows;
    configlist.attr("l").attr("setList")(rows);
}

// The local calendar day of `date` at hour:minute:00, in seconds since the epoch.
long long timestamp(py::object date, py::object mytime) {
    double d = py::float_(date).cast<double>();
    std::time_t t = static_cast<std::time_t>(d);
    // The cast cuts towards zero: -0.5 becomes 0, and the decrement makes it -1, still on the day
    // before the epoch in UTC.
    if (d < 0 && static_cast<double>(t) != d) --t;  // floor, as the calendar does
    // localtime_r is not required to read the time zone setting itself, so a zone changed while
    // the process runs is picked up here.
    tzset();
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_hour = py::int_(mytime.attr("__getitem__")(0)).cast<int>();
    tm.tm_min = py::int_(mytime.attr("__getitem__")(1)).cast<int>();
    tm.tm_sec = 0;
    // The flag from localtime_r belongs to the old time of day. On the day summer time begins, a
    // date at 00:30 has flag 0, and keeping it would turn a chosen 15:00 into 16:00. With -1,
    // mktime decides from the new time.
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

void key_select(py::object self) { self.attr("keyGo")(); }

void key_go(py::object self) {
    // The timestamp is taken from the values as edited, before saving and closing. The tuple's
    // leading True is what confirmed in the scheduler tests.
    py::object ts = self.attr("getTimestamp")(self.attr("clockentry_date").attr("value"),
                                             self.attr("clockentry_time").attr("value"));
    const int mask = self.attr("save_mask").cast<int>();
    if (mask & 1) self.attr("clockentry_time").attr("save")();
    if (mask & 2) self.attr("clockentry_date").attr("save")();
    self.attr("close")(py::make_tuple(true, ts));
}

// The caller's elements go back to their saved values, so a cancelled edit leaves no trace in
// them. The result has one element, without a timestamp.
void key_cancel(py::object self) {
    const int mask = self.attr("save_mask").cast<int>();
    if (mask & 1) self.attr("clockentry_time").attr("cancel")();
    if (mask & 2) self.attr("clockentry_date").attr("cancel")();
    self.attr("close")(py::make_tuple(false));
}

long long get_timestamp(py::object, py::object date, py::object mytime) { return timestamp(date, mytime); }

// Screen and ConfigListScreen must be bound before the class is built, because its bases are
// looked up among the module's names.
void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.config", {"ConfigClock", "ConfigDateTime", "getConfigListEntry"});
    host::bind_from(m, "Components.ActionMap", {"NumberActionMap"});
    host::bind_from(m, "Components.ConfigList", {"ConfigListScreen"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.Pixmap", {"Pixmap"});

    ClassBuilder c(m, "JBClockentry", {host::global("Screen"), host::global("ConfigListScreen")});
    c.skin(kSkin);
    // config_time comes first because JBCamcycle passes its clock element by position; swapping
    // the two would make it the date.
    c.def("__init__", &construct, py::arg("session"), py::arg("config_time") = py::none(),
          py::arg("config_date") = py::none())
        .def("createConfig", &create_config, py::arg("conf_date"), py::arg("conf_time"))
        .def("createSetup", &create_setup, py::arg("configlist"))
        .handler("keySelect", &key_select)
        .def("getTimestamp", &get_timestamp, py::arg("date"), py::arg("mytime"))
        .handler("keyGo", &key_go)
        .handler("keyCancel", &key_cancel);
}

}  // namespace
}  // namespace kiv::clockentry

KIV_MODULE(kiv::clockentry::body)
