"""Shared by the player menus' tests: what the player hands to its popup list and its message
dialog, recorded while each still runs."""
import json
import os

import pytest

from hostsim.core import map_path
from screen_support import POINTS, TICKS, open_player, scripted, start  # noqa: F401


@pytest.fixture
def popups(kp, monkeypatch):
    """Every KIVdialogPopUpMenuStart of the player, as its keyword arguments."""
    calls = []
    real = kp.KIVplayer.KIVdialogPopUpMenuStart

    def start(self, *a, **kw):
        calls.append(kw)
        return real(self, *a, **kw)
    monkeypatch.setattr(kp.KIVplayer, "KIVdialogPopUpMenuStart", start)
    return calls


@pytest.fixture
def messages(kp, monkeypatch):
    """Every KIVdialogStart of the player as (title, text, ikona, red, YesNo, OK, useBackIMG),
    but the "Loading" notice of its start."""
    calls = []
    real = kp.KIVplayer.KIVdialogStart

    def start(self, duration, title, message, ikona="question", red=False, YesNo=False, OK=False,
              useBackIMG=False, width_offset=0):
        if ikona != "animation":
            calls.append((title, message, ikona, red, YesNo, OK, useBackIMG))
        assert duration == -1 and width_offset == 0
        return real(self, duration, title, message, ikona, red, YesNo, OK, useBackIMG, width_offset)
    monkeypatch.setattr(kp.KIVplayer, "KIVdialogStart", start)
    return calls


def store_points(records):
    path = map_path(POINTS)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(records, f)


def read_points():
    with open(map_path(POINTS)) as f:
        return json.load(f)


def rows_of(call):
    return [tuple(r) for r in call["text_in_rows"]]


def with_subtitles(p, film, delay=0):
    srt = film[:-4] + ".menus.srt"
    with open(srt, "w") as f:
        f.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n")
    p.loadSubs(srt)
    p.setSubsDelay(delay)
    return srt


def play(host, kp, path, title="Film (2019)", *args, script=None, **kwargs):
    """As screen_support.playing, with the service scripted by `script`."""
    scripted(host, path, **(script or {}))
    p = open_player(host, kp, path, title, *args, **kwargs)
    start(host, p)
    host.advance(200)
    return p
