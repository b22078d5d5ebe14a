// KIVMessage: the file manager's message and yes/no dialog, hosted by its screens.
#include "core/player/message.h"
#include "pyhost/pyhost.h"

namespace kiv::kivmessage {
namespace {
namespace py = pybind11;
namespace host = kiv::host;
namespace player = kiv::player;
using host::ClassBuilder;
using host::entry;
constexpr host::Private own{"KIVMessage"};

// Read once at load; lives as long as the interpreter.
struct Settings {
    py::object translate;  // the package's `_`
    std::string plugin_path, skin_path;
    int screen_width = 0, screen_height = 0;
};
// Null until body has filled a Settings and stored it here. The functions below read it without a
// check, so they can run only after that.
Settings* settings = nullptr;

py::str tr(const char* text) { return host::tr(settings->translate, text); }

py::object picture(const std::string& path) {
    return host::global("LoadPixmap")(py::arg("path") = path, py::arg("cached") = true);
}

void construct(py::object self, py::object session) {
    host::global("Screen").attr("__init__")(self, session);
    self.attr("skinName") = "KIVMessage2";
    self.attr("session") = session;
    host::put(self, {{"imgname", host::label()},
                     {"message", host::label()},
                     {"timer", host::label()},
                     {"button0", host::label()},
                     {"button1", host::label()},
                     {"marker", host::label()},
                     {"red", host::pixmap()},
                     {"grey", host::pixmap()},
                     {"pic", host::pixmap()}});
    self.attr("Shown") = false;
    self.attr("pitanje") = false;
    self.attr("button_index") = 0;
    self.attr("odgovor") = "";
    self.attr("curr") = 1;
    // The attribute self.timer and the widget self["timer"] are different things: this timer ends
    // the message by calling stop, while the widget shows the countdown that timer1 drives through
    // timerTick.
    self.attr("timer") = host::timer(self, "stop");
    self.attr("timer1") = host::timer(self, "timerTick");
    self.attr("spinerTimer") = host::timer(self, "showNextSpinner");
    // Priority -1 puts this map ahead of maps at the default 0, so the dialog gets its keys before
    // them.
    host::actions(self, "actions", host::ActionMap,
                  {"OkCancelActions", "EPGSelectActions", "WizardActions", "ColorActions", "NumberActions",
                   "MenuActions", "MoviePlayerActions", "SetupActions"},
                  {{"ok", "response"}, {"left", "KeyLeft"}, {"right", "KeyRight"}, {"up", "KeyUp"}, {"down", "KeyDown"}},
                  -1);
    self.attr("onClose").attr("append")(self.attr(own("__stopTimers")));
}

// A countdown still running when the host deletes the dialog must not tick into it.
void stop_timers(py::object self) {
    // The hasattr check skips a timer that is not there, so the others are still stopped.
    for (const char* t : {"timer", "timer1", "spinerTimer"})
        if (py::hasattr(self, t)) self.attr(t).attr("stop")();
}

// Size from the measured text height, buttons below it, centred on the desktop.
// The arithmetic is the player's dialog's (no width offset, no OK button) but for the centring.
void lay_out(const py::object& self) {
    py::object message = entry(self, "message");
    player::MessageMeasures m;
    m.title_height = host::size_of(entry(self, "imgname")).height;
    // This is the height of the text, not of the widget, so the new text must be in the label
    // before lay_out runs.
    m.text_height = py::tuple(message.attr("getSize")())[1].cast<int>();
    m.message_width = host::size_of(message).width;
    m.dialog_width = host::size_of(self).width;
    m.yes_no = host::truthy(self.attr("pitanje"));
    m.button_height = m.yes_no ? host::size_of(entry(self, "button0")).height : 0;
    const player::MessageSizes s = player::message_sizes(m);
    host::resize(message, s.message_width, s.message_height);
    host::resize(self, s.form_width, s.form_height);
    // The height is read back after the resize, so the backgrounds and the centring use what the
    // dialog really has rather than what was asked for.
    const int form_height = host::size_of(self).height;
    for (const char* n : {"red", "grey"}) host::resize(entry(self, n), s.form_width, form_height);
    const player::ButtonPlaces p = player::button_places(m, s.offset, s.form_width);
    host::move(entry(self, "button0"), p.yes.x, p.yes.y);
    host::move(entry(self, "button1"), p.no.x, p.no.y);
    host::move(entry(self, "marker"), p.marker.x, p.marker.y);
    const player::Place at = player::centre(settings->screen_width, settings->screen_height, s.form_width,
                                            form_height, player::Rounding::toward_zero);
    host::move(self, at.x, at.y);
}

void show_icon(const py::object& self, const py::object& icon) {
    py::object pic = entry(self, "pic");
    // The timer repeats every 50 ms and sets the frames itself, so until it first fires pic keeps
    // its earlier picture.
    if (!icon.is_none() && py::str(icon).cast<std::string>() == "animation") {
        host::show(pic);
        self.attr("spinerTimer").attr("start")(50, false);
        return;
    }
    // A spinner left running by an earlier message would paint over this icon.
    self.attr("spinerTimer").attr("stop")();
    if (icon.is_none()) {
        host::hide(pic);
        return;
    }
    std::string name = py::str(icon);
    // Desktops narrower than 1920 use a second set of pictures: at 1280 an icon named "info" loads
    // info2.png.
    if (settings->screen_width < 1920) name += "2";
    host::show(pic);
    host::set_pixmap(pic, picture(settings->skin_path + "/images/message/" + name + ".png"));
}

void start(py::object self, py::object duration, py::object title, py::object text, py::object icon, py::object red,
           py::object yes_no) {
    self.attr("pitanje") = yes_no;
    // A question starts on Yes. The index, the stored answer and the marker's text must all refer
    // to button0 together, since select steps on from button_index.
    if (host::truthy(yes_no)) {
        host::set_text(entry(self, "button0"), tr("Yes"));
        host::set_text(entry(self, "button1"), tr("No"));
        py::object answer = host::text_of(entry(self, "button0"));
        self.attr("odgovor") = answer;
        host::set_text(entry(self, "marker"), answer);
        self.attr("button_index") = 0;
    }
    host::hide(entry(self, "timer"));
    self.attr("show")();
    self.attr("Shown") = true;
    // The duration is in milliseconds. A negative one starts no timer here, 3000 hides the message
    // after three seconds without a countdown, and 7500 also starts a countdown from 7500 / 1000 =
    // 7.
    const long ms = py::int_(duration).cast<long>();
    if (ms >= 0) {
        self.attr("timer").attr("start")(ms, true);
        if (ms >= 5000) {
            host::show(entry(self, "timer"));
            self.attr("initTimeout")(ms / 1000);
        } else {
            host::hide(entry(self, "timer"));
        }
    }
    host::set_text(entry(self, "imgname"), title);
    host::set_text(entry(self, "message"), text);
    host::hide(entry(self, "red"));
    show_icon(self, icon);
    if (host::truthy(red))
        host::show(entry(self, "red"));
    else
        host::hide(entry(self, "red"));
    lay_out(self);
}

// Runs both for a caller and when the one-shot timer fires. odgovor keeps its value, so the answer
// can still be read once the dialog is hidden.
void stop(py::object self) {
    self.attr("hide")();
    self.attr("Shown") = false;
    self.attr("timer").attr("stop")();
    self.attr("spinerTimer").attr("stop")();
}

// The answer as a text; a text lets OK go on to the host screen's dialog map.
py::object response(py::object self) {
    try {
        if (!host::truthy(self.attr("pitanje"))) return py::str("");
        // The answer is stored as the untranslated "Yes" or "No", so a caller can compare it
        // whatever the language. A plain message or a failed lookup returns an empty text instead.
        self.attr("odgovor") = self.attr("button_index").cast<int>() == 0 ? "Yes" : "No";
        return self.attr("odgovor");
    } catch (py::error_already_set&) {
        return py::str("");
    } catch (std::exception&) {
        return py::str("");
    }
}

// Moves the selection one button to the left (step -1) or right (+1).
void select(const py::object& self, int step) {
    const player::MarkerStep next = player::marker_step(self.attr("button_index").cast<int>(), step, false);
    // The index is stored in either case, but when the step does not move, the marker keeps its
    // text and place.
    self.attr("button_index") = next.index;
    if (!next.moves) return;
    // button_index doubles as the number in the widget's name: 1 leads to "button1", so it must
    // stay 0 or 1.
    py::object button = entry(self, ("button" + std::to_string(next.index)).c_str());
    py::object marker = entry(self, "marker");
    host::set_text(marker, host::text_of(button));
    const host::Point at = host::position_of(button);
    host::move(marker, at.x, at.y);
}

void key_left(py::object self) { select(self, -1); }
void key_right(py::object self) { select(self, +1); }
// Bound to up and down, so that the dialog takes these keys without acting on them.
void key_nothing(py::object) {}

void init_timeout(py::object self, py::object timeout) {
    self.attr("timeout") = timeout;
    // A timeout of 0 or less is stored but starts no countdown. Otherwise the immediate tick shows
    // a number without waiting a second, so 7 first appears as "(6)".
    if (py::int_(timeout).cast<long>() > 0) {
        self.attr("startTimer")();
        self.attr("timerTick")();
    }
}

void start_timer(py::object self) { self.attr("timer1").attr("start")(1000, false); }

void timer_tick(py::object self) {
    const long left = py::int_(self.attr("timeout")).cast<long>() - 1;
    self.attr("timeout") = left;
    host::set_text(entry(self, "timer"), py::str("(" + std::to_string(left) + ")"));
    // From a timeout of 7 the ticks show (6) down to (0), and the last one stops the timer before
    // the number can go below 0.
    if (left == 0) self.attr("timer1").attr("stop")();
}

void next_spinner_frame(py::object self) {
    int frame = self.attr("curr").cast<int>() + 1;
    // The frames run from wait1.png to wait14.png: after 14 the count reaches 15 and turns back to
    // 1. At 50 ms a frame, one round takes 0.7 seconds.
    if (frame >= 15) frame = 1;
    self.attr("curr") = frame;
    host::set_pixmap(entry(self, "pic"),
                     picture(settings->plugin_path + "/skin/images/message/wait" + std::to_string(frame) + ".png"));
}

void body(py::module_& m) {
    host::bind_from(m, "Screens.Screen", {"Screen"});
    host::bind_from(m, "Components.Label", {"Label"});
    host::bind_from(m, "Components.Pixmap", {"Pixmap"});
    host::bind_from(m, "Components.ActionMap", {"ActionMap"});
    host::bind_from(m, "Tools.LoadPixmap", {"LoadPixmap"});
    host::bind_from(m, "enigma", {"eTimer", "ePoint", "eSize", "getDesktop"});
    auto* s = new Settings;
    s->translate = py::module_::import(host::package_of(m).c_str()).attr("_");
    s->plugin_path = py::str(host::import_relative(m, ".settings").attr("_PLUGIN_PATH"));
    s->skin_path = s->plugin_path + "/skin";
    // getDesktop is one of the enigma names bound above, so those bindings must come first.
    py::object desktop = host::global("getDesktop")(0).attr("size")();
    s->screen_width = desktop.attr("width")().cast<int>();
    s->screen_height = desktop.attr("height")().cast<int>();
    // The methods read the struct, so changing one of these module attributes later has no effect
    // on the dialog.
    m.attr("_") = s->translate;
    m.attr("_PLUGIN_PATH") = s->plugin_path;
    m.attr("skin_path") = s->skin_path;
    m.attr("screen_width") = s->screen_width;
    m.attr("screen_height") = s->screen_height;
    py::object plugin_settings = host::import_relative(m, ".settings");
    // The lambda holds the settings module and reads _PLUGIN_NAME at each call, so the name is not
    // fixed at load.
    host::set_log_name([plugin_settings] { return std::string(py::str(plugin_settings.attr("_PLUGIN_NAME"))); });

    ClassBuilder c(m, "KIVMessage", {host::global("Screen")});
    c.skin_file(s->skin_path + "/kivmessage2_1080.xml");
    // Set before the methods are registered, so none of them can meet a half-filled Settings. If a
    // lookup above throws, the pointer stays null.
    settings = s;
    // Several of these names are passed as text in construct, to the timers and the action map, so
    // renaming one means changing both places.
    c.def("__init__", &construct, py::arg("session"))
        .handler("__stopTimers", &stop_timers)
        .def("start", &start, py::arg("trajanje"), py::arg("naslov"), py::arg("tekst"), py::arg("ikona") = py::none(),
             py::arg("red") = false, py::arg("YesNo") = false)
        .def("stop", &stop)
        .handler("response", &response)
        .handler("KeyLeft", &key_left)
        .handler("KeyRight", &key_right)
        .handler("KeyUp", &key_nothing)
        .handler("KeyDown", &key_nothing)
        .def("initTimeout", &init_timeout, py::arg("timeout"))
        .def("startTimer", &start_timer)
        .handler("timerTick", &timer_tick)
        .handler("showNextSpinner", &next_spinner_frame);
}

}  // namespace
}  // namespace kiv::kivmessage

KIV_MODULE(kiv::kivmessage::body)
