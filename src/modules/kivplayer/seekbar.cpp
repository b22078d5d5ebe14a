// KIVVODPlayerSeekbar: the seek bar the player opens over the film. Left and right move the
// target by a small step, down and up by a big one; OK seeks there and tells the player through
// the module flags that the position moved.
#include "core/player/seekbar.h"
#include "player.h"

namespace kiv::player {
namespace {
// Keeps one number, the target as a percentage of the film, and turns it into a cursor position
// and a time on each timer tick. The constructor reads length and position once from the running
// service and sets the starting percentage from them. The arrow keys change only the percentage,
// and the repeating timer draws the result. OK converts the percentage back into ticks, seeks, and
// sets two module flags if the position differs from the one read at opening. Settings must be
// loaded before the timer starts, because each tick reads them from the object.
constexpr host::Private own{"KIVVODPlayerSeekbar"};

// The pair is what the seek interface returns for a length or a position; the ticks are its second
// element, and the first is not looked at here.
long long ticks_of(const py::object& pair) { return to_int(py::tuple(pair)[1]).cast<long long>(); }

// The attribute is missing when the service was absent or gave no seek interface, so both cases
// are tested before drawing or seeking.
bool has_length(const py::object& self) {
    return py::hasattr(self, "length") && truthy(self.attr("length"));
}

// Built anew on each tick from the Python attributes; the integer casts rely on the range check
// made when the settings were read.
SeekbarSettings settings_of(const py::object& self) {
    SeekbarSettings s;
    s.left_pos = self.attr("internalSkin_seekbar_left_pos").cast<int>();
    s.top_pos = self.attr("internalSkin_seekbar_top_pos").cast<int>();
    s.jump = self.attr("internalSkin_seekbar_jump").cast<double>();
    s.small_step = self.attr("smallSeekStep").cast<int>();
    s.big_step = self.attr("bigSeekStep").cast<int>();
    return s;
}

void construct(py::object self, py::object session, py::object title2) {
    global("Screen").attr("__init__")(self, session);
    take_skin_name(self, "KIVplayerSeekbar_");
    // Follows the skin name step because the settings keys begin with the value of internalSkin.
    self.attr("dajConfig")();
    self.attr("title2") = title2;
    self.attr("setTitle")(tr("Seek"));
    host::put(self, {{"msg", host::label(tr("Press Left/Down to step back, or Right/Up to step forward"))}});
    // This default stays in place when the position is zero or nothing can be sought, so the timer
    // and the keys find a number.
    self.attr("percent") = 0.0;
    py::object service = session.attr("nav").attr("getCurrentService")();
    py::object seek = service.is_none() ? py::none() : service.attr("seek")();
    if (!service.is_none() && !seek.is_none()) {
        self.attr("seek") = seek;
        py::object length = seek.attr("getLength")();
        py::object position = seek.attr("getPlayPosition")();
        self.attr("length") = length;
        self.attr("position") = position;
        if (!truthy(length) || !truthy(position) || ticks_of(length) <= 0) {
            // No film to seek in: the bar asks to close as soon as it runs.
            self.attr("close")();
        } else if (ticks_of(position) > 0) {
            // Dividing by the length is possible here because a length of zero or less was turned
            // away in the branch before.
            self.attr("percent") = start_percent(ticks_of(length), ticks_of(position));
        }
    }
    host::put(self, {{"cursor", global("MovingPixmap")()}, {"time", host::label()}, {"title2", host::label()},
                     {"endsat", host::label(tr("Ends at"))}});
    host::set_text(entry(self, "title2"), global("_")(title2));
    host::actions(self, "actions", host::ActionMap, {"WizardActions", "DirectionActions"},
                  {{"back", "exit"}, {"ok", "keyOK"}, {"left", "keyLeft"}, {"right", "keyRight"}, {"down", "keyDown"},
                   {"up", "keyUp"}},
                  -1);
    // Kept on the object so that the exit key and the close handler can both reach the same timer.
    self.attr("cursorTimer") = host::timer(self, "updateCursor");
    // Whichever way the bar closes (also when it closed itself above), the timer stops with it.
    self.attr("onClose").attr("append")(self.attr(own("__stopTimer")));
    // The timer repeats every 170 ms, so a key press shows on the bar at the next tick, not at
    // once.
    self.attr("cursorTimer").attr("start")(170, false);
}

// Checks for the timer first, so it can run on an object that has none; stopping again after the
// exit key has done so changes nothing.
void stop_timer(py::object self) {
    if (py::hasattr(self, "cursorTimer")) self.attr("cursorTimer").attr("stop")();
}

void update_cursor(py::object self) {
    if (!has_length(self)) return;
    const SeekbarSettings s = settings_of(self);
    const double percent = self.attr("percent").cast<double>();
    py::object cursor = entry(self, "cursor");
    cursor.attr("moveTo")(cursor_x(s, percent), s.top_pos, 1);
    cursor.attr("startMoving")();
    // Uses the same conversion as the OK key, so the time shown is the place a press of OK would
    // seek to.
    host::set_text(entry(self, "time"), py::str(time_text(target_ticks(ticks_of(self.attr("length")), percent))));
}

// Reads the step size by attribute name at each press and leaves the limits of the percentage to
// the two step functions. The film itself does not move until OK.
void step(py::object self, bool forward, const char* setting) {
    const int amount = self.attr(setting).cast<int>();
    const double percent = self.attr("percent").cast<double>();
    self.attr("percent") = forward ? step_forward(percent, amount) : step_back(percent, amount);
}

void key_left(py::object self) { step(self, false, "smallSeekStep"); }
void key_right(py::object self) { step(self, true, "smallSeekStep"); }
void key_down(py::object self) { step(self, false, "bigSeekStep"); }
void key_up(py::object self) { step(self, true, "bigSeekStep"); }

void key_ok(py::object self) {
    if (!has_length(self)) return;
    py::object seek = self.attr("seek");
    seek.attr("seekTo")(target_ticks(ticks_of(self.attr("length")), self.attr("percent").cast<double>()));
    py::object moved = seek.attr("getPlayPosition")();
    // The position is read back after the seek, not assumed to equal the target.
    self.attr("new_position") = moved;
    // Only the ticks are compared, against the position from when the bar opened. If they are
    // equal, neither flag is set and the player is told nothing.
    if (!py::tuple(self.attr("position"))[1].equal(py::tuple(moved)[1])) {
        set_global("SUBTITLES_NEED_REFRESH", py::bool_(true));
        set_global("IS_SEEKED", py::bool_(true));
    }
    self.attr("exit")();
}

void exit_bar(py::object self) {
    self.attr("cursorTimer").attr("stop")();
    self.attr("close")();
}

// The five values together from config.json, or all five defaults.
void read_settings(py::object self) {
    // One default object serves all five values, so the fallback agrees with the model's own
    // defaults.
    const SeekbarSettings defaults;
    if (host::fallback("KIVplayer.seekbar", "settings that cannot be read give way to the defaults", [&] {
        py::object json = json_settings();
        self.attr("_JSON_CONFIG") = json;
        const std::string skin = py::str(self.attr("internalSkin"));
        auto key = [&](const char* suffix) { return py::str(skin + suffix); };
        // All values are read and converted into locals before the first setting is assigned. If
        // the fourth key is missing, say, the three already read are dropped and no mix of file
        // and default values arises.
        py::object left = to_int(json[key("_seekbar_left_pos")]);
        py::object top = to_int(json[key("_seekbar_top_pos")]);
        py::object jump = to_float(json[key("_seekbar_jump")]);
        // The two step sizes are shared by all skins, while the three layout values carry the skin
        // name as a prefix.
        py::object small = to_int(json[py::str("seekbar_small_step")]);
        py::object big = to_int(json[py::str("seekbar_big_step")]);
        // each must also fit the model's integers
        for (const py::object& v : {left, top, small, big}) (void)v.cast<int>();
        self.attr("internalSkin_seekbar_left_pos") = left;
        self.attr("internalSkin_seekbar_top_pos") = top;
        self.attr("internalSkin_seekbar_jump") = jump;
        self.attr("smallSeekStep") = small;
        self.attr("bigSeekStep") = big;
    }))
        return;
    self.attr("internalSkin_seekbar_left_pos") = defaults.left_pos;
    self.attr("internalSkin_seekbar_top_pos") = defaults.top_pos;
    self.attr("internalSkin_seekbar_jump") = defaults.jump;
    self.attr("smallSeekStep") = defaults.small_step;
    self.attr("bigSeekStep") = defaults.big_step;
}

}  // namespace

void add_seekbar(ClassBuilder& c) {
    c.def("__init__", &construct, py::arg("session"), py::arg("title2") = "")
        .handler("__stopTimer", &stop_timer)
        .handler("updateCursor", &update_cursor)
        .def("dajConfig", &read_settings)
        .handler("exit", &exit_bar)
        .handler("keyOK", &key_ok)
        .handler("keyLeft", &key_left)
        .handler("keyRight", &key_right)
        .handler("keyDown", &key_down)
        .handler("keyUp", &key_up);
}

}  // namespace kiv::player
