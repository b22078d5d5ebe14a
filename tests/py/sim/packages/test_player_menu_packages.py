"""Stand-ins that the player menus call: SubsSupport's settings screens, the IMDb plugin's two
screens, the player package's video-filter screen, plugin versions and player flags, the service
tags and the video-filter plugin's files."""
import os
import sys

import pytest

from hostsim.core import map_path
from hostsim.fixtures import VIDEO_ENHANCEMENT, write_video_enhancement


def test_subtitle_plugin_settings_screens(host):
    from Plugins.Extensions.SubsSupport import subtitles
    settings = subtitles.initSubsSettings()
    assert (settings.search.name, settings.external.name) == ("search", "external")
    seeker = subtitles.E2SubsSeeker(host.session, settings.search, True)
    (e,) = host.events("outside.subtitles.E2SubsSeeker")
    assert (e.settings, e.args) == ("search", (True,))
    s = host.open(subtitles.SubsSearchSettings, settings.search, seeker, True)
    assert host.top() is s and s.seeker is seeker
    host.press("EXIT")
    s = host.open(subtitles.SubsSetupExternal, settings.external)
    assert host.top() is s and host.events("outside.subtitles.SubsSetupExternal")[0].settings == "external"
    host.press("EXIT")
    assert host.top() is not s


def test_imdb_plugin_screens_and_its_absence(host, monkeypatch):
    from Plugins.Extensions.IMDbKIV.plugin import KIVimdbConfirmMovie
    s = host.open(KIVimdbConfirmMovie, "tt1", "Please wait...")
    (e,) = host.events("outside.plugin.KIVimdbConfirmMovie")
    assert e.fields == {"imdbID": "tt1", "text": "Please wait..."} and host.top() is s
    host.press("OK")
    assert host.top() is not s
    monkeypatch.setitem(sys.modules, "Plugins.Extensions.IMDbKIV.plugin", None)
    with pytest.raises(ImportError):
        from Plugins.Extensions.IMDbKIV.plugin import KIVimdbAutoStart  # noqa: F401


def test_video_filter_screen(host):
    from Tools.KIVplayer.filters import VideoEnhancementSetup
    s = host.open(VideoEnhancementSetup)
    assert host.events("outside.filters.VideoEnhancementSetup") and host.top() is s
    host.press("EXIT")
    assert host.top() is not s


def test_versions_and_flags_reset_with_the_host(host):
    import Tools.KIVplayer.stuff as stuff
    assert stuff.getPluginVersion("ffmpeg") == "1.0"
    assert (stuff.EXTEPLAYER3_INSTALLED, stuff.GSTPLAYER_INSTALLED) == (False, False)
    stuff.versions["ffmpeg"] = "6.0"
    stuff.EXTEPLAYER3_INSTALLED = stuff.GSTPLAYER_INSTALLED = True
    assert stuff.getPluginVersion("ffmpeg") == "6.0"
    assert host.events("outside.stuff.getPluginVersion")[-1].name == "ffmpeg"
    host.reset()
    assert stuff.getPluginVersion("ffmpeg") == "1.0"
    assert (stuff.EXTEPLAYER3_INSTALLED, stuff.GSTPLAYER_INSTALLED) == (False, False)


def test_service_tags(host):
    from enigma import iServiceInformation
    host.service.script("/m/tags.mkv", info_str={iServiceInformation.sTags: "title=x"})
    from enigma import eServiceReference
    host.session.nav.playService(eServiceReference(4097, 0, "/m/tags.mkv"))
    host.advance(600)
    info = host.service.current().info()
    assert info.getInfo(iServiceInformation.sTags) == -2
    assert info.getInfoString(iServiceInformation.sTags) == "title=x"


def test_video_filter_plugin_files(host):
    assert write_video_enhancement(".pyc", ".py") == [VIDEO_ENHANCEMENT + ".py", VIDEO_ENHANCEMENT + ".pyc"]
    assert os.path.exists(map_path(VIDEO_ENHANCEMENT + ".py")) and not os.path.exists(map_path(VIDEO_ENHANCEMENT + ".pyo"))
    assert write_video_enhancement() == []
    assert not os.path.exists(map_path(VIDEO_ENHANCEMENT + ".py"))
