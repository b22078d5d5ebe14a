"""Module `kivplayer` at load: names, globals, user folder, fonts, summary skin, the subtitle
plugin's variants, the skin rule, and the classes with their bases, skins and constants."""
import os

import pytest

from fresh import run_fresh
from playercopy import player_package_copy

SKINNED = {"KIVplayer": ("KIVplayer.xml", "KIVplayer_"),
           "KIVVODPlayerSeekbar": ("KIVplayerSeekbar.xml", "KIVplayerSeekbar_"),
           "KIVPlayerSpoilerInfos": ("KIVplayerSpoilerInfos.xml", "KIVplayerSpoilerInfos_"),
           "KIVSubsOffset": ("KIVplayerSubStatus.xml", "KIVplayerSubStatus_"),
           "KIVMessage": ("KIVplayerMessage4.xml", "KIVplayerMessage4_"),
           "KIVpopUpMenu": ("KIVplayerpopupMenuCenter.xml", "KIVplayerpopupMenuCenter_")}


def test_names_and_globals(kp):
    import Components.config
    import Screens.Screen
    import skin
    import Tools.KIVplayer.choose as choose
    import Tools.KIVplayer.PTN as ptn
    import Tools.KIVplayer.settings as settings
    import Tools.KIVplayer.stuff as stuff
    import Tools.KIVplayer.trackmenu as trackmenu
    import Tools.KIVplayer.variable as variable
    from Components.AVSwitch import AVSwitch
    assert kp.UTIL is stuff and kp.PTN is ptn and kp.Screen is Screens.Screen.Screen
    assert kp.config is Components.config.config and kp.parseColor is skin.parseColor
    assert kp.loadSkin is skin.loadSkin and kp.KIVconfig is settings.KIVconfig and kp.Choose is choose.Choose
    assert kp.AudioSelection is trackmenu.AudioSelection and kp.SubtitleSelection is trackmenu.SubtitleSelection
    for name in ("InfoBarBase", "ServiceEventTracker", "InfoBarSeek", "ActionMap", "Label", "Pixmap", "MovingPixmap",
                 "LoadPixmap", "boundFunction", "MessageBox", "getBoxType", "eTimer", "getDesktop", "ePoint", "eSize",
                 "ePicLoad", "iPlayableService", "iServiceInformation", "eServiceReference", "addFont", "_"):
        assert hasattr(kp, name), name
    assert (kp._PLUGIN_PATH, kp._PLUGIN_NAME, kp._GODINA) == (variable._PLUGIN_PATH, "KIVplayer", "2025")
    assert (kp.screen_width, kp.screen_height) == (1920, 1080)
    assert kp.KIV_PAYER_DYNAMIC_STATUS_FILE == "/tmp/kivplayer.status" and kp.KIVuserPath == "/etc/enigma2/kiv"
    assert kp._KIVPLAYER_POINTS_FILE == "/etc/enigma2/kiv/kivplayer_points.json"
    assert kp.internalConfigPath == variable._PLUGIN_PATH + "/config.json"
    assert kp._BROADCAST_ERROR == variable._PLUGIN_PATH + "/skin/broadcast_error.mp4"
    assert os.path.isfile(kp._BROADCAST_ERROR)
    assert kp.SUBSUPPORT_EXISTS is True and kp.internalSkin == "corvel"
    assert kp.getScale() == AVSwitch().getFramebufferScale()


def test_classes_bases_skins_and_constants(kp):
    import Tools.KIVplayer.variable as variable
    assert [b.__name__ for b in kp.KIVplayer.__bases__] == ["Screen", "SubsSupportStatus", "SubsSupport",
                                                           "InfoBarBase", "InfoBarSeek"]
    assert (kp.KIVplayer.PLAYER_IDLE, kp.KIVplayer.PLAYER_PLAYING, kp.KIVplayer.PLAYER_PAUSED) == (0, 1, 2)
    for cls, (file, prefix) in SKINNED.items():
        c = getattr(kp, cls)
        assert c.skinfile == variable._PLUGIN_PATH + "/skin/corvel/" + file
        with open(c.skinfile, encoding="utf-8") as f:
            assert c.skin == f.read()
        assert 'name="%scorvel"' % prefix in c.skin
        if cls != "KIVplayer":
            assert c.__bases__ == (kp.Screen,)
    for cls in (kp.KIVaspectSelection, kp.KIVresolutionSelection):
        assert cls.__bases__ == (kp.Screen,) and "skin" not in vars(cls) and "skinfile" not in vars(cls)
        assert (cls.STATE_HIDDEN, cls.STATE_ASPECT, cls.STATE_RESOLUTION) == (0, 1, 2)


def test_the_player_skin_has_the_player_widgets(kp):
    import xml.etree.ElementTree as ET
    names = {w.get("name") for w in ET.fromstring(kp.KIVplayer.skin).iter("widget")}
    assert names == {"msg", "marker", "title", "title2", "endsat"} | {"button%d" % i for i in range(1, 8)}


def test_track_menu_shell():
    import Tools.KIVplayer.trackmenu as tm
    from Components.ConfigList import ConfigListScreen
    from Screens.Screen import Screen
    assert tm.AudioSelection.__bases__ == (Screen, ConfigListScreen)
    assert tm.SubtitleSelection.__bases__ == (tm.AudioSelection,)
    assert tm.QuickSubtitlesConfigMenu.__bases__ == (ConfigListScreen, Screen)


# ---------------------------------------------------------------- fresh interpreters

def _load_once():
    import hostsim
    host = hostsim.start()
    import Tools.KIVplayer.kivplayer as kp
    adds = [(os.path.basename(e.path), e.alias, e.scale, e.replacement) for e in host.events("font.add")]
    assert adds == [("NotoSans-Regular.ttf", "NotoSans", 100, 0), ("Roboto-Light.ttf", "RobotoLight", 100, 0),
                    ("Roboto-Thin.ttf", "RobotoThin", 100, 0)]
    assert [e.path for e in host.events("skin.load")] == [kp._PLUGIN_PATH + "/skin/summary.xml"]
    import importlib
    assert importlib.import_module("Tools.KIVplayer.kivplayer") is kp
    assert len(host.events("font.add")) == 3 and len(host.events("skin.load")) == 1
    assert os.path.isdir(hostsim.map_path("/etc/enigma2/kiv"))
    assert kp.global_movie_path == "" and kp.SUBTITLES_NEED_REFRESH is False and kp.IS_SEEKED is False
    import skin
    assert "KIVplayerSummary" in skin.dom_screens


def test_fonts_and_summary_skin_once_per_process():
    run_fresh(_load_once)


def _subtitle_plugin_variant():
    import sys
    import hostsim
    host = hostsim.start()
    variant = os.environ["KIV_SIM_SUBSSUPPORT"]
    if variant == "broken":
        try:
            import Tools.KIVplayer.kivplayer  # noqa: F401
        except RuntimeError:
            assert "Tools.KIVplayer.kivplayer" not in sys.modules
            return
        raise AssertionError("a plugin that breaks while loading must fail the player's load")
    import Tools.KIVplayer.kivplayer as kp
    present = variant in ("full", "oldapi")
    assert kp.SUBSUPPORT_EXISTS is present
    assert [b.__name__ for b in kp.KIVplayer.__bases__] == ["Screen", "SubsSupportStatus", "SubsSupport",
                                                           "InfoBarBase", "InfoBarSeek"]
    bound = [n for n in ("SubsSupport", "SubsSupportStatus", "initSubsSettings", "E2SubsSeeker", "SubsSearchSettings",
                         "SubsSetupExternal", "SubsChooser", "SubsStatusScreen") if hasattr(kp, n)]
    if variant == "absent":
        assert bound == ["SubsSupport", "SubsSupportStatus"]
    elif variant == "partial":
        assert bound == ["SubsSupport", "SubsSupportStatus", "initSubsSettings", "E2SubsSeeker",
                         "SubsSearchSettings", "SubsSetupExternal", "SubsChooser"]
    else:
        assert len(bound) == 8
    if not present:
        for name in ("SubsSupport", "SubsSupportStatus"):
            cls = getattr(kp, name)
            assert cls.__module__ == kp.__name__ and cls.__bases__ == (object,)
            assert cls(1, 2, a=3) is not None
            assert [n for n in vars(cls) if not n.startswith("__")] == []
    player = kp.KIVplayer(host.session)
    assert isinstance(player, kp.SubsSupport) and isinstance(player, kp.InfoBarSeek)


@pytest.mark.parametrize("variant", ["full", "absent", "partial", "broken", "oldapi"])
def test_subtitle_plugin_variants(variant):
    run_fresh(_subtitle_plugin_variant, {"KIV_SIM_SUBSSUPPORT": variant})


def _skin_setting_case():
    import sys
    import hostsim
    hostsim.start()
    import Tools.KIVplayer.settings  # noqa: F401  (declares the section)
    from Components.config import config, ConfigText
    case = os.environ["CASE"]
    folder = player_package_copy()
    if case == "other folder":
        config.plugins.kivplayer.default_skin = ConfigText("mine")
    elif case == "no entry":
        del config.plugins.kivplayer.default_skin
    elif case == "no section":
        del config.plugins.kivplayer
    elif case in ("empty", "missing file"):
        config.plugins.kivplayer.default_skin = ConfigText("" if case == "empty" else "mine")
        missing = "KIVplayerpopupMenuCenter.xml"
        saved = os.path.join(folder, "skin", "mine", missing)
        if case == "missing file":
            os.rename(saved, saved + ".away")
        try:
            import Tools.KIVplayer.kivplayer  # noqa: F401
        except OSError as e:
            # the track menu, loaded before the player's classes, reads the empty folder first
            expected = folder + ("/skin//KIVplayerAudioSubtitlesChoose.xml" if case == "empty"
                                 else "/skin/mine/" + missing)
            assert e.filename == expected, e.filename
            assert "Tools.KIVplayer.kivplayer" not in sys.modules
        else:
            raise AssertionError("the load must fail")
        if case == "empty":
            return
        os.rename(saved + ".away", saved)            # the file is back: a new import loads it all
        import Tools.KIVplayer.kivplayer as kp
        assert kp.KIVpopUpMenu.skinfile == saved and kp.SUBSUPPORT_EXISTS
        return
    import Tools.KIVplayer.kivplayer as kp
    expected = "mine" if case == "other folder" else "corvel"
    assert kp.internalSkin == expected
    for cls, (file, prefix) in SKINNED.items():
        assert getattr(kp, cls).skinfile == folder + "/skin/" + expected + "/" + file
    host = hostsim.host()
    d = host.session.instantiateDialog(kp.KIVMessage)
    assert (d.skinName, d.internalSkin) == ("KIVplayerMessage4_" + expected, expected)


@pytest.mark.parametrize("case", ["other folder", "no entry", "no section", "empty", "missing file"])
def test_skin_setting(case):
    run_fresh(_skin_setting_case, {"CASE": case})


def _user_folder_case():
    import hostsim
    case = os.environ["CASE"]
    path = hostsim.map_path("/etc/enigma2/kiv")
    if case == "present":
        os.makedirs(path)
    elif case == "plain file":
        os.makedirs(os.path.dirname(path))
        open(path, "w").close()
    elif case == "impossible":                       # /etc/enigma2 is a plain file
        os.makedirs(os.path.dirname(os.path.dirname(path)))
        open(os.path.dirname(path), "w").close()
    hostsim.start()
    import Tools.KIVplayer.kivplayer as kp
    assert kp._KIVPLAYER_POINTS_FILE == "/etc/enigma2/kiv/kivplayer_points.json"
    assert os.path.isdir(path) == (case in ("absent", "present"))


@pytest.mark.parametrize("case", ["absent", "present", "plain file", "impossible"])
def test_user_folder(case):
    run_fresh(_user_folder_case, {"CASE": case})


def _desktop_case():
    import hostsim
    host = hostsim.start()
    import Tools.KIVplayer.kivplayer as kp
    width, height = (int(v) for v in os.environ["KIV_DESKTOP"].split("x"))
    assert (kp.screen_width, kp.screen_height) == (width, height)
    d = host.session.instantiateDialog(kp.KIVMessage)
    d.start(-1, "Q", "?", "question", False, True, False, False, 0)
    icons = [os.path.basename(e.path) for e in host.events("pixmap.load") if e.path.endswith(("question.png",
                                                                                              "question2.png"))]
    assert icons == [os.environ["ICON"]]
    x = d.instance.position().x()
    assert x == (width - 900) // 2
    host.session.deleteDialog(d)


@pytest.mark.parametrize("desktop,icon", [("1920x1080", "question.png"), ("3840x2160", "question.png"),
                                          ("1919x1080", "question2.png"), ("1280x720", "question2.png")])
def test_desktop_width(desktop, icon):
    run_fresh(_desktop_case, {"KIV_DESKTOP": desktop, "ICON": icon})


def _codec_table_absent():
    import hostsim
    host = hostsim.start()
    from enigma import eServiceReference, iServiceInformation as I
    import Tools.KIVplayer.kivplayer as kp
    host.service.script("/x.ts", info_int={I.sVideoWidth: 0, I.sVideoType: 1})
    host.session.nav.playService(eServiceReference(4097, 0, "/x.ts"))
    d = host.session.instantiateDialog(kp.KIVPlayerSpoilerInfos)
    d["iService"].setText("before")
    d.iServiceInfo_fallback()
    assert d["iService"].getText() == ""           # the raw number 1 is no codec text
    host.service.script("/y.ts", info_int={I.sVideoWidth: 0, I.sVideoType: -1})
    host.session.nav.playService(eServiceReference(4097, 0, "/y.ts"))
    d.iServiceInfo_fallback()
    assert d["iService"].getText() == "  |  hevc"
    host.session.deleteDialog(d)


def test_fallback_without_the_codec_table():
    run_fresh(_codec_table_absent, {"KIV_SIM_ABSENT": "Components.Converter.PliExtraInfo"})
