"""The audio-output rows over a scripted capability registry: which rows, kinds and choices each
model gets, that building writes nothing, and what each handler writes, saves and rebuilds,
under both notifier rules."""
import pytest

from Components.config import config, ConfigOnOff, ConfigSelection
from trackmedia import play
from trackplayer import settings_labels

ALL = ["CanDownmixAC3", "CanDownmixDTS", "CanDownmixAAC", "CanDownmixAACPlus", "CanAACTranscode",
       "CanAC3plusTranscode", "CanPcmMultichannel", "CanDTSHD", "CanWMAPRO", "CanBTAudio", "Can3DSurround",
       "Can3DSpeaker", "CanAutoVolume"]
LABELS = ["AC3 downmix", "DTS downmix", "AAC downmix", "AAC plus downmix", "AAC transcoding", "AC3plus transcoding",
          "PCM Multichannel", "DTS HD downmix", "WMA Pro downmix", "Enable BT Audio", "Audio Channel", "3D Surround",
          "3D Surround Speaker Position", "Auto Volume Level"]
FOUR = ["downmix", "passthrough", "multichannel", "hdmi_best"]
EIGHT = ["downmix", "passthrough", "multichannel", "force_ac3", "force_dts", "use_hdmi_cacenter", "wide", "extrawide"]
ONOFF = "on/off"
AAC_CHOICES = [("off", "Off"), ("ac3", "AC3")]
AV_KEYS = ["downmix_ac3", "downmix_dts", "downmix_aac", "downmix_aacplus", "transcodeaac", "transcodeac3plus",
           "pcm_multichannel", "dtshd", "wmapro", "btaudio", "surround_3d", "surround_3d_speaker", "autovolume"]


def pairs(values):
    return [(v, v) for v in values]


def declare_av_as(model):
    """config.av as the host of that model declares it: the other makers' receivers keep texts
    where ours keep switches."""
    av = config.av
    if model in ("dm900", "dm920", "dm7080", "dm800"):
        for key in ("downmix_ac3", "downmix_aac", "pcm_multichannel"):
            setattr(av, key, ConfigSelection(choices=pairs(FOUR), default="downmix"))
        av.transcodeac3plus = ConfigSelection(choices=pairs(["use_hdmi_caps", "force_ac3", "multichannel",
                                                             "hdmi_best", "force_ddp"]), default="use_hdmi_caps")
    if model in ("gbquad4k", "gbue4k", "gbx34k"):
        av.downmix_aac = ConfigSelection(choices=pairs(EIGHT), default="downmix")
    if model in ("dm7080", "dm820"):
        av.dtshd = ConfigSelection(choices=pairs(["use_hdmi_caps", "force_dts"]), default="use_hdmi_caps")


def open_page(host, tm, model="korvan4k", caps=ALL, **items):
    play(host, "/media/hdd/movie/film.mkv", tracks=[("eng", "AC3")], channel_value=2)
    host.box_info.update({"model": model, **{c: True for c in caps}, **items})
    if "CanAACTranscode" in caps and "CanAACTranscode" not in items:
        host.box_info["CanAACTranscode"] = AAC_CHOICES
    return host.open(tm.AudioSelection)


def shape(element):
    if isinstance(element, ConfigOnOff):
        return ONOFF
    assert isinstance(element, ConfigSelection)
    return list(element.choices)


@pytest.mark.parametrize("model,ac3,aac,ac3plus,pcm,dtshd", [
    ("korvan4k", ONOFF, ONOFF, ["use_hdmi_caps", "force_ac3"], ONOFF, 5),
    ("dm920", FOUR, FOUR, ["use_hdmi_caps", "force_ac3", "multichannel", "hdmi_best", "force_ddp"], FOUR, 5),
    ("dm7080", FOUR, FOUR, ["use_hdmi_caps", "force_ac3", "multichannel", "hdmi_best", "force_ddp"], FOUR, 2),
    ("gbue4k", ONOFF, EIGHT, ["downmix", "passthrough", "force_ac3", "multichannel", "force_dts"], ONOFF, 5),
    ("dm820", ONOFF, ONOFF, ["use_hdmi_caps", "force_ac3"], ONOFF, 2),
    ("dm9200", ONOFF, ONOFF, ["use_hdmi_caps", "force_ac3"], ONOFF, 5),           # a prefix is another model
    ("DM920", ONOFF, ONOFF, ["use_hdmi_caps", "force_ac3"], ONOFF, 5),            # so is another case
    ("gbue4kse", ONOFF, ONOFF, ["use_hdmi_caps", "force_ac3"], ONOFF, 5),
])
def test_rows_by_model_and_nothing_written_while_building(host, tm, model, ac3, aac, ac3plus, pcm, dtshd):
    config.av.surround_3d.value = "hdmi"                 # the speaker row needs a surround output
    stored = {k: getattr(config.av, k).value for k in AV_KEYS}
    s = open_page(host, tm, model)
    assert settings_labels(s) == LABELS
    st = s.settings
    assert (shape(st.downmix_ac3), shape(st.downmix_dts), shape(st.downmix_aac)) == (ac3, ONOFF, aac)
    assert (shape(st.downmix_aacplus), shape(st.transcodeac3plus), shape(st.pcm_multichannel)) == (EIGHT, ac3plus, pcm)
    assert len(st.dtshd.choices) == dtshd and shape(st.wmapro) == FOUR and shape(st.btaudio) == ONOFF
    assert st.transcodeaac.choices.choices == AAC_CHOICES
    assert list(st.channelmode.choices.choices) == [("0", "left"), ("1", "stereo"), ("2", "right")]
    assert st.channelmode.value == "2"
    assert {k: getattr(config.av, k).value for k in AV_KEYS} == stored
    assert host.events("config.save") == [] and host.events("service.channel") == []
    for key in AV_KEYS:                                    # each row opens on the stored value
        assert getattr(st, key).value == stored[key]
    host.press("EXIT")


def test_a_stored_value_outside_the_choices_is_the_default(host, tm):
    config.av.dtshd.value = "downmix"                    # stored before the model's list was offered
    s = open_page(host, tm, "dm820", ["CanDTSHD"])
    assert s.settings.dtshd.value == "downmix" and "downmix" not in s.settings.dtshd.choices
    host.press("EXIT")


def test_no_capability_no_row(host, tm):
    s = open_page(host, tm, "dm920", [])
    assert settings_labels(s) == ["Audio Channel"] and "downmix_ac3" not in s.settings.dict()
    host.press("EXIT")


@pytest.mark.parametrize("answer,logged", [(True, True), ("ac3", True), ([], False), ({"off": "Off"}, False)])
def test_aac_transcoding_needs_a_list_of_choices(host, tm, capsys, answer, logged):
    s = open_page(host, tm, "korvan4k", ["CanAACTranscode"], CanAACTranscode=answer)
    assert ("AAC transcoding" in settings_labels(s)) == (isinstance(answer, dict))
    # a note of the log (the image gives no choices), no error
    assert (" - AudioSelection.fillList - CanAACTranscode gives no choices" in capsys.readouterr().out) == logged
    host.press("EXIT")


def test_a_setting_the_image_lacks_leaves_its_row_out(host, tm, capsys):
    del config.av.dtshd
    s = open_page(host, tm, "korvan4k", ["CanDownmixDTS", "CanDTSHD", "CanWMAPRO"])
    assert settings_labels(s) == ["DTS downmix", "WMA Pro downmix", "Audio Channel"]
    out = capsys.readouterr().out
    assert out.count("config.av.dtshd") == 1 and "DTS HD downmix" in out
    assert " - AudioSelection.fillList - the image has no config.av.dtshd" in out     # a note, no error
    host.press("EXIT")


def focus_row(host, screen, label):
    if screen.focus == 1:
        host.press("UP")
    screen["config"].setCurrentIndex(settings_labels(screen).index(label))


def saves():
    import hostsim
    return [e.path.rsplit(".", 1)[1] for e in hostsim.host().events("config.save")]


# (model, capabilities, stored values, row, keys, written values, saved keys, rebuilt)
HANDLER_CASES = [
    ("korvan4k", ["CanDownmixAC3", "CanPcmMultichannel", "supportPcmMultichannel"], {"pcm_multichannel": True},
     "AC3 downmix", ["RIGHT"], {"downmix_ac3": True, "pcm_multichannel": False},
     ["downmix_ac3", "pcm_multichannel"], True),
    ("korvan4k", ["CanDownmixAC3", "CanPcmMultichannel", "supportPcmMultichannel"],
     {"downmix_ac3": True, "pcm_multichannel": True},
     "AC3 downmix", ["RIGHT"], {"downmix_ac3": False, "pcm_multichannel": True},
     ["downmix_ac3", "pcm_multichannel"], True),
    ("korvan4k", ["CanDownmixAC3"], {}, "AC3 downmix", ["LEFT"], {"downmix_ac3": True, "pcm_multichannel": False},
     ["downmix_ac3"], True),
    ("dm800", ["CanDownmixAC3", "supportPcmMultichannel"], {"downmix_ac3": "downmix"}, "AC3 downmix", ["RIGHT"],
     {"downmix_ac3": "passthrough", "pcm_multichannel": "downmix"}, ["downmix_ac3", "pcm_multichannel"], True),
    ("korvan4k", ["CanDownmixDTS"], {}, "DTS downmix", ["RIGHT"], {"downmix_dts": True}, ["downmix_dts"], False),
    ("gbue4k", ["CanDownmixAAC"], {"downmix_aac": "downmix"}, "AAC downmix", ["LEFT"], {"downmix_aac": "extrawide"},
     ["downmix_aac"], False),
    ("korvan4k", ["CanDownmixAAC"], {}, "AAC downmix", ["RIGHT"], {"downmix_aac": True}, ["downmix_aac"], False),
    ("korvan4k", ["CanDownmixAACPlus"], {}, "AAC plus downmix", ["RIGHT"] * 5,
     {"downmix_aacplus": "use_hdmi_cacenter"}, ["downmix_aacplus"] * 5, False),
    ("korvan4k", ["CanAACTranscode"], {}, "AAC transcoding", ["RIGHT"], {"transcodeaac": "ac3"}, ["transcodeaac"],
     False),
    ("dm920", ["CanAC3plusTranscode"], {"transcodeac3plus": "use_hdmi_caps"}, "AC3plus transcoding", ["LEFT"],
     {"transcodeac3plus": "force_ddp"}, ["transcodeac3plus"], False),
    ("korvan4k", ["CanPcmMultichannel"], {}, "PCM Multichannel", ["RIGHT"], {"pcm_multichannel": True},
     ["pcm_multichannel"], True),
    ("dm920", ["CanPcmMultichannel"], {"pcm_multichannel": "downmix"}, "PCM Multichannel", ["RIGHT"],
     {"pcm_multichannel": "passthrough"}, ["pcm_multichannel"], True),
    ("korvan4k", ["CanDTSHD"], {}, "DTS HD downmix", ["RIGHT"], {"dtshd": "force_dts"}, ["dtshd"], False),
    ("korvan4k", ["CanWMAPRO"], {}, "WMA Pro downmix", ["RIGHT"], {"wmapro": "passthrough"}, ["wmapro"], False),
    ("korvan4k", ["CanBTAudio"], {}, "Enable BT Audio", ["RIGHT"], {"btaudio": True}, ["btaudio"], False),
    ("korvan4k", ["Can3DSurround"], {"surround_3d": "hdmi"}, "3D Surround", ["LEFT"], {"surround_3d": "none"},
     ["surround_3d"], False),
    ("korvan4k", ["Can3DSpeaker"], {"surround_3d": "spdif"}, "3D Surround Speaker Position", ["RIGHT"],
     {"surround_3d_speaker": "wide"}, ["surround_3d_speaker"], False),
    ("korvan4k", ["CanAutoVolume"], {}, "Auto Volume Level", ["LEFT"], {"autovolume": "dac"}, ["autovolume"], False),
]


@pytest.mark.parametrize("rule", ["every", "change"])
@pytest.mark.parametrize("model,caps,stored,label,keys,written,saved,rebuilt", HANDLER_CASES)
def test_handlers_write_save_and_rebuild(host, tm, rule, model, caps, stored, label, keys, written, saved, rebuilt):
    host.config_policy(notifiers=rule)
    declare_av_as(model)
    for key, value in stored.items():
        getattr(config.av, key).value = value
    s = open_page(host, tm, model, caps)
    elements = dict(s.settings.dict())
    focus_row(host, s, label)
    for key in keys:
        host.press(key)
    for key, value in written.items():
        assert getattr(config.av, key).value == value, key
    assert saves() == saved
    assert (s.settings.dict()["channelmode"] is not elements["channelmode"]) == rebuilt
    assert s["config"].getCurrent()[0] == label         # the current row stays where it was
    assert host.events("service.channel") == []
    host.press("EXIT")


def test_ac3_downmix_on_turns_the_pcm_row_off(host, tm):
    config.av.pcm_multichannel.value = True
    s = open_page(host, tm, "korvan4k", ["CanDownmixAC3", "CanPcmMultichannel", "supportPcmMultichannel"])
    assert s.settings.pcm_multichannel.value is True
    host.press("RED")                                    # the AC3 row, from the stream focus
    assert s.settings.pcm_multichannel.value is False and s.focus == tm.FOCUS_STREAMS
    host.press("EXIT")


@pytest.mark.parametrize("rule", ["every", "change"])
def test_the_audio_channel_acts_on_the_service_only(host, tm, rule):
    host.config_policy(notifiers=rule)
    s = open_page(host, tm, "korvan4k", [])
    focus_row(host, s, "Audio Channel")
    assert s.settings.channelmode.getText() == "right"
    host.press("RIGHT")                                  # wraps to "left"
    host.press("LEFT")
    assert [e.index for e in host.events("service.channel")] == [0, 2]
    assert host.events("config.save") == []
    s.changeMode(None)
    s.audioChannel = None
    s.changeMode(s.settings.channelmode)
    assert len(host.events("service.channel")) == 2
    host.press("EXIT")


def test_the_speaker_row_follows_the_stored_surround_at_the_next_build(host, tm):
    s = open_page(host, tm, "korvan4k", ["Can3DSurround", "Can3DSpeaker"])
    assert "3D Surround Speaker Position" not in settings_labels(s)     # stored "none"
    focus_row(host, s, "3D Surround")
    host.press("RIGHT")
    assert config.av.surround_3d.value == "hdmi"
    assert "3D Surround Speaker Position" not in settings_labels(s)
    s.fillList()
    assert "3D Surround Speaker Position" in settings_labels(s)
    host.press("EXIT")
