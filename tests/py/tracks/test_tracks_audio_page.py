"""The audio page: the tracks of a real film, the placeholder without a service, the languages,
the colour keys, the audio-menu plugins, choosing a track and the refresh on service events."""
import pytest

from trackmedia import play
from trackplayer import Player, PluginPlayer, settings_labels, stream_texts


def deliver(screen, event_name):
    """An event of the current service to the screen's tracker, as the host delivers it."""
    from Components.ServiceEventTracker import TRACKERS
    from enigma import iPlayableService
    event = getattr(iPlayableService, event_name)
    for t in list(TRACKERS):
        if t.screen is screen and event in t.eventmap:
            t.eventmap[event]()


def test_the_tracks_of_a_real_film_and_choosing_one(host, tm, film):
    play(host, film)
    player = host.open(Player)
    closed = []
    s = host.open_with_callback(closed.append, tm.AudioSelection, player)
    assert s.infobar is player and s.getTitle() == "Select audio track"
    assert stream_texts(s) == [("1", "AC3", "English", "X"), ("2", "AAC", "Croatian", "")]
    assert [row[0] for row in s["streams"].list] == [0, 1] and s["streams"].getIndex() == 0
    assert settings_labels(s) == ["Audio Channel"]
    host.press("DOWN")
    host.press("OK")
    assert [e.index for e in host.events("service.track")] == [1]
    assert host.session.nav.getCurrentService().audioTracks().getCurrentTrack() == 1
    assert closed == [0] and host.top() is player


def test_ok_on_audio_track_0_selects_it(host, tm, film):
    service = play(host, film)
    service.audioTracks().selectTrack(1)
    s = host.open(tm.AudioSelection, host.open(Player))
    assert stream_texts(s)[1][3] == "X" and s["streams"].getIndex() == 1
    host.press("1")                                      # the first row, chosen as by OK
    assert [e.index for e in host.events("service.track")] == [1, 0]
    assert service.audioTracks().getCurrentTrack() == 0 and isinstance(host.top(), Player)


def test_no_current_service(host, tm):
    host.session.nav.stopService()
    host.box_info.update({"CanDownmixDTS": True, "CanAutoVolume": True})
    s = host.open(tm.AudioSelection)
    assert s.audioTracks is None and s["streams"].list == [] and s["streams"].getIndex() == 0
    assert settings_labels(s) == ["DTS downmix", "", "Auto Volume Level"]
    assert s["config"].list[1] == ("",)                  # the placeholder, where the channel row would be
    assert [s[k].getBoolean() for k in ("key_red", "key_green", "key_yellow", "key_blue")] == \
        [True, False, True, False]
    host.press("UP")                                     # to the settings list
    host.press("UP")
    assert s["config"].getCurrentIndex() == 1
    host.press("RIGHT")                                  # nothing to act on: ignored
    host.press("OK")
    assert host.top() is s and host.events("config.save") == []
    host.press("EXIT")


def test_placeholder_first_keeps_red_off(host, tm):
    host.session.nav.stopService()
    s = host.open(tm.AudioSelection)
    assert settings_labels(s) == [""] and not s["key_red"].getBoolean() and s.keyRed() == 0
    host.press("RED")
    assert host.top() is s
    host.press("EXIT")


@pytest.mark.parametrize("tracks,current,texts", [
    ([("eng", "AC3"), ("hrv", ""), ("deu", "DTS")], 1,
     [("1", "AC3", "English", ""), ("2", "", "Croatian", "X"), ("3", "DTS", "German", "")]),
    ([("eng/hrv", "AC3")], 5, [("1", "AC3", "English / Croatian", "")]),        # current outside: no marker
    ([("eng / hrv", "AC3"), ("xx", "PCM")], -1, [("1", "AC3", "eng  /  hrv", ""), ("2", "PCM", "xx", "")]),
])
def test_rows_languages_and_marker(host, tm, tracks, current, texts):
    service = play(host, "/media/hdd/movie/scripted.mkv", tracks=tracks)
    service.__dict__["_hs_tracks"] = {"track": current, "channel": 1, "subtitle": None}
    s = host.open(tm.AudioSelection)
    assert stream_texts(s) == texts
    assert s["streams"].getIndex() == (current if 0 <= current < len(tracks) else 0)
    host.press("EXIT")


def test_colour_keys_stand_for_the_first_four_rows(host, tm, film):
    play(host, film)
    host.box_info.update({c: True for c in ("CanDownmixAC3", "CanDownmixDTS", "CanDownmixAAC", "CanDownmixAACPlus")})
    s = host.open(tm.AudioSelection)
    assert len(settings_labels(s)) == 5
    assert [s[k].getBoolean() for k in ("key_red", "key_green", "key_yellow", "key_blue")] == [True] * 4
    host.press("RIGHT")                                  # the subtitle page: only the rows of that page count
    assert [s[k].getBoolean() for k in ("key_red", "key_green", "key_yellow", "key_blue")] == [False] * 4
    host.press("EXIT")


def test_audio_menu_plugins(host, tm, film):
    from Components.PluginComponent import plugins
    from Plugins.Plugin import PluginDescriptor
    where = PluginDescriptor.WHERE_AUDIOMENU
    equaliser = PluginDescriptor(name="Equaliser", where=where)
    effect = PluginDescriptor(name="AudioEffect", where=where)
    night = PluginDescriptor(name="Night mode", where=[where])
    for p in (equaliser, effect, night, PluginDescriptor(name="Elsewhere", where=PluginDescriptor.WHERE_PLUGINMENU)):
        plugins.addPlugin(p)
    play(host, film)
    host.box_info["CanBTAudio"] = True
    player = host.open(PluginPlayer)
    s = host.open(tm.AudioSelection, player)
    assert settings_labels(s) == ["Enable BT Audio", "Audio Channel", "Equaliser", "Night mode"]
    action = s["config"].list[2][2]
    assert callable(action) and type(action).__name__ == "PluginCaller"
    assert action("ignored", key=1) is None and player.plugins_run == [equaliser]
    host.press("YELLOW")                                 # the third row from the stream focus
    assert player.plugins_run == [equaliser, equaliser] and s.focus == tm.FOCUS_STREAMS
    host.press("UP")                                     # the settings focus, on the last row
    host.press("RIGHT")
    host.press("OK")
    assert player.plugins_run == [equaliser] * 2 + [night] * 2 and host.top() is s
    host.press("EXIT")
    s = host.open(tm.AudioSelection, host.open(Player))  # no runPlugin: no plugin rows
    assert settings_labels(s) == ["Enable BT Audio", "Audio Channel"]
    host.press("EXIT")


def test_service_information_rebuilds_the_page(host, tm, film):
    service = play(host, film)
    s = host.open(tm.AudioSelection, host.open(Player))
    service.fields["tracks"] = [("hrv", "AAC")]
    deliver(s, "evUpdatedInfo")
    assert stream_texts(s) == [("1", "AAC", "Croatian", "X")]
    service.fields["tracks"] = [("eng", "AC3"), ("xx", None)]
    deliver(s, "evUpdatedInfo")                          # a description the service leaves out reads ""
    assert stream_texts(s) == [("1", "AC3", "English", "X"), ("2", "", "xx", "")]
    host.press("EXIT")


def test_a_service_that_changed_since_the_last_build(host, tm, film):
    play(host, film)
    s = host.open(tm.AudioSelection, host.open(Player))
    stale = s.audioTracks
    other = play(host, "/media/hdd/movie/other.mkv", tracks=[("eng", "AC3"), ("deu", "AC3"), ("fra", "AC3")])
    host.press("DOWN")
    host.press("OK")                                     # to the interface asked now, not the stale one
    assert other.audioTracks().getCurrentTrack() == 1 and stale.getCurrentTrack() == 0
