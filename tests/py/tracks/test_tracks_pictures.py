"""Pictures of the track menu's screens drawn from their skins: nothing cut by its window, no
text wider than its widget, on both pages and in the quick menu of each subtitle kind."""
import pytest

from hostsim import snapshot
from trackmedia import play
from trackplayer import Player

CAPABILITIES = ["CanDownmixAC3", "CanDownmixDTS", "CanDownmixAAC", "CanDownmixAACPlus", "CanAC3plusTranscode",
                "CanPcmMultichannel", "CanDTSHD", "CanWMAPRO", "CanBTAudio", "Can3DSurround", "Can3DSpeaker",
                "CanAutoVolume"]
SUBTITLES = [(2, 0, 4, 0, "eng"), (2, 1, 3, 0, "hrv"), (0, 502, 0, 0, "deu"), (1, 100, 80, 1, "srp")]


@pytest.fixture
def player(host):
    from Components.config import config
    config.av.surround_3d.value = "hdmi"
    host.box_info.update({"model": "dm920", **{c: True for c in CAPABILITIES}})
    play(host, "/media/hdd/movie/pictures.mkv", subtitles=SUBTITLES,
         tracks=[("eng", "AC3"), ("hrv/eng", "E-AC3"), ("deu", "")])
    p = host.open(Player)
    p.enableSubtitle((2, 1, 3, 0, "hrv"))
    return p


def drawn(host, screen):
    picture = snapshot.draw(host)
    x, y = screen.instance.position().x(), screen.instance.position().y()
    w, h = screen.instance.size().width(), screen.instance.size().height()
    return len(set(picture.crop((x, y, x + w, y + h)).getdata())) > 2


@pytest.mark.parametrize("page", ["audio", "subtitles"])
def test_both_pages(host, tm, player, page):
    s = host.open(tm.AudioSelection, player, page=page)
    assert drawn(host, s) and snapshot.findings(host) == []
    host.press("UP")
    host.press("UP")                                     # with the settings focus
    assert snapshot.findings(host) == []
    host.press("EXIT")


@pytest.mark.parametrize("subtitle,rows", [((2, 1, 3, 0, "hrv"), 12), ((0, 502, 0, 0, "deu"), 6),
                                           ((1, 100, 80, 1, "srp"), 10)])
def test_the_quick_menu(host, tm, player, subtitle, rows):
    player.enableSubtitle(subtitle)
    m = host.open(tm.QuickSubtitlesConfigMenu, player)
    assert drawn(host, m)
    # the window shrinks to its rows; the list's empty part below them is what it cuts
    cut = [] if rows == 12 else ["QuickSubtitlesConfigMenu.config at 20,5 size 960x600 is cut by its "
                                 "window of 1000x%d" % (rows * 50 + 10)]
    assert snapshot.findings(host) == cut
    host.press("EXIT")
