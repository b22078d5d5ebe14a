// KIVMessage: the player's message and yes/no dialog, hosted by the player in `cacheDialog`.
// It sizes itself from the measured text, places its buttons, centres itself, can hide itself
// after a time with a visible countdown, turns a spinner and shows a background picture.
#include "core/player/message.h"
#include "player.h"

namespace kiv::player {
namespace {
// Builds the name under which a method starting with two underscores is reached from outside the
// class body, where Python doesn't add the class name by itself.
constexpr host::Private own{"KIVMessage"};

// Read from internalSkin at each call, so a changed skin applies to the next picture. The result
// ends in a slash and callers append only the file name.
std::string picture_folder(const py::object& self) {
    return host::fs_bytes(global("_PLUGIN_PATH")) + "/skin/" + host::fs_bytes(self.attr("internalSkin")) +
           "/images/message/";
}

// Caching matters for the spinner, which asks for its frames again every 50 ms.
py::object cached_picture(const std::string& path) {
    return global("LoadPixmap")(py::arg("path") = host::fs_str(path), py::arg("cached") = true);
}

int screen_width() { return global("screen_width").cast<int>(); }
int screen_height() { return global("screen_height").cast<int>(); }

void construct(py::object self, py::object session) {
    self.attr("session") = session;
    // Must run before the widgets and the onClose hook below, because Screen sets up what both of
    // them use.
    global("Screen").attr("__init__")(self, session);
    take_skin_name(self, "KIVplayerMessage4_");
    host::actions(self, "actions", host::ActionMap, {"OkCancelActions", "DirectionActions"},
                  {{"ok", "response"}, {"left", "KeyLeft"}, {"right", "KeyRight"}, {"up", "KeyUp"}, {"down", "KeyDown"}},
                  -1);
    host::put(self, {{"screen_background", host::pixmap()},
                     {"imgname", host::label()},
                     {"message", host::label()},
                     {"timer", host::label()},
                     {"button0", host::label()},
                     {"button1", host::label()},
                     {"buttonok", host::label()},
                     {"marker", host::label()},
                     {"red", host::pixmap()},
                     {"grey", host::pixmap()},
                     {"pic", host::pixmap()}});
    self.attr("Shown") = false;
    // The yes/no flag and, below it, the OK flag. With both false the dialog is a plain message,
    // its buttons stay off the screen and response gives an empty text.
    self.attr("pitanje") = false;
    self.attr("pitanjeOK") = false;
    self.attr("button_index") = 0;
    self.attr("odgovor") = "";
    self.attr("curr") = 1;
    // Each timer calls a method by name: this one closes the dialog, timer1 counts down once a
    // second and spinerTimer turns the picture. start and init_timeout set them going.
    self.attr("timer") = host::timer(self, "stop");
    self.attr("timer1") = host::timer(self, "timerTick");
    self.attr("spinerTimer") = host::timer(self, "showNextSpinner");
    self.attr("picload") = global("ePicLoad")();
    // Decoding finishes later, outside the call that began it, so the result is collected in
    // showPic. Hooked up once here, it serves every later decode.
    self.attr("picload").attr("PictureData").attr("get")().attr("append")(self.attr("showPic"));
    self.attr("onClose").attr("append")(self.attr(own("__stopTimers")));
}

// The player deletes the dialog with its screen: no timer may fire into it afterwards.
void stop_timers(py::object self) {
    // The hasattr test lets this run on a dialog whose construction ended before its timers were
    // made.
    for (const char* t : {"timer", "timer1", "spinerTimer"})
        if (py::hasattr(self, t)) self.attr(t).attr("stop")();
}

// Sizes, button places and position from the measured text.
void lay_out(const py::object& self, const py::object& use_back_image, int width_offset) {
    // Needs the final text and both question flags on self, which is why start calls it last. The
    // height comes from the measured text, the width from the message widget.
    py::object message = entry(self, "message");
    MessageMeasures m;
    m.title_height = host::size_of(entry(self, "imgname")).height;
    m.text_height = py::tuple(message.attr("getSize")())[1].cast<int>();
    m.message_width = host::size_of(message).width;
    m.dialog_width = host::size_of(self).width;
    m.button_height = host::size_of(entry(self, "button0")).height;
    m.ok_button_width = host::size_of(entry(self, "buttonok")).width;
    m.width_offset = width_offset;
    m.yes_no = truthy(self.attr("pitanje"));
    m.ok = truthy(self.attr("pitanjeOK"));
    const MessageSizes s = message_sizes(m);
    host::resize(message, s.message_width, s.message_height);
    host::resize(self, s.form_width, s.form_height);
    // Read back after the resize, so the backgrounds and the centring use the height the form
    // really has.
    const int form_height = host::size_of(self).height;
    // Has to come before the background picture: process_image takes the size to decode to from
    // the "grey" widget.
    for (const char* n : {"red", "grey"}) host::resize(entry(self, n), s.form_width, form_height);
    if (truthy(use_back_image)) {
        self.attr("doProcessImage")(host::fs_str(picture_folder(self) + "background.png"), true);
        host::resize(entry(self, "screen_background"), s.form_width, form_height);
    }
    const ButtonPlaces p = button_places(m, s.offset, s.form_width);
    // If both flags are set, the yes/no pair wins and the OK button stays off the screen.
    if (p.yes_no) {
        host::move(entry(self, "button0"), p.yes.x, p.yes.y);
        host::move(entry(self, "button1"), p.no.x, p.no.y);
        host::move(entry(self, "marker"), p.marker.x, p.marker.y);
    } else if (p.ok) {
        host::move(entry(self, "buttonok"), p.ok_button.x, p.ok_button.y);
        host::move(entry(self, "marker"), p.marker.x, p.marker.y);
    } else {
        // The position lies outside the visible area, which hides the widgets without touching
        // their show state.
        for (const char* n : {"button0", "button1", "buttonok", "marker"}) host::move(entry(self, n), -500, -500);
    }
    const Place at = centre(screen_width(), screen_height(), s.form_width, form_height);
    host::move(self, at.x, at.y);
}

// Marks `button` and makes its text the answer the marker shows.
void mark(const py::object& self, const char* button, int index) {
    py::object text = host::text_of(entry(self, button));
    self.attr("odgovor") = text;
    host::set_text(entry(self, "marker"), text);
    self.attr("button_index") = index;
}

// Flags and button texts come first, then the timers, then title, text and picture, and the layout
// last because it measures what was set before.
void start(py::object self, py::object duration, py::object title, py::object text, py::object icon, py::object red,
           py::object yes_no, py::object ok, py::object use_back_image, py::object width_offset) {
    // The dialog is reused, so buttons from an earlier message are moved away first; lay_out
    // brings back those this message needs.
    for (const char* n : {"button0", "button1", "buttonok", "marker"}) host::move(entry(self, n), -500, -500);
    self.attr("pitanje") = yes_no;
    if (truthy(yes_no)) {
        host::set_text(entry(self, "button0"), tr("Yes"));
        host::set_text(entry(self, "button1"), tr("No"));
        // Yes is marked at the start, so pressing OK at once answers "Yes".
        mark(self, "button0", 0);
    }
    self.attr("pitanjeOK") = ok;
    if (truthy(ok)) {
        host::set_text(entry(self, "buttonok"), tr("OK"));
        mark(self, "buttonok", -1);
    }
    host::hide(entry(self, "timer"));
    self.attr("show")();
    self.attr("Shown") = true;
    const double ms = to_float(duration).cast<double>();
    // The duration is in milliseconds. -1 starts no timer and the dialog stays until it is closed;
    // 3000 closes it after three seconds without a countdown; 8000 also shows one, starting from
    // 8.0 seconds.
    if (ms >= 0) {
        self.attr("timer").attr("start")(to_int(duration), true);
        if (ms >= 5000) {
            host::show(entry(self, "timer"));
            self.attr("initTimeout")(ms / 1000.0);
        } else {
            host::hide(entry(self, "timer"));
        }
    }
    host::set_text(entry(self, "imgname"), title);
    // Must be set before lay_out, which would otherwise size the dialog for the previous text.
    host::set_text(entry(self, "message"), text);
    host::hide(entry(self, "red"));
    if (!icon.is_none()) {
        const std::string name = py::str(icon);
        // "animation" names no picture file: it starts a repeating timer that loads a new frame
        // every 50 ms. Any other name is a picture, and None leaves the widget as it is.
        if (name == "animation") {
            self.attr("spinerTimer").attr("start")(50, false);
        } else {
            // On a screen 1920 or wider "error" loads error.png, on a 1280 screen error2.png.
            const std::string file = screen_width() >= 1920 ? name : name + "2";
            host::set_pixmap(entry(self, "pic"), cached_picture(picture_folder(self) + file + ".png"));
        }
    }
    // Compares with True instead of testing truth, so 1 counts but a non-empty text doesn't.
    if (red.equal(py::bool_(true)))
        host::show(entry(self, "red"));
    else
        host::hide(entry(self, "red"));
    lay_out(self, use_back_image, to_int(width_offset).cast<int>());
}

// Also the callback of the one-shot timer, so a timeout and an explicit close take the same path.
void stop(py::object self) {
    self.attr("hide")();
    self.attr("Shown") = false;
    self.attr("timer").attr("stop")();
    self.attr("spinerTimer").attr("stop")();
}

// The answer as a text, which lets OK go on to the player's dialog map.
py::object response(py::object self) {
    if (truthy(self.attr("pitanje"))) {
        try {
            // The answer is a fixed English word and not the translated label, so callers can
            // compare it in any language. Index 0 is "Yes", any other index "No".
            self.attr("odgovor") = self.attr("button_index").cast<int>() == 0 ? "Yes" : "No";
            return self.attr("odgovor");
        } catch (const std::exception&) {
            return py::str("");
        }
    }
    if (truthy(self.attr("pitanjeOK"))) {
        self.attr("odgovor") = "OK";
        return self.attr("odgovor");
    }
    return py::str("");
}

void move_marker(const py::object& self, int direction) {
    const MarkerStep step =
        marker_step(self.attr("button_index").cast<int>(), direction, truthy(self.attr("pitanjeOK")));
    // The index is stored even when the marker doesn't move. Only a real move looks up a button,
    // by a name such as "button1", and copies its text and place to the marker.
    self.attr("button_index") = step.index;
    if (!step.moves) return;
    py::object button = entry(self, ("button" + std::to_string(step.index)).c_str());
    py::object marker = entry(self, "marker");
    host::set_text(marker, host::text_of(button));
    const host::Point at = host::position_of(button);
    host::move(marker, at.x, at.y);
}

void key_left(py::object self) { move_marker(self, -1); }
void key_right(py::object self) { move_marker(self, +1); }
// Returning nothing marks the key as handled, so up and down end here and don't reach another key
// map, unlike the text that response returns.
void key_nothing(py::object) {}

void init_timeout(py::object self, py::object timeout) {
    // Stored even when it is zero or less, in which case no countdown starts.
    self.attr("timeout") = timeout;
    if (to_float(timeout).cast<double>() > 0) {
        self.attr("startTimer")();
        // The first tick is made by hand so the label shows a number at once and not after a
        // second. It follows startTimer because a tick may already stop the timer.
        self.attr("timerTick")();
    }
}

void start_timer(py::object self) { self.attr("timer1").attr("start")(1000, false); }

void timer_tick(py::object self) {
    const CountdownTick tick = countdown_tick(to_float(self.attr("timeout")).cast<double>());
    // The count lives on self between ticks. The last tick stops only timer1; closing the dialog
    // is left to the one-shot timer.
    self.attr("timeout") = tick.count;
    host::set_text(entry(self, "timer"), py::str(tick.text));
    if (tick.stop) self.attr("timer1").attr("stop")();
}

void show_next_spinner(py::object self) {
    const int frame = next_spinner_frame(self.attr("curr").cast<int>());
    // curr carries the frame from tick to tick and across messages, so a new spinner goes on where
    // the last one stopped. Frame 3 loads wait3.png.
    self.attr("curr") = frame;
    host::set_pixmap(entry(self, "pic"), cached_picture(picture_folder(self) + "wait" + std::to_string(frame) + ".png"));
}

void show_picture(py::object self, py::object) {
    py::object data = self.attr("picload").attr("getData")();
    // No data means the decode gave no picture; the background then stays as it was.
    if (data.is_none()) return;
    host::set_pixmap(entry(self, "screen_background"), data.attr("__deref__")());
    host::show(entry(self, "screen_background"));
}

void process_image(py::object self, const Path& file, py::object stretch) {
    // Stretching decodes in the background to the size of "grey", and showPic puts the picture up
    // later. Without it the picture is loaded and set before this returns.
    if (truthy(stretch)) {
        global("getScale")();
        const host::Size grey = host::size_of(entry(self, "grey"));
        py::list para;
        // setPara reads these values by position, so their order and number must stay. It has to
        // be called before the decode starts.
        for (py::object v : {py::object(py::int_(grey.width)), py::object(py::int_(grey.height)), py::object(py::int_(0)),
                             py::object(py::int_(0)), py::object(py::bool_(true)), py::object(py::int_(1)),
                             py::object(py::str("#00000000"))})
            para.append(v);
        self.attr("picload").attr("setPara")(para);
        host::start_decode(self.attr("picload"), file.bytes);
        return;
    }
    host::set_pixmap(entry(self, "screen_background"), host::load_picture(file.bytes));
}

}  // namespace

void add_message(ClassBuilder& c) {
    // Python callers may pass these by keyword, so the names are part of the interface: trajanje
    // is the duration in milliseconds, naslov the title, tekst the text and ikona the picture
    // name.
    c.def("__init__", &construct, py::arg("session"))
        .handler("__stopTimers", &stop_timers)
        .def("start", &start, py::arg("trajanje"), py::arg("naslov"), py::arg("tekst"), py::arg("ikona") = py::none(),
             py::arg("red") = false, py::arg("YesNo") = false, py::arg("OK") = false, py::arg("useBackIMG") = false,
             py::arg("width_offset") = 0)
        .def("stop", &stop)
        .handler("response", &response)
        .handler("KeyLeft", &key_left)
        .handler("KeyRight", &key_right)
        .handler("KeyUp", &key_nothing)
        .handler("KeyDown", &key_nothing)
        .def("initTimeout", &init_timeout, py::arg("timeout"))
        .def("startTimer", &start_timer)
        .handler("timerTick", &timer_tick)
        .handler("showNextSpinner", &show_next_spinner)
        .handler("showPic", &show_picture, py::arg("picInfo") = "")
        .def("doProcessImage", &process_image, py::arg("filename"), py::arg("stretch") = false);
}

}  // namespace kiv::player
