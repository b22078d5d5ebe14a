"""What a 32-bit box meets and a 64-bit machine never does: a film of 5 GiB, a text of 4 GiB, a
disk of more than 4 TiB and a time after 2038. Run on every interpreter; on the armhf build under emulation they
are the cases that tell whether the modules see such a file, disk and time whole."""
import datetime
import os
import resource
import struct
import zoneinfo

import pytest

from hostsim import map_path
from Plugins.SystemPlugins.FileManagerKIV import main, ticker

from actions_support import LEFT, RIGHT, answer, choose, from_menu, mounted, select

GIB = 1 << 30
FILM = "Film.2019.mkv"


@pytest.fixture
def film(fm):
    """A sparse film of 5 GiB in the left pane (it takes no disk), removed after the test."""
    path = map_path(LEFT) + FILM
    disk = os.statvfs(map_path(LEFT))
    if disk.f_bavail * disk.f_frsize < 64 << 20:
        pytest.skip("less than 64 MiB free for a sparse film")
    with open(path, "wb") as f:
        f.truncate(5 * GIB)
    if os.stat(path).st_blocks * 512 > 1 << 20:
        os.remove(path)
        pytest.skip("this file system keeps no sparse files")
    fm["list_left"].refresh()
    select(fm, FILM)
    yield path
    for folder in (LEFT, RIGHT):
        if os.path.exists(map_path(folder) + FILM):
            os.remove(map_path(folder) + FILM)


@pytest.fixture
def big_text(fm):
    """A text of 4 GiB and 19 bytes in the left pane: a first line, then a hole (no disk taken)."""
    path = map_path(LEFT) + "notes.txt"
    with open(path, "wb") as f:
        f.write(b"the first line\n")
        f.truncate(4 * GIB + 19)
    if os.stat(path).st_blocks * 512 > 1 << 20:
        os.remove(path)
        pytest.skip("this file system keeps no sparse files")
    fm["list_left"].refresh()
    select(fm, "notes.txt")
    yield path
    os.remove(path)


@pytest.fixture
def memory_of_a_box():
    """An address space too small for 4 GiB on a 64-bit machine too (a 32-bit build has one)."""
    if struct.calcsize("P") == 4:
        yield
        return
    with open("/proc/self/status") as f:
        used = next(int(line.split()[1]) * 1024 for line in f if line.startswith("VmSize:"))
    limits = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (used + GIB, limits[1]))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_AS, limits)


def test_a_text_of_4_gib_asks_first_then_is_refused_whole(host, fm, big_text, messages, memory_of_a_box):
    from_menu(host, fm, "open_as_text")
    assert messages == [(-1, "Confirm", "This file is to big: 4.0 GiB. Are you sure? Your box may be blocked "
                         "for a while", "error", False, True)]
    answer(host, yes=True)
    viewer = host.top()
    assert isinstance(viewer, main.KIVPreviewTextFile)
    host.join_threads("openFile")
    # never its first bytes as the whole: one edit and a save would cut the file to them
    assert viewer.cacheDialog.Shown and viewer.cacheDialog["imgname"].getText() == "Error"
    assert viewer.cacheDialog["message"].getText() == "This file is too large to be shown: 4.0 GiB."
    assert viewer.list == [] and viewer.getTitle() == ""
    for key in ("OK", "GREEN", "EXIT"):
        host.press(key)
    assert host.top() is fm
    assert os.stat(big_text).st_size == 4 * GIB + 19 and not os.path.exists(big_text + ".bak")


def test_the_build_has_the_word_size_of_the_interpreter():
    # the image's modules and the interpreter that loads them are built for one machine
    with open(main.__file__, "rb") as f:
        elf_class = f.read(5)[4]
    assert elf_class == (1 if struct.calcsize("P") == 4 else 2)


def test_a_film_of_5_gib_in_the_pane_and_its_properties(host, fm, film):
    assert FILM in [row[0] for row in fm["list_left"].fileList]
    host.press("INFO")
    choose(host, fm, "get_regular_file_info")
    assert "Size: 5.0 GB" in fm.cacheDialogFileInfo["text"].getText().split("\n")
    host.press("OK")


def test_opening_a_film_of_5_gib_as_text_asks_first(host, fm, film, messages):
    from_menu(host, fm, "open_as_text")
    assert messages == [(-1, "Confirm", "This file is to big: 5.0 GiB. Are you sure? Your box may be blocked "
                         "for a while", "error", False, True)]
    answer(host, yes=False)
    assert host.top() is fm


def test_a_film_of_5_gib_copies_with_its_progress(host, fm, film):
    ticker.hold = True
    from_menu(host, fm, "copy")
    answer(host, yes=True)
    assert ticker.isWorking is True
    assert fm.cacheDialogDownload["text"].getText() == "Copying " + FILM
    ticker.release()
    host.join_threads(ticker.THREAD_NAME)
    host.join_threads("refresh")
    host.join_threads("listPane")                  # the panes are listed on workers
    assert ticker.last_error is None
    assert os.stat(map_path(RIGHT) + FILM).st_size == 5 * GIB
    assert FILM in [row[0] for row in fm["list_right"].fileList]


def test_ok_on_a_film_of_5_gib_plays_it(host, fm, film):
    import Tools.KIVplayer.kivplayer as kp
    saved = {n: getattr(kp, n) for n in ("global_movie_path", "SUBTITLES_NEED_REFRESH", "IS_SEEKED")}
    try:
        # zeros are no film to the probe: the service is scripted as one that plays
        host.service.script(film, length=90 * 60 * 90000, start_delay=500)
        host.press("OK")
        player = host.top()
        assert isinstance(player, kp.KIVplayer) and player.fileName == FILM
        host.advance(1200)
        assert player.state == kp.InfoBarSeek.SEEK_STATE_PLAY
        assert host.session.nav.getCurrentlyPlayingServiceReference().getPath() == film
        host.press("STOP")
        host.run_pending()
        assert host.top() is fm
    finally:
        for name, value in saved.items():
            setattr(kp, name, value)


def test_a_disk_of_more_than_4_tib_shows_its_size(host, tmp_path):
    import Plugins.Extensions.tManager.KIVinfo as K
    host.root.write("/proc/filesystems", "\text4\n\ttmpfs\n")
    host.root.write("/proc/mounts", "/dev/root / ext4 rw 0 0\n/dev/sda1 /media/hdd ext4 rw 0 0\n")
    disk = host.root.mkdir("/media/hdd")
    # 20 TiB: more blocks of 4 KiB than a 32-bit count holds, and no memory taken while empty
    with mounted(disk, size="20t"):
        info = host.open(K.KIVinfo)
        info.storage()
        lines = info["myText"].getText().split("\n")
        host.answer(None, K.KIVinfo)
    assert "/media/hdd (/dev/sda1) - Total: 20.0 TB - Free: 20.0 TB" in lines


@pytest.mark.usefixtures("fixed_zone")
@pytest.mark.parametrize("day,hour_minute", [
    ((2040, 6, 15, 18, 45), (7, 5)),
    ((2106, 2, 8, 12, 0), (23, 59)),      # past an unsigned 32-bit count too
])
def test_a_time_after_2038(host, day, hour_minute):
    from Plugins.Extensions.tManager.clockentry import JBClockentry
    zone = zoneinfo.ZoneInfo("Europe/Belgrade")
    date = datetime.datetime(*day, tzinfo=zone).timestamp()
    expected = datetime.datetime(*day[:3], *hour_minute, tzinfo=zone).timestamp()
    dlg = host.open(JBClockentry)
    assert dlg.getTimestamp(date, list(hour_minute)) == expected
    host.answer((False,), JBClockentry)
