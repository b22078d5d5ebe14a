"""The stand-in's names for the track menu: selections complete with both notifier rules, the
audio, subtitle and parental settings, the configuration list's re-entrant steps, list and
truth-value sources, the capability registry, volume control, language table, setup rows, PIN
entry, plugin registry, the service's track interfaces and the root infobar's subtitles."""
import pytest

from Components.ActionMap import ActionMap
from Components.ConfigList import ConfigListScreen
from Components.config import (config, ConfigNothing, ConfigOnOff, ConfigSelection, ConfigSubsection,
                               getConfigListEntry, KEY_LEFT, KEY_RIGHT)
from Components.Sources.Boolean import Boolean
from Components.Sources.List import List
from Screens.Screen import Screen


# ---------------------------------------------------------------- configuration

def test_selection_choices_object_and_out_of_choices_rule(host):
    e = ConfigSelection(choices=[("-45000", "-0.5"), ("0", "0"), ("45000", "+0.5")], default="0")
    c = e.choices
    assert (len(c), c[0], c[-1], list(c), c.index("45000"), c.default()) == \
        (3, "-45000", "45000", ["-45000", "0", "45000"], 2, "-45000")
    assert c.choices[2] == ("45000", "+0.5") and e.description["-45000"] == "-0.5"
    kept = ConfigSelection(choices=["a", "b"], default="stored")       # a stored value stays as given
    assert kept.value == "stored" and kept.getText() == "stored"
    kept.handleKey(KEY_RIGHT)
    assert kept.value == "a"
    e.value = "1"                                                        # outside: the default
    assert e.value == "0"
    host.config_policy(out_of_choices="keep")
    e.value = "1"
    assert e.value == "1"
    e.setChoices([("x", "X"), ("y", "Y")])
    assert (e.value, e.default) == ("x", "x")
    for bad in (True, 3, "abc", None):
        with pytest.raises(TypeError):
            ConfigSelection(choices=bad)


@pytest.mark.parametrize("rule,calls", [("every", ["b", "b", "a"]), ("change", ["b", "a"])])
def test_notifier_rules(host, rule, calls):
    host.config_policy(notifiers=rule)
    e = ConfigSelection(choices=["a", "b"], default="a")
    seen = []
    e.addNotifier(lambda el: seen.append(el.value), initial_call=False)
    e.value = "b"
    e.setValue("b")
    e.handleKey(KEY_LEFT)
    assert seen == calls
    one = ConfigSelection(choices=["only"])
    one.addNotifier(lambda el: seen.append("one"), initial_call=False)
    one.handleKey(KEY_RIGHT)                              # stepping a single choice changes nothing
    assert seen.count("one") == (1 if rule == "every" else 0)


def test_subsection_replaces_elements_and_nothing_has_no_value():
    s = ConfigSubsection()
    s.x = ConfigOnOff(default=True)
    first = s.x
    s.x = ConfigSelection(choices=["a"])
    assert s.x is not first and s.dict() == {"x": s.x}
    n = ConfigNothing()
    n.handleKey(KEY_RIGHT)
    assert (n.value, n.getText()) == ("", "")
    with pytest.raises(AssertionError):
        s.plain = 1


def test_audio_subtitle_and_parental_settings(host):
    av = ["downmix_ac3", "downmix_dts", "downmix_aac", "downmix_aacplus", "transcodeaac", "transcodeac3plus",
          "pcm_multichannel", "dtshd", "wmapro", "btaudio", "surround_3d", "surround_3d_speaker", "autovolume"]
    assert sorted(config.av.dict()) == sorted(av)
    assert config.av.downmix_ac3.value is False and config.av.surround_3d.value == "none"
    assert config.av.transcodeac3plus.value == "use_hdmi_caps"
    assert len(config.subtitles.dict()) == 19
    delay = config.subtitles.pango_subtitles_delay
    assert (delay.value, delay.choices[0], delay.choices[-1]) == ("0", "-900000", "900000")
    assert [int(v) for v in delay.choices] == sorted(int(v) for v in delay.choices)
    assert list(config.subtitles.pango_subtitles_fps.choices) == ["1", "23976", "24000", "25000", "29970", "30000"]
    pc = config.ParentalControl
    assert pc.setuppinactive.value is False and pc.config_sections.context_menus.value is False
    assert [p.value for p in pc.servicepin] == [0] and isinstance(pc.retries.servicepin, ConfigSubsection)
    del config.av.dtshd
    config.subtitles.pango_subtitles_delay.value = "45000"
    config.av.downmix_dts.value = True
    config.av.downmix_dts.save()
    assert host.events("config.save")[-1].path == "config.av.downmix_dts"
    host.reset()                                          # declared again as the host starts them
    assert config.av.dtshd.value == "downmix" and config.subtitles.pango_subtitles_delay.value == "0"
    assert config.av.downmix_dts.value is False


class Rows(Screen, ConfigListScreen):
    skin = """<screen name="Rows" position="0,0" size="800,400">
        <widget name="config" position="0,0" size="800,400" itemHeight="40"/></screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.changes = []
        self.elements = []
        ConfigListScreen.__init__(self, [], on_change=lambda: self.changes.append(len(self["config"].list)))
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close}, -2)
        self.build()

    def build(self, *args):
        e = ConfigSelection(choices=["a", "b", "c"], default="a")
        e.addNotifier(self.build, initial_call=False)     # every change builds the rows anew
        self.elements.append(e)
        rows = [getConfigListEntry("row %d" % len(self.elements), e), ("",)]
        self["config"].list = rows
        self["config"].l.setList(rows)


def test_list_screen_steps_survive_a_rebuild_inside_the_notifier(host):
    s = host.open(Rows)
    cfg = s["config"]
    assert cfg.getCurrent()[0] == "row 1" and cfg.l.getItemSize().height() == 40
    host.press("RIGHT")                                  # the host's right step of the current row
    assert len(s.elements) == 2 and s.elements[0].value == "b"
    assert cfg.getCurrent()[0] == "row 2" and s.changes == [2]
    assert cfg.getList() is cfg.list
    with pytest.raises(ValueError):
        cfg.invalidate(("row 1", s.elements[0]))
    cfg.invalidate(cfg.list[0])
    cfg.setCurrentIndex(1)
    assert cfg.getCurrentIndex() == 1
    host.press("LEFT")                                   # the one-item row is skipped, no change
    assert len(s.elements) == 2 and s.changes == [2]
    host.press("EXIT")


def test_list_source_wraps_and_has_styles_and_boolean_source():
    streams = List([], enableWrapAround=True)
    streams.list = [(0, "", "1"), (1, "", "2")]
    streams.setIndex(1)
    streams.selectNext()
    assert streams.getIndex() == 0
    streams.selectPrevious()
    assert streams.getCurrent() == (1, "", "2")
    streams.style = "notselected"
    assert streams.style == "notselected"
    b = Boolean(fixed=True)
    seen = []
    b.changed_callbacks.append(seen.append)
    b.setBoolean(False)
    assert (b.getBoolean(), b.boolean, len(seen)) == (False, False, 1)
    assert Boolean(function=lambda: 7).boolean == 7


# ---------------------------------------------------------------- registry, volume, languages

def test_capability_registry_and_system_info(host):
    from Components.SystemInfo import BoxInfo, SystemInfo
    assert BoxInfo.getItem("model") == "korvan4k" and BoxInfo.getItem("CanDownmixAC3") is None
    assert BoxInfo.getItem("CanDTSHD", False) is False
    host.box_info.update({"model": "dm920", "CanAACTranscode": ["off", "ac3"]})
    assert BoxInfo.getItem("CanAACTranscode") == ["off", "ac3"]
    assert SystemInfo.get("SWAPbydefault") is False
    host.reset()
    assert BoxInfo.getItem("model") == "korvan4k" and BoxInfo.getItem("CanAACTranscode") is None


def test_volume_control(host):
    from Components.VolumeControl import VolumeControl
    VolumeControl.instance.volUp()
    VolumeControl.instance.volMute()
    assert host.volume.calls == ["volUp", "volMute"]
    VolumeControl.instance = None
    host.reset()
    assert VolumeControl.instance is host.volume and host.volume.calls == []


def test_language_table():
    from Tools.ISO639 import LanguageCodes
    for code, name in [("en", "English"), ("eng", "English"), ("hrv", "Croatian"), ("ger", "German"),
                       ("deu", "German"), ("und", "Undetermined")]:
        assert LanguageCodes[code][0] == name
    assert "xx" not in LanguageCodes


# ---------------------------------------------------------------- host screens and plugins

def test_setup_rows_compare_equal_and_setup_screen(host, monkeypatch):
    from Screens import Setup as setup_module
    from Screens.Setup import Setup, getConfigMenuItem
    first = getConfigMenuItem("config.subtitles.pango_subtitles_delay")
    second = getConfigMenuItem("config.subtitles.pango_subtitles_delay")
    assert first == second and first[1] is second[1] is config.subtitles.pango_subtitles_delay
    assert first[0] == "Subtitle delay"
    # lib/python/Screens/Setup.py getConfigMenuItem: a setting no item of the setup file names
    # answers ("", None); a listed one the configuration lacks fails in its eval
    assert getConfigMenuItem("config.av.dtshd") == ("", None)
    assert getConfigMenuItem("config.subtitles.no_such") == ("", None)
    monkeypatch.setitem(setup_module.LABELS, "config.subtitles.no_such", "Listed, not declared")
    with pytest.raises(AttributeError):
        getConfigMenuItem("config.subtitles.no_such")
    s = host.open(Setup, "AutoLanguage")
    assert s.setup == "AutoLanguage" and s.getTitle() == "Automatic language selection"
    host.press("EXIT")
    assert host.top() is host.session.infobar


def test_a_config_list_takes_only_rows_with_an_element():
    # lib/python/Components/ConfigList.py setList: a row of two items or more holds an element
    from Components.ConfigList import ConfigList
    from Components.config import ConfigNothing
    ok = ConfigList([("placeholder",), ("Row", ConfigNothing())])
    with pytest.raises(AssertionError, match="must be a ConfigElement"):
        ok.setList([("", None)])
    with pytest.raises(AssertionError):
        ConfigList([("Row", ConfigNothing()), ("", None)])


def test_pin_entry_answers(host):
    from Screens.InputBox import PinInput
    answers = []
    host.script(PinInput, True)
    host.open_with_callback(answers.append, PinInput, pinList=[1234], triesEntry=config.ParentalControl.retries.servicepin,
                            title="t", windowTitle="w")
    host.open_with_callback(answers.append, PinInput, pinList=[1234])
    host.press("EXIT")
    assert answers == [True, None]


def test_plugin_registry(host):
    from Components.PluginComponent import plugins
    from Plugins.Plugin import PluginDescriptor
    a = PluginDescriptor(name="Equaliser", where=PluginDescriptor.WHERE_AUDIOMENU)
    b = PluginDescriptor(name="Other", where=[PluginDescriptor.WHERE_PLUGINMENU])
    c = PluginDescriptor(name="AudioEffect", where=[PluginDescriptor.WHERE_PLUGINMENU, PluginDescriptor.WHERE_AUDIOMENU])
    for p in (a, b, c):
        plugins.addPlugin(p)
    assert plugins.getPlugins(where=PluginDescriptor.WHERE_AUDIOMENU) == [a, c]
    assert plugins.getPlugins([PluginDescriptor.WHERE_PLUGINMENU]) == [b, c]
    host.reset()
    assert plugins.getPlugins(PluginDescriptor.WHERE_AUDIOMENU) == []


# ---------------------------------------------------------------- the service's tracks and subtitles

def _play(host, **fields):
    from enigma import eServiceReference
    host.service.script("/media/hdd/movie/tracks.mkv", **fields)
    host.session.nav.playService(eServiceReference(4097, 0, "/media/hdd/movie/tracks.mkv"))
    host.run_pending()
    return host.session.nav.getCurrentService()


def test_service_track_interfaces(host):
    subs = [(2, 0, 4, 0, "eng"), (2, 1, 3, 0, "hrv")]
    service = _play(host, tracks=[("eng", "AC3"), ("hrv", "AAC")], channel_value=2, subtitles=subs)
    audio = service.audioTracks()
    assert (audio.getNumberOfTracks(), audio.getCurrentTrack()) == (2, 0)
    info = audio.getTrackInfo(1)
    assert (info.getLanguage(), info.getDescription()) == ("hrv", "AAC") and audio.getTrackInfo(2) is None
    audio.selectTrack(1)
    audio.selectTrack(5)
    assert service.audioTracks().getCurrentTrack() == 1
    assert [e.index for e in host.events("service.track")] == [1, 5]
    channel = service.audioChannel()
    assert channel.getCurrentChannel() == 2
    channel.selectChannel(0)
    assert channel.getCurrentChannel() == 0 and host.events("service.channel")[-1].index == 0
    assert service.subtitle().getSubtitleList() == subs
    bare = _play(host, audio=False, channel=False, subtitle=False)
    assert (bare.audioTracks(), bare.audioChannel(), bare.subtitle()) == (None, None, None)


def test_root_infobar_subtitles(host):
    bar = host.session.infobar
    assert bar.selected_subtitle is None and bar.subtitle_window.shown is False
    _play(host, subtitles=[(2, 0, 4, 0, "eng")])
    bar.enableSubtitle((2, 0, 4, 0, "eng"))
    assert bar.selected_subtitle == (2, 0, 4, 0, "eng") and bar.subtitle_window.shown is True
    bar.enableSubtitle(None)
    assert bar.selected_subtitle is None and bar.subtitle_window.shown is False
    assert [e.track for e in host.events("service.subtitle")] == [(2, 0, 4, 0, "eng"), None]
    bar.enableSubtitle((2, 0, 4, 0, "eng"))
    host.reset()
    assert bar.selected_subtitle is None and bar.subtitle_window.shown is False
