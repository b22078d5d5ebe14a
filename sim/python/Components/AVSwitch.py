"""The video output. `getFramebufferScale()` gives the host's fixed-point pair (output aspect
times the other desktop side), for example (17280, 17280) for 16:9 on a 1920x1080 desktop:
only the ratio of the two numbers means anything.

The two host families differ in this class: the common family's has `setAspectRatio(value)`,
which hands the number to the C++ switch (`eAVSwitch`); the receiver's (OE-A) has no such
method, only its C++ switch has. The stand-in plays the receiver's by default;
`play_family("common")` (host.av_family) gives the class the method until the next reset."""
from enigma import eAVSwitch
from enigma._avswitch import STATE  # noqa: F401  (host.av: the switch's state, shared by every instance)
from hostsim import core

FAMILIES = core.FAMILIES


class AVSwitch:
    def getOutputAspect(self):
        return tuple(STATE["output_aspect"])

    def getFramebufferScale(self):
        from enigma import getDesktop
        aspect = self.getOutputAspect()
        fb = getDesktop(0).size()
        return (aspect[0] * fb.height(), aspect[1] * fb.width())

    def getAspectRatioSetting(self):
        return STATE.get("aspect", 0)

    def setPolicy43(self, value):
        STATE["policy43"] = value

    def setPolicy169(self, value):
        STATE["policy169"] = value


def _set_aspect_ratio(self, value):
    eAVSwitch.getInstance().setAspectRatio(value)


_set_aspect_ratio.__name__ = _set_aspect_ratio.__qualname__ = "setAspectRatio"


def play_family(name):
    """"oe-a" (the receiver's: no setAspectRatio on the class) or "common"; the text widgets
    follow (hostsim.core.label_text)."""
    core.play_family(name)
    if name == "common":
        AVSwitch.setAspectRatio = _set_aspect_ratio
    elif "setAspectRatio" in AVSwitch.__dict__:
        del AVSwitch.setAspectRatio


core.on_reset(lambda: play_family("oe-a"))


# ---------------------------------------------------------------- config.av

_DOWNMIX_EIGHT = [("downmix", "Downmix"), ("passthrough", "Passthrough"),
                  ("multichannel", "convert to multi-channel PCM"), ("force_ac3", "convert to AC3"),
                  ("force_dts", "convert to DTS"), ("use_hdmi_cacenter", "use_hdmi_cacenter"),
                  ("wide", "wide"), ("extrawide", "extrawide")]
_DOWNMIX_FOUR = [("downmix", "Downmix"), ("passthrough", "Passthrough"),
                 ("multichannel", "convert to multi-channel PCM"), ("hdmi_best", "use best / controlled by HDMI")]
_OUTPUTS = [("none", "Off"), ("hdmi", "HDMI"), ("spdif", "SPDIF"), ("dac", "DAC")]


def InitAVSwitch():
    """The audio settings of config.av as a receiver outside the other makers' model lists has
    them: on/off switches off, selections on their first choice. A reset declares them again,
    so a test may replace or remove one."""
    from Components.config import config, ConfigOnOff, ConfigSelection, ConfigSubsection
    av = config.av = ConfigSubsection()
    av.downmix_ac3 = ConfigOnOff(default=False)
    av.downmix_dts = ConfigOnOff(default=False)
    av.downmix_aac = ConfigOnOff(default=False)
    av.downmix_aacplus = ConfigSelection(choices=_DOWNMIX_EIGHT, default="downmix")
    av.transcodeaac = ConfigSelection(choices=[("off", "off"), ("ac3", "AC3"), ("dts", "DTS")], default="off")
    av.transcodeac3plus = ConfigSelection(choices=[("use_hdmi_caps", "controlled by HDMI"),
                                                   ("force_ac3", "convert to AC3")], default="use_hdmi_caps")
    av.pcm_multichannel = ConfigOnOff(default=False)
    av.dtshd = ConfigSelection(choices=[("downmix", "Downmix"), ("force_dts", "convert to DTS"),
                                        ("use_hdmi_caps", "controlled by HDMI"),
                                        ("multichannel", "convert to multi-channel PCM"),
                                        ("hdmi_best", "use best / controlled by HDMI")], default="downmix")
    av.wmapro = ConfigSelection(choices=_DOWNMIX_FOUR, default="downmix")
    av.btaudio = ConfigOnOff(default=False)
    av.surround_3d = ConfigSelection(choices=_OUTPUTS, default="none")
    av.surround_3d_speaker = ConfigSelection(choices=[("center", "center"), ("wide", "wide"),
                                                      ("extrawide", "extra wide")], default="center")
    av.autovolume = ConfigSelection(choices=_OUTPUTS, default="none")


core.on_reset(InitAVSwitch)
