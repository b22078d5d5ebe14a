"""Module `trackmenu` at load (names, constants, classes, skins; the skin setting and a missing
skin file in fresh interpreters) and AudioSelection's construction and first fill."""
import os

import pytest

from fresh import run_fresh
from playercopy import player_package_copy
from trackplayer import stream_texts

AUDIO_METHODS = ["__init__", "_AudioSelection__layoutFinished", "fillList", "_AudioSelection__updatedInfo",
                 "getSubtitleList", "subtitlesEnabled", "enableSubtitle", "change3DSurround",
                 "change3DSurroundSpeaker", "changeAutoVolume", "changeAC3Downmix", "changeBTAudio",
                 "changePCMMultichannel", "changeAACDownmix", "changeAACDownmixPlus", "setAC3plusTranscode",
                 "setWMAPro", "setDTSHD", "changeDTSDownmix", "setAACTranscode", "changeMode", "changeAudio",
                 "keyLeft", "keyRight", "keyRed", "keyGreen", "keyYellow", "keyBlue", "keyAudioSubtitle", "colorkey",
                 "keyUp", "keyDown", "volumeUp", "volumeDown", "volumeMute", "keyNumberGlobal", "keyOk",
                 "openAutoLanguageSetup", "protectResult", "cancel"]
QUICK_METHODS = ["__init__", "layoutFinished", "keyNumber", "changedEntry", "resyncSubtitles",
                 "resyncSubtitlesResume", "getFps", "cancel", "ok"]


def methods(cls):
    return [n for n, v in vars(cls).items() if callable(v)]


def test_names_constants_and_classes(tm):
    import sys
    import enigma
    import Tools.KIVplayer.variable as variable
    from Components.ConfigList import ConfigListScreen
    from Components.SystemInfo import BoxInfo
    from Screens.Screen import Screen
    from Tools.ISO639 import LanguageCodes
    assert (tm.py_ver, tm.sys) == (sys.version[0], sys)
    assert (tm.FOCUS_CONFIG, tm.FOCUS_STREAMS, tm.PAGE_AUDIO, tm.PAGE_SUBTITLES) == (0, 1, "audio", "subtitles")
    assert tm.BoxInfo is BoxInfo and tm.LanguageCodes is LanguageCodes and tm._PLUGIN_PATH == variable._PLUGIN_PATH
    assert tm.iServiceInformation is enigma.iServiceInformation and tm.internalSkin == "corvel"
    for name in ("Screen", "getConfigMenuItem", "Setup", "PinInput", "MessageBox", "ServiceEventTracker",
                 "NumberActionMap", "ConfigListScreen", "config", "ConfigSubsection", "getConfigListEntry",
                 "ConfigNothing", "ConfigSelection", "ConfigOnOff", "Label", "Pixmap", "StaticText", "List", "Boolean",
                 "VolumeControl", "iPlayableService", "eTimer", "eSize", "_"):
        assert hasattr(tm, name), name
    assert tm.AudioSelection.__bases__ == (Screen, ConfigListScreen)
    assert tm.SubtitleSelection.__bases__ == (tm.AudioSelection,)
    assert tm.QuickSubtitlesConfigMenu.__bases__ == (ConfigListScreen, Screen)
    assert methods(tm.AudioSelection) == AUDIO_METHODS
    assert methods(tm.SubtitleSelection) == ["__init__"]
    assert methods(tm.QuickSubtitlesConfigMenu) == QUICK_METHODS
    folder = variable._PLUGIN_PATH + "/skin/corvel/"
    assert tm.AudioSelection.skinfile == tm.SubtitleSelection.skinfile == folder + "KIVplayerAudioSubtitlesChoose.xml"
    assert tm.QuickSubtitlesConfigMenu.skinfile == folder + "KIVplayerEmbeddedSubsConfig.xml"
    for cls in (tm.AudioSelection, tm.SubtitleSelection, tm.QuickSubtitlesConfigMenu):
        with open(cls.skinfile, encoding="utf-8") as f:
            assert vars(cls)["skin"] == f.read()
        assert "skinName" not in vars(cls) and "internalSkin" not in vars(cls)
    assert tm.SubtitleSelection.skin == tm.AudioSelection.skin
    assert 'name="KIVplayerAudioSubtitlesChoose_corvel"' in tm.AudioSelection.skin
    assert 'name="KIVplayerEmbeddedSubsConfig_corvel"' in tm.QuickSubtitlesConfigMenu.skin


def test_the_skins_hold_the_widgets(tm):
    import xml.etree.ElementTree as ET
    audio = ET.fromstring(tm.AudioSelection.skin)
    named = {w.get("name") for w in audio.iter("widget")} - {None}
    sources = {w.get("source") for w in audio.iter("widget")} - {None}
    assert named == {"config", "key_left", "key_right", "switchdescription"}
    assert {"streams", "key_red", "key_green", "key_yellow", "key_blue"} <= sources
    template = [w for w in audio.iter("widget") if w.get("source") == "streams"][0].find("convert").text
    assert '"default"' in template and '"notselected"' in template
    quick = ET.fromstring(tm.QuickSubtitlesConfigMenu.skin)
    assert {w.get("name") for w in quick.iter("widget")} == {"config", "videofps"}


def test_construction_and_exactly_one_first_fill(host, tm):
    fills = []

    class Counted(tm.AudioSelection):
        def fillList(self, arg=None):
            fills.append(arg)
            tm.AudioSelection.fillList(self, arg)

    direct = tm.AudioSelection(host.session)
    assert direct.infobar is host.session.infobar and direct.settings.menupage.value == "audio"
    assert [direct[k].getBoolean() for k in ("key_red", "key_green", "key_yellow", "key_blue")] == \
        [False, False, True, False]
    assert direct["streams"].list == [] and direct["config"].list == [] and not hasattr(direct, "focus")
    assert direct.skinName == "KIVplayerAudioSubtitlesChoose_corvel" and direct.protectContextMenu is True
    assert direct["switchdescription"].getText() == "Switch between Audio-Subtitlepage"
    assert direct["summary_description"].text == ""
    assert list(direct.settings.menupage.choices.choices) == [("audio", ""), ("subtitles", "")]
    assert direct["streams"].enableWrapAround is True
    s = host.open(Counted, None)
    assert len(fills) == 1 and fills[0] is s.settings.menupage       # the notifier's first call
    assert s.focus == tm.FOCUS_STREAMS and s["config"].instance._selection_enabled is False
    assert s.getTitle() == "Select audio track" and stream_texts(s) == [("1", "AC3", "English", "X")]
    assert s["key_yellow"].getBoolean() is False                     # set afresh by the fill
    actions = s["actions"]
    assert (actions.prio, actions.contexts) == (-2, ["ColorActions", "OkCancelActions", "DirectionActions",
                                                     "MenuActions", "InfobarAudioSelectionActions",
                                                     "InfobarSubtitleSelectionActions", "NumberActions",
                                                     "GlobalActions"])
    assert list(actions.actions) == ["red", "green", "yellow", "subtitleSelection", "audioSelection", "blue", "ok",
                                     "cancel", "up", "down", "left", "right", "volumeUp", "volumeDown",
                                     "volumeMute", "menu"] + [str(d) for d in range(1, 10)]
    # every action comes from some key in one of the map's contexts
    import hostsim
    assert "actions" not in hostsim.dead_actions(s)        # the host's own maps aside
    host.press("EXIT")


def test_subtitle_selection_starts_on_the_subtitle_page(host, tm):
    s = host.open(tm.SubtitleSelection)
    assert s.infobar is host.session.infobar and s.settings.menupage.value == "subtitles"
    assert s.getTitle() == "Subtitle selection" and s.skinName == "KIVplayerAudioSubtitlesChoose_corvel"
    host.press("LEFT")                                   # the page can still switch
    assert s.getTitle() == "Select audio track"
    host.press("EXIT")


# ---------------------------------------------------------------- fresh interpreters

def _skin_case():
    import sys
    import hostsim
    hostsim.start()
    import Tools.KIVplayer.settings  # noqa: F401  (declares the player's section)
    from Components.config import config, ConfigText
    case = os.environ["CASE"]
    folder = player_package_copy()
    if case == "no section":
        del config.plugins.kivplayer
    else:
        config.plugins.kivplayer.default_skin = ConfigText("mine")
    if case == "missing file":
        os.remove(os.path.join(folder, "skin", "mine", "KIVplayerEmbeddedSubsConfig.xml"))
        for module in ("Tools.KIVplayer.trackmenu", "Tools.KIVplayer.kivplayer"):
            try:
                __import__(module)
            except OSError as e:
                assert e.filename == folder + "/skin/mine/KIVplayerEmbeddedSubsConfig.xml", e.filename
                assert module not in sys.modules
            else:
                raise AssertionError(module + " must fail to load")
        return
    import Tools.KIVplayer.trackmenu as tm
    expected = "corvel" if case == "no section" else "mine"
    assert tm.internalSkin == expected
    for cls, file in ((tm.AudioSelection, "KIVplayerAudioSubtitlesChoose.xml"),
                      (tm.SubtitleSelection, "KIVplayerAudioSubtitlesChoose.xml"),
                      (tm.QuickSubtitlesConfigMenu, "KIVplayerEmbeddedSubsConfig.xml")):
        assert cls.skinfile == folder + "/skin/" + expected + "/" + file
    host = hostsim.host()
    s = host.open(tm.AudioSelection)
    assert (s.internalSkin, s.skinName) == (expected, "KIVplayerAudioSubtitlesChoose_" + expected)
    host.press("EXIT")


@pytest.mark.parametrize("case", ["no section", "other folder", "missing file"])
def test_skin_setting(case):
    run_fresh(_skin_case, {"CASE": case})
