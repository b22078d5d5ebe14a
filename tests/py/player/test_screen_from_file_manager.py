"""The player as a person meets it: OK on a film in the file manager opens it, and Stop goes back
to the file manager with the channel that played before."""
import os
import random

import hostsim.service
import pytest

from menus_support import popups, read_points, rows_of  # noqa: F401  (fixtures)
from screen_support import LONG, TICKS, film_source, workers_done  # noqa: F401  (fixtures)
from file_manager import settled

FOLDER = "/home/root/movies/"


def open_file_manager(host):
    from Components.config import config
    from Plugins.SystemPlugins.FileManagerKIV import main
    fm_settings = config.plugins.filemanagerkiv
    fm_settings.LeftPath.value = FOLDER
    fm_settings.RightPath.value = FOLDER
    fm = host.open(main.KIVmain)
    settled(host)
    return fm


def ok_on_bytes(host, fm, name):
    pane = fm.ACTIVE_LIST
    for i in range(len(pane.fileList)):
        pane.moveToIndex(i)
        if os.fsencode(pane.getFilename() or "") == name:
            host.press("OK")
            return
    raise AssertionError("no row named %r" % name)


def test_ok_on_a_film_in_the_file_manager_plays_it(host, kp, film_source):
    from Components.config import config
    from Plugins.SystemPlugins.FileManagerKIV import main
    folder = host.root.mkdir(FOLDER)
    os.symlink(film_source, os.path.join(folder, "The.Film.2019.1080p.mkv"))
    fm_settings = config.plugins.filemanagerkiv
    fm_settings.LeftPath.value = FOLDER
    fm_settings.RightPath.value = FOLDER
    before = host.session.nav.getCurrentlyPlayingServiceReference()
    fm = host.open(main.KIVmain)
    settled(host)
    pane = fm.ACTIVE_LIST
    pane.moveToIndex([row[0] for row in pane.fileList].index("The.Film.2019.1080p.mkv"))
    host.press("OK")
    p = host.top()
    assert isinstance(p, kp.KIVplayer) and p.fileName == "The.Film.2019.1080p.mkv"
    host.advance(1200)
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and p["title"].getText() == "The Film (2019)"
    assert host.session.nav.getCurrentlyPlayingServiceReference().getPath() == folder + "The.Film.2019.1080p.mkv"
    host.press("STOP")
    host.run_pending()
    assert host.top() is fm and host.session.nav.getCurrentlyPlayingServiceReference() is before
    fm.close()
    host.run_pending()


def test_a_film_the_back_end_cannot_read_says_so_and_goes_back_to_the_file_manager(host, kp):
    from Screens.MessageBox import MessageBox
    folder = host.root.mkdir(FOLDER)
    with open(os.path.join(folder, "Random.mkv"), "wb") as f:
        f.write(random.Random(76).randbytes(64 * 1024))
    before = host.session.nav.getCurrentlyPlayingServiceReference()
    fm = open_file_manager(host)
    ok_on_bytes(host, fm, b"Random.mkv")
    p = host.top()
    assert isinstance(p, kp.KIVplayer) and p.cacheDialog.Shown
    host.advance(1200)
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR
    assert box.text == "This file cannot be played.\nCould not determine type of stream."
    assert p not in host.stack() and host.session.nav.getCurrentlyPlayingServiceReference() is before
    host.press("OK")
    host.run_pending()
    assert host.top() is fm and fm["actions"].enabled
    fm.close()
    host.run_pending()


@pytest.mark.parametrize("name,shown", [
    (b"Caf\xe9.2019.mkv", "Caf\ufffd (2019)"),            # Latin-1, as a FAT stick holds it
    (b"\x8e\x84 Film.mkv", "\ufffd\ufffd Film.mkv"),       # code page 437, as an extraction keeps it
])
def test_a_film_whose_name_is_not_utf8_plays_through_a_link_of_ours_and_keeps_its_points(host, kp, film_source, popups,
                                                                                         monkeypatch, name, shown):
    from Components.config import config
    from Plugins.SystemPlugins.FileManagerKIV import main  # noqa: F401 (its settings)
    config.plugins.filemanagerkiv.usePTN.value = name.startswith(b"Caf")
    folder = host.root.mkdir(FOLDER)
    real = os.fsencode(folder) + name
    os.symlink(film_source, real)
    # what plays is a link named at the start: scripted long as any film, not probed as the short one
    monkeypatch.setattr(hostsim.service, "_probed_fields", lambda ref: {})
    host.service.script(default=True, length=LONG)
    fm = open_file_manager(host)
    ok_on_bytes(host, fm, name)
    p = host.top()
    assert isinstance(p, kp.KIVplayer)
    host.advance(1200)
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and p["title"].getText() == shown
    (played,) = [e for e in host.events("nav.play") if e.path != p.old_service.getPath()]
    link = played.path
    played.path.encode("utf-8")
    assert link.startswith(host.root.map("/tmp/kiv-play/%d/" % os.getpid())) and link.endswith(".mkv")
    assert os.readlink(link) == os.fsdecode(real) and played.name == shown
    # the film is still the file itself: its resume point, its bookmarks, a reload
    assert p.service == os.fsdecode(real)
    host.advance(70 * 1000)
    p.KIVdialogPopUpMenuStart(1, [("Add New Bookmark", "add_bookmark")])
    host.press("OK")
    host.advance(10 * 1000)
    host.press("STOP")
    host.run_pending()
    assert not os.path.lexists(link)
    # the points store takes only valid text: the title's escaped bytes are written out
    key = "Caf\\xe9 (2019)" if name.startswith(b"Caf") else "\\x8e\\x84 Film.mkv"
    assert {e.master_key for e in host.events("outside.stuff.nestedJsonConfigWrite")} == {key}
    record = read_points()[key]
    (bookmark,) = record["bookmarks"]
    assert 70 * TICKS <= bookmark < 71 * TICKS and 80 * TICKS <= int(record["last position"]) < 81 * TICKS
    assert host.top() is fm
    # at the next start the position is offered again and the bookmark listed
    ok_on_bytes(host, fm, name)
    p = host.top()
    host.advance(1400)
    assert p.question == "ResumePlay" and p.cacheDialog["message"].getText().startswith(
        "Do you want to resume this playback?\nResume position at 00:01:20")
    host.press("OK")
    assert host.events("service.seek")[-1].pts == int(record["last position"])
    p.napuniPrikaziPopUpListu("bookmarkMenu")
    assert ("00:01:10", "position_bookmark-%d" % bookmark) in rows_of(popups[-1])
    host.press("EXIT")
    host.press("STOP")
    host.run_pending()
    assert host.top() is fm
    assert {e.master_key for e in host.events("outside.stuff.nestedJsonConfigRead")} == {key}
    assert {e.master_key for e in host.events("outside.stuff.nestedJsonConfigWrite")} == {key}
    fm.close()
    host.run_pending()


def test_where_the_links_folder_is_a_file_the_film_whose_name_is_not_utf8_says_why_it_does_not_play(
        host, kp, film_source):
    from Screens.MessageBox import MessageBox
    folder = host.root.mkdir(FOLDER)
    os.symlink(film_source, os.fsencode(folder) + b"Caf\xe9.mkv")
    taken = host.root.map("/tmp/kiv-play")
    os.makedirs(os.path.dirname(taken), exist_ok=True)
    with open(taken, "w") as f:
        f.write("theirs")
    before = host.session.nav.getCurrentlyPlayingServiceReference()
    fm = open_file_manager(host)
    ok_on_bytes(host, fm, b"Caf\xe9.mkv")
    host.advance(1200)
    host.run_pending()
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR and box.text == (
        "This file cannot be played: its name is not UTF-8, so it plays through a link in /tmp/kiv-play, "
        "and /tmp/kiv-play is not a folder.")
    assert host.session.nav.getCurrentlyPlayingServiceReference() is before
    assert open(taken).read() == "theirs"
    host.press("OK")
    assert host.top() is fm
    host.take_errors()
    fm.close()
    host.run_pending()
