"""Stand-in stage of the player's overlays: the scripted service's seek, pause and information
interfaces, service references, the names the player module binds at load, the player package
and the subtitle plugin's variants, and the video driver's files."""
import json
import os

import pytest
from enigma import eServiceReference, iPlayableService, iServiceInformation as I

import hostsim
from fresh import run_fresh

FILM = "/media/hdd/movie/Film.mkv"


def play(host, key=FILM, **fields):
    if fields:
        host.service.script(key, **fields)
    host.session.nav.playService(eServiceReference(4097, 0, key))
    return host.session.nav.getCurrentService()


# ---------------------------------------------------------------- scripted service

def test_position_runs_on_the_virtual_clock_after_the_start_delay(host):
    s = play(host, length=60 * 90000, start_delay=500)
    seek = s.seek()
    assert seek.getLength() == (-1, 0) and seek.getPlayPosition() == (-1, 0)
    host.advance(500)
    assert seek.getLength() == (0, 60 * 90000) and seek.getPlayPosition() == (0, 0)
    host.advance(1000)
    assert seek.getPlayPosition() == (0, 90000)
    assert seek.seekTo(30 * 90000) == 0 and seek.getPlayPosition() == (0, 30 * 90000)
    seek.seekTo(10 ** 12)
    assert seek.getPlayPosition() == (0, 60 * 90000 - 3600)     # the last position of the film
    seek.seekTo(-5)
    assert seek.getPlayPosition() == (0, 0)
    assert [e.pts for e in host.events("service.seek")] == [30 * 90000, 10 ** 12, -5]


def test_a_film_ends_a_little_below_its_length(host):
    # a receiver's last play position is a frame or so below the length; it stays there
    s = play(host, length=60 * 90000, start_delay=0, end_gap=3600)
    seek = s.seek()
    host.advance(61 * 1000)
    assert seek.getLength() == (0, 60 * 90000) and seek.getPlayPosition() == (0, 60 * 90000 - 3600)
    assert [e for e in host.events("service.event") if e.event == iPlayableService.evEOF]


def test_pause_stops_the_position(host):
    s = play(host, start_delay=0)
    host.advance(1000)
    s.pause().pause()
    host.advance(5000)
    assert s.seek().getPlayPosition() == (0, 90000)
    s.pause().unpause()
    host.advance(1000)
    assert s.seek().getPlayPosition() == (0, 180000)
    assert [e.kind for e in host.events("service") if e.kind != "service.event"] == ["service.pause",
                                                                                      "service.unpause"]


def test_information_and_absent_interfaces(host):
    s = play(host, info_int={I.sVideoWidth: 720}, info_str={I.sTags: "x"})
    info = s.info()
    assert info.getInfo(I.sVideoWidth) == 720 and info.getInfo(I.sFrameRate) == -1
    assert info.getInfo(I.sTags) == -2 and info.getInfoString(I.sTags) == "x" and info.getInfoString(I.sAspect) == ""
    default = play(host, "/media/hdd/other.ts").info()
    assert (default.getInfo(I.sFrameRate), default.getInfo(I.sVideoWidth), default.getInfo(I.sVideoHeight)) == (
        25000, 1920, 1080)
    bare = play(host, "/media/hdd/bare.ts", seek=False, info=False, pause=False)
    assert (bare.seek(), bare.info(), bare.pause()) == (None, None, None)
    assert play(host, "/media/hdd/long.ts", length=None).seek().getLength() == (-1, 0)


def test_scripts_by_reference_and_reset(host):
    ref = eServiceReference(4097, 0, FILM)
    host.service.script(ref.toString(), length=90000)
    host.session.nav.playService(ref)
    host.advance(600)
    assert host.session.nav.getCurrentService().seek().getLength() == (0, 90000)
    with pytest.raises(TypeError):
        host.service.script(FILM, lenght=1)
    host.session.nav.stopService()
    assert host.session.nav.getCurrentService() is None and host.service.current() is None
    host.reset()
    assert host.session.nav.getCurrentService().fields["length"] == 90 * 60 * 90000
    assert host.session.nav.getCurrentService().ref.getName() == "Stand-in TV"


def test_event_and_information_names():
    events = [getattr(iPlayableService, n) for n in dir(iPlayableService) if n.startswith("ev") and n != "evUser"]
    users = [iPlayableService.evUser + n for n in (10, 11, 12)]
    assert len(set(events + users)) == len(events) + 3
    keys = [getattr(I, n) for n in ("sVideoType", "sVideoWidth", "sVideoHeight", "sFrameRate", "sAspect", "sGamma",
                                    "sTags", "sProgressive")]
    assert len(set(keys)) == len(keys) and I.sUser not in keys
    assert (I.resNA, I.resIsString) == (-1, -2)


# ---------------------------------------------------------------- other host names

def test_service_reference_names(host):
    from ServiceReference import ServiceReference
    named = eServiceReference(4097, 0, "/media/hdd/a.mkv")
    named.setName("A film")
    assert ServiceReference(named).getServiceName() == "A film"
    assert ServiceReference(eServiceReference(4097, 0, "/media/hdd/b.mkv")).getServiceName() == "b.mkv"
    assert ServiceReference(hostsim.LIVE_SERVICE).getServiceName() == ""
    live = host.session.nav.getCurrentlyPlayingServiceReference()
    assert ServiceReference(live).getServiceName() == "Stand-in TV" and ServiceReference(live).ref is live


def test_bound_function_and_moving_pixmap(host):
    from Components.Pixmap import MovingPixmap
    from Tools.BoundFunction import boundFunction
    f = boundFunction(lambda *a, **k: (a, k), 1, x=2)
    assert f(3, y=4) == ((1, 3), {"x": 2, "y": 4})
    from Screens.Screen import Screen

    class Bar(Screen):
        skin = '<screen name="Bar" size="100,100"><widget name="cursor" position="1,2" size="5,5"/></screen>'

        def __init__(self, session):
            Screen.__init__(self, session)
            self["cursor"] = MovingPixmap()

    bar = host.open(Bar)
    bar["cursor"].moveTo(10.9, 20, 1)
    assert bar["cursor"].instance.position().x() == 1
    bar["cursor"].startMoving()
    p = bar["cursor"].instance.position()
    assert (p.x(), p.y()) == (10, 20)
    bar.close()
    host.run_pending()


def test_fonts_colours_and_skins(host, tmp_path):
    import enigma
    import skin
    enigma.addFont(str(tmp_path / "none.ttf"), "None", 100, 0)
    assert [w for w in host.take_warnings() if "none.ttf" in w]
    (e,) = host.events("font.add")
    assert (e.alias, e.scale, e.replacement) == ("None", 100, 0)
    assert skin.parseColor("#FFFF00") == enigma.gRGB(0xFFFF00)
    with pytest.raises(skin.SkinError):
        skin.parseColor("yellowish")
    f = tmp_path / "s.xml"
    f.write_text('<skin><screen name="PlayerSummaryTest" size="10,10"/></skin>')
    skin.loadSkin(str(f))
    assert "PlayerSummaryTest" in skin.dom_screens and host.events("skin.load")[0].path == str(f)


def test_codec_table():
    from Components.Converter.PliExtraInfo import codec_data
    assert (codec_data[0], codec_data[1], codec_data[7]) == ("MPEG2", "AVC", "HEVC")


def _codec_table_can_be_absent():
    import hostsim
    hostsim.start()
    try:
        import Components.Converter.PliExtraInfo  # noqa: F401
    except ImportError:
        return
    raise AssertionError("KIV_SIM_ABSENT should hide the converter")


def test_codec_table_absent():
    run_fresh(_codec_table_can_be_absent, {"KIV_SIM_ABSENT": "Components.Converter.PliExtraInfo"})


def test_video_driver_files(host):
    files = hostsim.write_stb_video(xres="500\n", videomode_edid=None)
    assert host.root.read("/proc/stb/vmpeg/0/xres") == "500\n"
    assert host.root.read("/proc/stb/video/videomode") == "1080i50\n"
    assert not host.root.exists("/proc/stb/video/videomode_edid") and "/proc/stb/video/videomode_edid" not in files
    with pytest.raises(KeyError):
        hostsim.write_stb_video(nonsense="1")


def test_skin_pictures_of_packages_outside_the_plugins_folder(host):
    from Screens.Screen import Screen
    from Components.Pixmap import Pixmap

    class Pic(Screen):
        skin = ('<screen name="Pic" size="100,100"><widget name="p" size="8,8" '
                'pixmap="/usr/lib/enigma2/python/Tools/KIVplayer/skin/corvel/images/message/red.png"/></screen>')

        def __init__(self, session):
            Screen.__init__(self, session)
            self["p"] = Pixmap()

    p = host.open(Pic)
    assert hostsim.pixmap_of(p["p"]).endswith("/Tools/KIVplayer/skin/corvel/images/message/red.png")
    p.close()
    host.run_pending()


# ---------------------------------------------------------------- player package

def test_player_package_names_and_settings(host, tmp_path):
    import Tools.KIVplayer as package
    from Tools.KIVplayer import settings, stuff, variable
    from Components.config import config
    assert package._("x") == "x"
    assert os.path.isfile(os.path.join(variable._PLUGIN_PATH, "config.json"))
    p = config.plugins.kivplayer
    assert settings.KIVconfig
    assert (p.default_skin.value, p.localsubtitlepriority.value, p.convertvtt.value, p.downloadTMDbInfo.value,
            p.checkifstreamexists.value, p.TMDbLang.value, p.TMDbTimeout.value, p.streamexiststimeout.value,
            p.checkifalreadywatched.value, p.showunsupportedresolutions.value) == (
        "corvel", True, True, True, True, "original", "5", "3", "1", False)
    f = tmp_path / "c.json"
    f.write_text(json.dumps({"a": 1, "b": {"c": 2}}))
    assert stuff.simpleJsonReadValue(str(f), "dajSVE") == {"a": 1, "b": {"c": 2}}
    assert stuff.simpleJsonReadValue(str(f), "a") == 1
    for bad in (lambda: stuff.simpleJsonReadValue(str(f), "x"),
                lambda: stuff.simpleJsonReadValue(str(tmp_path / "none.json"), "dajSVE")):
        with pytest.raises((KeyError, OSError)):
            bad()


@pytest.mark.parametrize("keys,answer", [
    (["OK"], ("b", "2")),
    (["DOWN", "OK"], ("c", "3")),
    (["EXIT"], None),
    (["GREEN"], ("a", "1")),
    (["0"], ("c", "3")),
    (["9"], None),                      # a key beyond the rows does nothing; EXIT follows
])
def test_chooser(host, keys, answer):
    from Tools.KIVplayer.choose import Choose
    got = []
    host.open_with_callback(got.append, Choose, title="Pick", list=[("a", "1"), ("b", "2"), ("c", "3")],
                            selection=1, keys=["green", "", "0", "1"])
    assert host.top().getTitle() == "Pick"
    for k in keys:
        host.press(k)
    if host.top() is not host.session.infobar:
        host.press("EXIT")
    assert got == [answer]


def test_reload_screen_records(host):
    from Tools.KIVplayer.reload import ReloadPlayer
    r = host.open(ReloadPlayer, FILM, "Film", 5002, "", "", "", "", " ", False)
    (e,) = host.events("outside.reload.open")
    assert e.args == (FILM, "Film", 5002, "", "", "", "", " ", False)
    r.close()
    host.run_pending()


# ---------------------------------------------------------------- subtitle plugin

def _subtitle_plugin_shapes():
    variant = os.environ["KIV_SIM_SUBSSUPPORT"]
    try:
        import Plugins.Extensions.SubsSupport.subtitles as s
    except ImportError:
        assert variant == "absent"
        return
    except RuntimeError:
        assert variant == "broken"
        return
    assert variant in ("full", "partial", "oldapi")
    assert hasattr(s, "SubsStatusScreen") == (variant != "partial")

    class Player(s.SubsSupportStatus, s.SubsSupport):
        pass
    p = Player.__new__(Player)
    if variant == "oldapi":
        try:
            s.SubsSupportStatus.__init__(p, useSubclassKeymap=False)
        except TypeError:
            s.SubsSupportStatus.__init__(p)
            s.SubsSupport.__init__(p, embeddedSupport=True, searchSupport=True)
        else:
            raise AssertionError("the old mix-ins take no useSubclassKeymap")
    else:
        s.SubsSupportStatus.__init__(p, useSubclassKeymap=False)
        s.SubsSupport.__init__(p, embeddedSupport=True, searchSupport=True, useSubclassKeymap=False)
    assert p.selected_subtitle is None and p.subtitle_window.shown is False


@pytest.mark.parametrize("variant", ["full", "absent", "partial", "broken", "oldapi"])
def test_subtitle_plugin_variants(variant):
    run_fresh(_subtitle_plugin_shapes, {"KIV_SIM_SUBSSUPPORT": variant})
