/*
 * Supplies the subtitle quick menu with its setting keys for each kind of subtitle, the arithmetic
 * of the digit keys on the delay, and the text of frame rates. The functions keep no state apart
 * from the constant key lists. The delay and frame-rate keys are named constants that the text
 * list reuses, so both places stay the same.
 */
#include "core/tracks/quickmenu.h"

#include "core/text.h"

namespace kiv::tracks {

const char* const kDelayKey = "config.subtitles.pango_subtitles_delay";
const char* const kFpsKey = "config.subtitles.pango_subtitles_fps";

const std::vector<const char*>& quick_menu_keys(SubtitleKind kind) {
    static const std::vector<const char*> dvb = {
        "config.subtitles.dvb_subtitles_yellow",        "config.subtitles.dvb_subtitles_backtrans",
        "config.subtitles.dvb_subtitles_original_position", "config.subtitles.subtitle_position",
        "config.subtitles.subtitle_bad_timing_delay",   "config.subtitles.subtitle_noPTSrecordingdelay",
    };
    static const std::vector<const char*> teletext = {
        "config.subtitles.ttx_subtitle_colors",       "config.subtitles.subtitle_borderwidth",
        "config.subtitles.subtitles_backtrans",       "config.subtitles.ttx_subtitle_original_position",
        "config.subtitles.subtitle_fontsize",         "config.subtitles.subtitle_position",
        "config.subtitles.subtitle_alignment",        "config.subtitles.subtitle_rewrap",
        "config.subtitles.subtitle_bad_timing_delay", "config.subtitles.subtitle_noPTSrecordingdelay",
    };
    static const std::vector<const char*> text = {
        kDelayKey,
        "config.subtitles.pango_subtitle_colors",
        "config.subtitles.subtitle_borderwidth",
        "config.subtitles.subtitles_backtrans",
        "config.subtitles.pango_subtitle_fontswitch",
        "config.subtitles.colourise_dialogs",
        "config.subtitles.subtitle_fontsize",
        "config.subtitles.subtitle_position",
        "config.subtitles.subtitle_alignment",
        "config.subtitles.subtitle_rewrap",
        "config.subtitles.pango_subtitle_removehi",
        kFpsKey,
    };
    // Text leaves the switch by break and shares the final return, so a value outside the enum
    // gets the text list too.
    switch (kind) {
        case SubtitleKind::Dvb:
            return dvb;
        case SubtitleKind::Teletext:
            return teletext;
        case SubtitleKind::Text:
            break;
    }
    return text;
}

long long delay_after_digit(int digit, long long delay, long long smallest, long long largest) {
    // The steps count 90000 to the second, so half a second is 45000.
    constexpr long long half_second = 45000, five_seconds = 450000, thirty_seconds = 2700000;
    switch (digit) {
        case 1: delay -= half_second; break;
        case 3: delay += half_second; break;
        case 4: delay -= five_seconds; break;
        case 6: delay += five_seconds; break;
        case 7: delay -= thirty_seconds; break;
        case 9: delay += thirty_seconds; break;
        case 0: delay = 0; break;
        // The digits 2, 5 and 8 change nothing, but the delay still passes through the limits
        // below.
        default: break;
    }
    // Applied after every digit: 9 at a delay of 0 with a largest value of 1000000 gives 1000000,
    // not 2700000. A reset to 0 is limited as well.
    if (delay < smallest) delay = smallest;
    if (delay > largest) delay = largest;
    return delay;
}

std::string fps_text(double rate) {
    // Written as a negated test so that a NaN gives an empty text too, along with zero and
    // negative rates.
    if (!(rate > 0)) return "";
    // The rate comes in thousandths: 23976 gives "23.976", and 9000 gives "9.000", padded to "
    // 9.000". The locale-independent fixed keeps the point that fps_label_text looks for.
    std::string text = kiv::text::fixed(rate / 1000.0, 3);
    if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');  // "%6.3f"
    return text;
}

std::string fps_label_text(const std::string& fps) {
    const std::string tail = ".000";
    // The size test comes first because the subtraction would wrap around on a shorter text.
    // "25.000" becomes "25", "23.976" stays whole, and leading blanks are kept.
    if (fps.size() >= tail.size() && fps.compare(fps.size() - tail.size(), tail.size(), tail) == 0)
        return fps.substr(0, fps.size() - tail.size());
    return fps;
}

}  // namespace kiv::tracks
