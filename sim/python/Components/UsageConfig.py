"""The host's subtitle settings, config.subtitles: the nineteen keys its subtitle menus list. The
delay is a selection of decimal texts in ticks of the 90 kHz clock, smallest first. A reset
declares them again, so a test may replace or remove one."""
from hostsim import core

# Delays from -10 to +10 seconds in half seconds.
DELAYS = [str(t) for t in range(-900000, 900001, 45000)]
FRAME_RATES = [("1", "Original"), ("23976", "23.976"), ("24000", "24"), ("25000", "25"),
               ("29970", "29.97"), ("30000", "30")]


def _delay_label(ticks):
    return "%+.1f s" % (int(ticks) / 90000.0) if int(ticks) else "0 s"


def InitUsageConfig():
    from Components.config import config, ConfigSelection, ConfigSubsection, ConfigYesNo
    s = config.subtitles = ConfigSubsection()
    s.dvb_subtitles_yellow = ConfigYesNo(default=False)
    s.dvb_subtitles_backtrans = ConfigSelection(choices=[("0", "No transparency"), ("25", "10%"),
                                                         ("50", "20%"), ("255", "Full transparency")],
                                                default="0")
    s.dvb_subtitles_original_position = ConfigSelection(choices=[("0", "Original"), ("1", "Fixed"),
                                                                 ("2", "Relative")], default="0")
    s.subtitle_position = ConfigSelection(choices=[str(p) for p in range(0, 401, 10)], default="50")
    s.subtitle_bad_timing_delay = ConfigSelection(choices=["0"] + DELAYS[20:], default="0")
    s.subtitle_noPTSrecordingdelay = ConfigSelection(choices=["0"] + DELAYS[20:], default="315000")
    s.ttx_subtitle_colors = ConfigSelection(choices=[("0", "Original"), ("1", "White"), ("2", "Yellow")],
                                            default="0")
    s.subtitle_borderwidth = ConfigSelection(choices=["1", "2", "3", "4", "5"], default="3")
    s.subtitles_backtrans = ConfigSelection(choices=[("0", "No transparency"), ("25", "10%"), ("50", "20%"),
                                                     ("255", "Full transparency")], default="255")
    s.ttx_subtitle_original_position = ConfigYesNo(default=False)
    s.subtitle_fontsize = ConfigSelection(choices=[str(x) for x in range(16, 101, 2)], default="40")
    s.subtitle_alignment = ConfigSelection(choices=[("left", "left"), ("center", "center"), ("right", "right")],
                                           default="center")
    s.subtitle_rewrap = ConfigYesNo(default=False)
    s.pango_subtitles_delay = ConfigSelection(choices=[(d, _delay_label(d)) for d in DELAYS], default="0")
    s.pango_subtitle_colors = ConfigSelection(choices=[("0", "Alternative"), ("1", "White"), ("2", "Yellow")],
                                              default="1")
    s.pango_subtitle_fontswitch = ConfigYesNo(default=True)
    s.colourise_dialogs = ConfigYesNo(default=False)
    s.pango_subtitle_removehi = ConfigYesNo(default=False)
    s.pango_subtitles_fps = ConfigSelection(choices=FRAME_RATES, default="1")


core.on_reset(InitUsageConfig)
