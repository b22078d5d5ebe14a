"""The movie-information overlay: poster, title and description, and the technical line probed
with ffprobe on real files, with the fallback from the service information."""
import os
import re

import pytest
from enigma import eServiceReference, iServiceInformation as I

import hostsim
from media import make_film, make_song
from waits import until

SEP = "  |  "


@pytest.fixture(scope="module")
def media(tmp_path_factory):
    d = tmp_path_factory.mktemp("media")
    return {"film": make_film(d / "Film (2020).mkv", d / "film.srt"), "song": make_song(d / "song.m4a")}


@pytest.fixture
def overlay(kp, hosted):
    """An overlay made the way the player makes it, for the item `path`."""
    def make(path=""):
        kp.global_movie_path = path
        return hosted(kp.KIVPlayerSpoilerInfos)
    return make


@pytest.fixture
def fake_ffprobe(host, tmp_path, monkeypatch):
    """`ffprobe` on PATH is the scripted fake tool; returns the scripting function."""
    folder = tmp_path / "fakebin"
    folder.mkdir()
    from fresh import SIM_BIN
    os.symlink(os.path.join(SIM_BIN, "fake-tool"), folder / "ffprobe")
    monkeypatch.setenv("PATH", str(folder) + os.pathsep + os.environ["PATH"])
    return lambda rules: host.tools.script("ffprobe", rules)


def play(host, path, **fields):
    host.service.script(path, **fields)
    host.session.nav.playService(eServiceReference(4097, 0, path))


def probed(host, d):
    host.join_threads()
    host.run_pending()
    return d["iService"].getText()


def probe_calls(host):
    return [c["argv"] for c in host.commands() if c.get("tool") == "ffprobe"]


HD_INFO = {"info_int": {I.sVideoWidth: 1280, I.sVideoHeight: 720, I.sFrameRate: 23976, I.sAspect: 3,
                        I.sGamma: 0, I.sVideoType: 1}}


# ---------------------------------------------------------------- showing

def test_construction_and_keys(host, overlay):
    d = overlay()
    assert d.skinName == "KIVplayerSpoilerInfos_corvel" and d.stand_alone is False
    assert d.Shown is False and d.downloadTMDBinfo is True
    assert not hasattr(d, "fetch_movie_info") and d["iService"].getText() == ""
    d["actions"].execBegin()
    assert host.press("UP") is d["actions"] and host.press("DOWN") is d["actions"]
    assert host.press("RED") is None                 # red is no key of its contexts
    d["actions"].execEnd()


def test_start_shows_texts_and_poster(host, overlay, tmp_path):
    d = overlay()
    d.start()
    assert (d["msg"].getText(), d["name"].getText()) == ("", "")
    assert hostsim.pixmap_of(d["cover"]).endswith("/skin/nocover.png")
    assert d.Shown and d.instance.isVisible()
    poster = hostsim.write_png(str(tmp_path / "temp.png"), 20, 30)
    d.start(poster, "A film.", "Film")
    d.start(poster, "A film.", "Film")
    assert (d["msg"].getText(), d["name"].getText()) == ("A film.", "Film")
    assert hostsim.pixmap_of(d["cover"]) == poster
    assert [e.cached for e in host.events("pixmap.load") if e.path == poster] == [False, False]
    d.stop()
    assert d.Shown is False and not d.instance.isVisible() and d["name"].getText() == "Film"


# A poster beside a film on a FAT stick keeps its Latin-1 name: the host's loader is given another
# name for the same file.
@pytest.mark.parametrize("name,write", [(b"plak\xe1t.png", hostsim.write_png), (b"caf\xe9.jpg", hostsim.write_jpeg)])
def test_a_poster_named_in_latin1_is_shown(host, overlay, tmp_path, name, write):
    poster = write(os.fsdecode(os.fsencode(tmp_path) + b"/" + name), 20, 30)
    d = overlay()
    d.start(poster, "A film.", "Film")
    assert d["cover"].instance.pixmap.size == (20, 30)


@pytest.mark.parametrize("cover", ["", "/nowhere/temp.jpg", "not a picture"])
def test_no_usable_poster_shows_the_no_cover_picture(overlay, tmp_path, cover):
    if cover == "not a picture":
        cover = str(tmp_path / "temp.jpg")
        with open(cover, "w") as f:
            f.write("<html>404</html>")
    d = overlay()
    d.start(cover, "x", "y")
    assert hostsim.pixmap_of(d["cover"]).endswith("/skin/nocover.png") and d.Shown


@pytest.mark.parametrize("playing,name", [(True, "Stand-in TV"), (False, "Film")])
def test_film_information_switched_off(host, kp, overlay, playing, name):
    from Components.config import config
    config.plugins.kivplayer.downloadTMDbInfo.value = False
    if not playing:
        host.session.nav.stopService()
    d = overlay()
    d.start("", "A film.", "Film")
    assert d["msg"].getText() == "This info is disabled in player settings. Nothing to show here."
    assert d["name"].getText() == name


# ---------------------------------------------------------------- the technical line

@pytest.mark.usefixtures("user_language")
def test_real_film_gives_its_line(host, overlay, media):
    d = overlay(media["film"])
    assert d.fetch_movie_info.daemon and re.match(r"Thread-\d+", d.fetch_movie_info.name)
    line = probed(host, d)
    assert re.fullmatch(r"320x240 \| 4:3 \| 25\.000 \| h264 \| 8-bit \| SDR( \| \d+\.\d+ Mbps)?", line), line


def test_real_file_without_video_writes_nothing(host, overlay, media):
    play(host, media["song"], **HD_INFO)
    d = overlay(media["song"])
    assert probed(host, d) == ""
    host.advance(1000)
    assert d["iService"].getText() == ""


@pytest.mark.parametrize("rules", [
    [{"match": "-print_format", "exit": 1}],
    [{"match": "-print_format", "stdout": "{not json"}],
    [{"match": "-version", "exit": 1}],
])
def test_failed_probe_falls_back_to_the_service_information(host, overlay, fake_ffprobe, rules):
    fake_ffprobe(rules)
    item = "/media/hdd/movie/Film.mkv"
    play(host, item, **HD_INFO)
    d = overlay(item)
    assert probed(host, d) == "1280x720" + SEP + "16:9" + SEP + "24 fps" + SEP + "SDR" + SEP + "avc"
    assert probe_calls(host)[0] == ["-version"]


def test_a_probe_found_in_the_box_folders_is_not_asked_for_its_version(host, overlay, fake_ffprobe, media):
    host.root.write("/usr/bin/ffprobe", "")
    fake_ffprobe([{"match": "-print_format", "exit": 1}])
    d = overlay(media["film"])
    probed(host, d)
    assert probe_calls(host) == [["-v", "quiet", "-print_format", "json", "-show_streams", "-show_format",
                                  media["film"]]]


def test_no_probe_at_all_falls_back(host, overlay, tmp_path, monkeypatch):
    empty = tmp_path / "empty"
    empty.mkdir()
    monkeypatch.setenv("PATH", str(empty))
    item = "/media/hdd/movie/Film.mkv"
    play(host, item, **HD_INFO)
    d = overlay(item)
    assert probed(host, d).startswith("1280x720")


def test_the_fallback_waits_for_the_played_item(host, overlay, fake_ffprobe):
    fake_ffprobe([{"match": "-print_format", "exit": 1}])
    item = "/media/hdd/movie/Film.mkv"
    d = overlay(item)                              # the live channel still plays
    assert probed(host, d) == ""
    host.advance(1200)
    assert d["iService"].getText() == ""
    play(host, item, **HD_INFO)
    host.advance(500)
    assert d["iService"].getText().startswith("1280x720")


def test_the_fallback_gives_up_when_the_item_never_plays(host, overlay, fake_ffprobe):
    fake_ffprobe([{"match": "-print_format", "exit": 1}])
    d = overlay("/media/hdd/movie/Other.mkv")
    probed(host, d)
    host.advance(31000)
    assert d["iService"].getText() == ""
    assert not d._KIVPlayerSpoilerInfos__waitTimer.isActive()


def test_a_hanging_probe_is_killed_with_the_overlay(host, kp, fake_ffprobe, tmp_path):
    # a probe that never ends by itself: only the kill lets the worker end within the join's bound
    fake_ffprobe([{"match": "-print_format", "wait_for": str(tmp_path / "never")}])
    kp.global_movie_path = "/media/hdd/movie/Film.mkv"
    d = host.session.instantiateDialog(kp.KIVPlayerSpoilerInfos)
    worker = d.fetch_movie_info
    until(lambda: len(probe_calls(host)) >= 2, "the second probe")
    host.session.deleteDialog(d)
    host.join_threads()
    assert not worker.is_alive()
    host.advance(1000)


# ---------------------------------------------------------------- service information

@pytest.mark.parametrize("info,line", [
    ({"info_int": {I.sVideoWidth: 1920, I.sVideoHeight: 1080, I.sFrameRate: 25000, I.sAspect: 3, I.sGamma: 0,
                   I.sVideoType: 7}}, "1920x1080" + SEP + "16:9" + SEP + "25 fps" + SEP + "SDR" + SEP + "hevc"),
    ({"info_int": {I.sVideoWidth: 720, I.sVideoHeight: 576, I.sFrameRate: 59940, I.sGamma: 2, I.sVideoType: 99},
      "info_str": {I.sAspect: "wide"}}, "720x576" + SEP + "16:9" + SEP + "60 fps" + SEP + "HDR10"),
    ({"info_int": {I.sVideoWidth: 720, I.sVideoHeight: 576, I.sAspect: 9, I.sGamma: -1, I.sVideoType: -1}},
     "720x576" + SEP + "4:3" + SEP + "hevc"),
    ({"info_int": {I.sVideoWidth: 0, I.sVideoType: 1}}, SEP + "avc"),
])
def test_fallback_line_from_the_service(host, overlay, info, line):
    play(host, "/media/hdd/x.ts", **info)
    d = overlay()
    d.iServiceInfo_fallback()
    assert d["iService"].getText() == line


def test_fallback_without_service_or_information_changes_nothing(host, overlay):
    d = overlay()
    d["iService"].setText("before")
    host.session.nav.stopService()
    d.iServiceInfo_fallback()
    play(host, "/media/hdd/x.ts", info=False)
    d.iServiceInfo_fallback()
    assert d["iService"].getText() == "before" and d.info is None


def test_service_information_values(host, overlay):
    play(host, "/media/hdd/x.ts", info_int={I.sAspect: 3}, info_str={I.sTags: "tag"})
    d = overlay()
    assert d.getServiceInfoValue(I.sAspect) == 3
    assert d.getServiceInfoValue(I.sTags) == "tag"
    assert d.getServiceInfoValue(I.sGamma) == "N/A"
    host.session.nav.stopService()
    assert d.getServiceInfoValue(I.sAspect) == "" and d.info is None
