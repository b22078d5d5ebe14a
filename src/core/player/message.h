// The player's message dialog without its widgets: how it sizes and places itself around the
// measured text, where the marker goes on left and right, and the countdown.
#pragma once

#include <string>

namespace kiv::player {

struct MessageMeasures {
    int title_height = 0;     // "imgname" as it stands
    int text_height = 0;      // the message text as the label measures it
    int message_width = 0;    // "message" as it stands
    int dialog_width = 0;     // the dialog as it stands
    int button_height = 0;    // "button0" as it stands
    int ok_button_width = 0;  // "buttonok" as it stands
    int width_offset = 0;
    bool yes_no = false;
    bool ok = false;
};

struct MessageSizes {
    int offset;          // the spacing: 32, or 10 with a positive width offset
    int message_width;   // "message" is resized to these two
    int message_height;
    int form_width;      // the dialog is resized to these two
    int form_height;
};

// Sizes of the message label and of the dialog.
MessageSizes message_sizes(const MessageMeasures& m);

struct Place {
    int x, y;
};
struct ButtonPlaces {
    bool yes_no;   // button0 at yes, button1 at no, the marker at yes
    bool ok;       // buttonok and the marker at ok
    Place yes, no, ok_button, marker;
};

// Where the buttons go once the dialog has `form_width` (what the resize gave). Half pixels of the
// centred OK button are dropped: the host's points take whole pixels.
ButtonPlaces button_places(const MessageMeasures& m, int offset, int form_width);

// How a half pixel of centring is dropped: the player's dialog rounds down (a dialog wider than
// the screen starts one pixel further left), the file manager's rounds toward zero.
enum class Rounding { down, toward_zero };

// Top left corner that centres a dialog of that size on the screen.
Place centre(int screen_width, int screen_height, int form_width, int form_height,
             Rounding rounding = Rounding::down);

// The marker over the yes/no buttons: the index after left (-1) or right (+1), and whether the
// marker moves to button<index>. OK mode moves nothing.
struct MarkerStep {
    int index;
    bool moves;
};
MarkerStep marker_step(int index, int direction, bool ok_mode);

// One second of the countdown: the count after the tick, the label text and whether the
// countdown timer stops. It stops at 0 or below, so a duration that is not a whole number of
// seconds still ends.
struct CountdownTick {
    double count;
    std::string text;
    bool stop;
};
CountdownTick countdown_tick(double count);

// The spinner frame after `frame` (1 to 23, round and round).
int next_spinner_frame(int frame);

}  // namespace kiv::player
