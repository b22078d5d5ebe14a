"""The links through which a film or song whose name is not UTF-8 plays: what a run cut short left
goes when a module that plays starts; where /tmp/kiv-play is not a folder of ours, nothing is
written there and the user reads why the file does not play. Nothing here imports the modules at
the top: the fresh cases import them."""
import os
import subprocess
import sys

import pytest

from fresh import run_fresh

LATIN1_SONG = b"caf\xe9.mp3"
LATIN1_FILM = b"Caf\xe9.mkv"


def gone_pid():
    gone = subprocess.Popen(["true"])
    gone.wait()
    return gone.pid


def fresh_leftovers_go_at_the_start():
    import importlib

    import hostsim
    base = os.path.join(os.environ["KIV_ROOT"], "tmp/kiv-play")
    os.makedirs(base, mode=0o700)
    os.chmod(base, 0o700)
    left, running = ["%s/%d" % (base, pid) for pid in (gone_pid(), os.getppid())]
    for folder in (left, running):
        os.mkdir(folder, 0o700)
        os.symlink("/media/usb/old.mkv", folder + "/0123456789abcdef.mkv")
    hostsim.start().reset()
    importlib.import_module(os.environ["KIV_PLAYS"])
    assert not os.path.lexists(left)
    assert os.path.islink(running + "/0123456789abcdef.mkv")


@pytest.mark.parametrize("module", ["Plugins.SystemPlugins.FileManagerKIV.main", "Tools.KIVplayer.kivplayer"])
def test_what_a_run_cut_short_left_goes_when_a_module_that_plays_starts(module):
    run_fresh(fresh_leftovers_go_at_the_start, {"KIV_PLAYS": module})


def taken_as(kind, root):
    """/tmp/kiv-play as someone else laid it: a link to a folder of theirs, or a file. Gives what
    must stay as it is: each path under the folder with its bytes."""
    base = root.map("/tmp/kiv-play")
    theirs = root.mkdir("/home/theirs/")
    os.makedirs(base.rsplit("/", 1)[0], exist_ok=True)
    for folder in (gone_pid(), os.getpid()):
        os.makedirs(theirs + "%d" % folder)
        with open(theirs + "%d/0123456789abcdef.mkv" % folder, "w") as f:
            f.write("theirs")
    if kind == "a link":
        os.symlink(theirs, base)
    else:
        with open(base, "w") as f:
            f.write("theirs")

    def contents():
        found = {}
        for top in (theirs, base):
            for folder, _, names in os.walk(top):
                for name in names:
                    found[os.path.join(folder, name)] = open(os.path.join(folder, name), "rb").read()
        return found
    return contents


WORDS = {
    "a link": "This file cannot be played: its name is not UTF-8, so it plays through a link in /tmp/kiv-play, "
              "and /tmp/kiv-play is a link, not a folder of its own.",
    "a file": "This file cannot be played: its name is not UTF-8, so it plays through a link in /tmp/kiv-play, "
              "and /tmp/kiv-play is not a folder.",
}


@pytest.mark.parametrize("kind", ["a link", "a file"])
@pytest.mark.parametrize("way", ["song", "film without the player"])
def test_where_the_links_folder_is_not_ours_nothing_goes_there_and_the_user_reads_why(host, fm, messages,
                                                                                    monkeypatch, way, kind):
    from actions_support import LEFT, error, select_bytes
    if way != "song":
        monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", None)
    contents = taken_as(kind, host.root)
    before = contents()
    name = LATIN1_SONG if way == "song" else LATIN1_FILM
    open(os.fsencode(host.root.map(LEFT)) + name, "wb").write(b"x")
    fm["list_left"].refresh()
    select_bytes(fm, name)
    host.press("OK")
    assert messages == [error(WORDS[kind])]
    assert host.top() is fm and not host.events("nav.play") and not host.events("outside.mp")
    assert contents() == before


@pytest.mark.parametrize("media_player", ["none", "fails"])
def test_a_link_made_for_a_media_player_that_does_not_open_goes_at_once(host, fm, monkeypatch, media_player):
    from actions_support import LEFT, select_bytes

    def try_open_mp(*args):
        if media_player == "fails":
            raise RuntimeError("no skin for it")
        return None
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", None)
    monkeypatch.setattr(fm, "tryOpenMP", try_open_mp)
    open(os.fsencode(host.root.map(LEFT)) + LATIN1_FILM, "wb").write(b"x")
    fm["list_left"].refresh()
    select_bytes(fm, LATIN1_FILM)
    host.press("OK")
    if media_player == "fails":
        host.take_errors()
    assert host.top() is fm
    assert os.listdir(host.root.map("/tmp/kiv-play")) == []
