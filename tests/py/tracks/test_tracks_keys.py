"""The keys of the track menu: the focus between its two lists, the page switch, acting on
settings rows, numbers, colours, volume and Exit."""
import pytest

from trackmedia import play
from trackplayer import Player, settings_labels

THREE = [("eng", "AC3"), ("hrv", "AAC"), ("deu", "DTS")]


@pytest.fixture
def closed():
    """The close values the screen's opener receives."""
    return []


@pytest.fixture
def screen(host, tm, closed):
    """The audio page over a film with three tracks and two settings rows (DTS downmix and the
    audio channel)."""
    play(host, "/media/hdd/movie/three.mkv", tracks=THREE)
    host.box_info["CanDownmixDTS"] = True
    return host.open_with_callback(closed.append, tm.AudioSelection, host.open(Player))


def hint_shown(s):
    return [s[n].visible for n in ("switchdescription", "key_left", "key_right")]


def test_focus_moves_between_the_lists(host, tm, screen, closed):
    s = screen
    host.press("DOWN")
    host.press("DOWN")
    host.press("DOWN")                                   # the last stream row wraps to the first
    assert s["streams"].getIndex() == 0 and s.focus == tm.FOCUS_STREAMS
    host.press("UP")                                     # first stream row: to the settings, last row
    assert s.focus == tm.FOCUS_CONFIG and s["config"].getCurrentIndex() == 1
    assert hint_shown(s) == [False] * 3 and s["config"].instance._selection_enabled is True
    assert s["streams"].style == "notselected" and s["streams"].getIndex() == 0
    host.press("UP")
    assert s.focus == tm.FOCUS_CONFIG and s["config"].getCurrentIndex() == 0
    host.press("UP")                                     # the settings list never hands the focus up
    assert s.focus == tm.FOCUS_CONFIG and s["config"].getCurrentIndex() == 1
    host.press("UP")
    host.press("DOWN")
    assert s.focus == tm.FOCUS_CONFIG and s["config"].getCurrentIndex() == 1
    host.press("DOWN")                                   # the last settings row: back to the streams
    assert s.focus == tm.FOCUS_STREAMS and hint_shown(s) == [True] * 3
    assert s["config"].instance._selection_enabled is False and s["streams"].style == "default"
    host.press("DOWN")
    host.press("UP")                                     # a later stream row: the previous one
    assert s["streams"].getIndex() == 0 and s.focus == tm.FOCUS_STREAMS
    host.press("EXIT")
    assert closed == [0]


def test_up_towards_an_empty_settings_list_keeps_the_focus(host, tm):
    play(host, "/media/hdd/movie/plain.mkv", tracks=THREE, channel=False)
    s = host.open(tm.AudioSelection)
    assert settings_labels(s) == []
    host.press("UP")
    assert s.focus == tm.FOCUS_STREAMS and s["streams"].getIndex() == 0
    host.press("EXIT")


@pytest.mark.parametrize("key", ["LEFT", "RIGHT"])
def test_left_and_right_switch_the_page_with_the_stream_focus(host, tm, screen, key):
    s = screen
    host.press(key)
    assert s.settings.menupage.value == "subtitles" and s.getTitle() == "Subtitle selection"
    assert s.focus == tm.FOCUS_STREAMS and s["streams"].list == [] and settings_labels(s) == []
    host.press(key)
    assert s.settings.menupage.value == "audio" and len(s["streams"].list) == 3
    host.press("EXIT")


@pytest.mark.parametrize("action", ["audioSelection", "subtitleSelection"])
def test_the_audio_and_subtitle_keys_switch_the_page_in_either_focus(host, screen, action):
    s = screen
    host.send(action)
    assert s.settings.menupage.value == "subtitles"
    host.send("audioSelection" if action == "subtitleSelection" else "subtitleSelection")
    host.press("UP")
    host.send(action)
    assert s.settings.menupage.value == "subtitles"
    host.press("EXIT")


def test_settings_rows_step_with_left_right_and_ok(host, screen):
    from Components.config import config
    s = screen
    host.press("UP")
    host.press("UP")                                     # DTS downmix
    host.press("RIGHT")
    assert config.av.downmix_dts.value is True
    host.press("OK")                                     # as Right
    assert config.av.downmix_dts.value is False
    host.press("LEFT")
    assert config.av.downmix_dts.value is True and host.top() is s
    host.press("EXIT")


def test_colour_keys(host, tm, screen):
    from Components.config import config
    s = screen
    assert [s[k].getBoolean() for k in ("key_red", "key_green", "key_yellow", "key_blue")] == \
        [True, True, False, False]
    assert s.keyYellow() == 0 and s.keyBlue() == 0
    host.press("YELLOW")                                 # off: the key goes on, nothing happens
    host.press("RED")                                    # the first row, from the stream focus
    assert config.av.downmix_dts.value is True
    assert s.focus == tm.FOCUS_STREAMS and s["config"].instance._selection_enabled is False
    assert s.settings.menupage.value == "audio" and s["config"].getCurrentIndex() == 0
    host.press("GREEN")                                  # the channel row: right of stereo
    assert host.events("service.channel")[-1].index == 2
    host.press("EXIT")


@pytest.mark.parametrize("digit,rows,chosen", [("3", 2, None), ("3", 3, 2), ("1", 3, 0), ("9", 3, None)])
def test_number_keys_with_the_stream_focus(host, tm, digit, rows, chosen):
    play(host, "/media/hdd/movie/n.mkv", tracks=THREE[:rows])
    closed = []
    host.open_with_callback(closed.append, tm.AudioSelection)
    host.press(digit)
    tracks = [e.index for e in host.events("service.track")]
    if chosen is None:
        assert tracks == [] and closed == []
        host.press("EXIT")
    else:
        assert tracks == [chosen] and closed == [0]


def test_a_number_key_with_the_settings_focus_acts_on_the_settings_row(host, screen):
    from Components.config import config
    s = screen
    host.press("UP")
    host.press("UP")                                     # DTS downmix
    host.press("2")
    assert s["streams"].getIndex() == 1 and config.av.downmix_dts.value is True
    assert host.events("service.track") == [] and host.top() is s
    host.press("EXIT")


def test_volume_keys(host, screen):
    from Components.VolumeControl import VolumeControl
    for key in ("VOL+", "VOL-", "MUTE"):                 # the keymap gives them in GlobalActions
        host.press(key)
    assert host.volume.calls == ["volUp", "volDown", "volMute"]
    VolumeControl.instance = None
    host.send("volumeUp")                                # no volume control: nothing
    assert host.top() is screen
    host.press("EXIT")


def test_ok_on_an_empty_stream_list_keeps_the_screen(host, tm):
    host.session.nav.stopService()
    s = host.open(tm.AudioSelection)
    host.press("OK")
    assert host.top() is s
    host.press("EXIT")


def test_ok_on_an_audio_row_without_a_service_is_ignored(host, tm, screen, closed):
    s = screen
    host.session.nav.stopService()
    host.press("OK")
    assert host.top() is s and host.events("service.track") == [] and closed == []
    host.press("EXIT")


def test_keys_on_a_settings_list_that_emptied(host, tm, screen):
    s = screen
    host.press("UP")                                     # settings focus on the audio page
    host.send("subtitleSelection")                       # the subtitle page has no settings row here
    assert settings_labels(s) == [] and s.focus == tm.FOCUS_CONFIG
    for key in ("RIGHT", "OK", "LEFT", "RED"):
        host.press(key)
    assert host.top() is s and s.settings.menupage.value == "subtitles"
    host.press("DOWN")                                   # back to the streams
    assert s.focus == tm.FOCUS_STREAMS
    host.press("EXIT")
