"""The player screen's external subtitles: the delay keys with their limits and the offset
display's texts, and the subtitle file found beside the film."""
import os

import pytest

from fresh import run_fresh
from screen_support import film, film_source, playing, workers_done  # noqa: F401

SRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n"
VTT = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n"


@pytest.fixture
def loaded(host, kp, film):
    """A player playing with a subtitle file loaded, the offset display's texts recorded."""
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    p = playing(host, kp, film)
    texts = []
    show = p.dialogSubsOffset.setStatus
    p.dialogSubsOffset.setStatus = lambda text: (texts.append(text), show(text))
    return p, texts


@pytest.mark.parametrize("start,key,delay,text", [
    (0, "PAGE-", 200, "Delayed by: 200:neg"),
    (0, "CH-", 200, "Delayed by: 200:neg"),
    (0, "PAGE+", -200, "Ahead by: 200:pos"),
    (-400, "CH-", -200, "Ahead by: 200:neg"),
    (400, "CH+", 200, "Delayed by: 200:pos"),
    (200, "PAGE+", 0, ": 0:pos"),
    (59800, "PAGE-", 60000, "Delayed by: 60000:neg"),
    (60000, "PAGE-", 60000, "Delayed by: 60000:neg"),
    (-59800, "PAGE+", -60000, "Ahead by: 60000:pos"),
    (-60000, "PAGE+", -60000, "Ahead by: 60000:pos"),
])
def test_delay_keys(host, loaded, start, key, delay, text):
    p, texts = loaded
    p.setSubsDelay(start)
    host.press(key)
    assert p.getSubsDelay() == delay and texts == [text] and not p.shown


@pytest.mark.parametrize("how", ["press", "hold"])
@pytest.mark.parametrize("key", ["NEXT", "PREVIOUS"])
def test_next_and_previous_leave_the_delay_alone(host, loaded, key, how):
    # the receiver gives them "nextBouquet"/"prevBouquet" in EPGSelectActions
    p, texts = loaded
    p.setSubsDelay(400)
    getattr(host, how)(key)
    assert p.getSubsDelay() == 400 and texts == []


def test_the_labels_are_translated_but_not_at_the_limit(host, loaded):
    p, texts = loaded
    host.translation("mark")
    p.setSubsDelay(59600)
    host.press("PAGE-")
    host.press("PAGE-")
    host.press("PAGE-")
    assert texts == ["\u00abDelayed by\u00bb: 59800:neg", "\u00abDelayed by\u00bb: 60000:neg", "Delayed by: 60000:neg"]
    assert p.dialogSubsOffset["status"].getText() == "\u00abDelayed by\u00bb 59.8s"


def test_showing_the_delay_without_changing_it(host, loaded):
    p, texts = loaded
    p.setSubsDelay(1400)
    p.subsDelayPlus(zero=True)
    assert p.getSubsDelay() == 1400 and texts == ["Delayed by: 1400:neg"] and p.dialogSubsOffset.Shown


def test_without_loaded_subtitles_the_keys_do_nothing(host, kp, film):
    p = playing(host, kp, film)
    host.press("PAGE-")
    assert p.shown and not p.dialogSubsOffset.Shown and not host.events("outside.subtitles.setSubsDelay")


def _without_the_plugin_the_keys_say_so():
    import hostsim
    host = hostsim.start()
    host.reset()
    import Tools.KIVplayer.kivplayer as kp
    from Components.config import config
    config.plugins.kivplayer.checkifstreamexists.value = False
    p = host.open(kp.KIVplayer, "/media/hdd/Film.mkv", "Film")
    host.advance(1400)
    for call in (lambda: host.press("CH-"), lambda: p.subsDelayPlus(zero=True)):
        call()
        m = p.cacheDialog
        assert m.Shown and m["imgname"].getText() == "Information" and m.pitanjeOK
        assert m["message"].getText() == "SubsSupport doesn't exists. Please install it first."
        host.press("OK")
        assert not m.Shown
    p.close()
    host.run_pending()
    host.join_threads()


def test_without_the_plugin_the_keys_say_so():
    run_fresh(_without_the_plugin_the_keys_say_so, {"KIV_SIM_SUBSSUPPORT": "absent"})


# ---------------------------------------------------------------- the subtitle file beside the film

@pytest.mark.parametrize("folder,film_name,files,convert,chosen", [
    ("movie", "Film.mkv", ["Film.vtt", "Film.en.srt", "Film.srt"], True, "Film.srt"),
    ("movie", "Film.mkv", ["Film.vtt"], True, "Film.srt"),
    ("movie", "Film.mkv", ["Film.vtt"], False, "Film.vtt"),
    ("movie", "Film.mkv", ["Film.en.vtt"], True, "Film.srt"),         # whatever the converter named its file
    ("movie", "Film.mkv", ["Film.sub", "Film.txt"], True, "Film.sub"),
    ("movie", "Film.mkv", ["Film.SRT", "Other.srt", "Film.nfo"], True, ""),
    ("subs", "Film.mkv", ["Film.vtt"], False, "Film.vtt"),             # the film is never its own subtitle
    ("movie", "Film [1080p].mkv", ["Film [1080p].srt", "Film 1.srt"], True, "Film [1080p].srt"),
    ("movie", "Film*.mkv", ["Film*.srt", "Film 2.srt"], True, "Film*.srt"),
])
def test_the_subtitle_file_beside_the_film(host, kp, film, tmp_path, folder, film_name, files, convert, chosen):
    from Components.config import config
    config.plugins.kivplayer.convertvtt.value = convert
    p = playing(host, kp, film)
    d = tmp_path / folder
    d.mkdir(exist_ok=True)
    (d / film_name).write_bytes(b"film")
    for name in files:
        (d / name).write_text(VTT if name.endswith("vtt") else SRT)
    got = p.getAllLocalSubtitles(movie_path_and_filename=str(d / film_name))
    assert got == (str(d / chosen) if chosen else "")
    converted = host.events("outside.stuff.vtt_to_srt")
    assert bool(converted) is (convert and any(n.endswith(".vtt") for n in files) and chosen == "Film.srt"
                               and "Film.srt" not in files)


def test_a_converted_file_is_found_next_time(host, kp, film, tmp_path):
    p = playing(host, kp, film)
    d = tmp_path / "later"
    d.mkdir()
    (d / "Film.vtt").write_text(VTT)
    assert p.getAllLocalSubtitles(str(d / "Film.mkv")) == str(d / "Film.srt")
    assert (d / "Film.srt").read_text().startswith("1\n00:00:00,000 --> 00:00:01,000")
    assert p.getAllLocalSubtitles(str(d / "Film.mkv")) == str(d / "Film.srt")
    assert len(host.events("outside.stuff.vtt_to_srt")) == 1


def test_sources_without_a_folder_have_no_subtitles(host, kp, film):
    p = playing(host, kp, film)
    assert p.getAllLocalSubtitles("http://host/Film.mkv") == ""
    assert p.getAllLocalSubtitles(os.path.join(os.path.dirname(film), "missing", "Film.mkv")) == ""
    with pytest.raises(TypeError):
        p.getAllLocalSubtitles(None)
