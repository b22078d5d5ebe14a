"""OK on a file opens it by its type: the player (or the package's media player), the audio
player, the viewers, the install question and the script and archive popups."""
import os
import sys

import pytest

from Components.config import ConfigText
from enigma import eServiceReference
from hostsim import map_path
from waits import held

from Plugins.SystemPlugins.FileManagerKIV import main
from Plugins.SystemPlugins.FileManagerKIV.mp.mp import MediaPlayer

from actions_support import (FM, LEFT, RIGHT, back_to, from_menu, make, popup_rows, save_record_line, select, settled,
                             select_bytes)
from file_manager import open_file_manager

FILES = ["Film.MKV", "show.part1.ts", "song.mp3", "notes.txt", "photo.PNG", ".profile", "name.",
         "README", "tool_1.0_all.ipk", "Fix.PY", "BACKUP.ZIP", "data.tar.gz", "old.rar", "pack.7z"]


@pytest.fixture
def files(fm):
    make(LEFT, files=FILES)
    fm["list_left"].refresh()
    return map_path(LEFT)


def press_ok_on(host, fm, name):
    select(fm, name)
    host.press("OK")


def opened(host):
    return [(e.cls, e.args) for e in host.events("screen.open")]


def test_film_opens_the_player_loaded_at_that_moment(host, fm, files, player):
    press_ok_on(host, fm, "Film.MKV")
    assert player == [(files + "Film.MKV", "Film.MKV", 5002, "", "", "", "", "", True)]
    assert type(host.top()).__name__ == "KIVplayer"


@pytest.mark.parametrize("setting,value,name,backend,ptn", [
    ("player", "4097", "Film.MKV", 4097, True),
    ("TSplayer", "5001", "show.part1.ts", 5001, True),   # several dots: still "ts"
    ("usePTN", False, "Film.MKV", 5002, False),
])
def test_film_settings(host, fm, files, player, setting, value, name, backend, ptn):
    getattr(FM, setting).value = value
    press_ok_on(host, fm, name)
    (film,) = player
    assert (film[2], film[8]) == (backend, ptn)
    assert type(film[2]) is int


@pytest.mark.parametrize("unreadable,name,backend,ptn", [
    ("TSplayer", "show.part1.ts", 1, True),
    ("player", "Film.MKV", 5002, True),
    ("usePTN", "Film.MKV", 5002, True),
])
def test_film_settings_that_cannot_be_read(host, fm, files, player, monkeypatch, unreadable, name,
                                           backend, ptn):
    FM.usePTN.value = False
    monkeypatch.delattr(FM, unreadable)
    press_ok_on(host, fm, name)
    (film,) = player
    assert (film[2], film[8]) == (backend, ptn if unreadable == "usePTN" else False)


def test_a_back_end_that_is_no_number_ends_the_action_in_the_log(host, fm, files, player, monkeypatch,
                                                                capsys):
    monkeypatch.setattr(FM, "player", ConfigText("exteplayer"))
    press_ok_on(host, fm, "Film.MKV")
    assert player == [] and host.top() is fm
    assert "FileManagerKIV - KIVmain.ok: ValueError" in capsys.readouterr().out


def test_an_unreadable_status_setting_ends_the_action_before_anything_opens(host, fm, files, player,
                                                                          monkeypatch, capsys):
    monkeypatch.delattr(FM, "showstatusinplayer")
    for name in ("Film.MKV", "notes.txt", "Fix.PY"):
        press_ok_on(host, fm, name)
    assert player == [] and opened(host)[1:] == [] and not host.events("outside.popup.start")
    assert capsys.readouterr().out.count("FileManagerKIV - KIVmain.ok: AttributeError") == 3


def test_second_title_line_is_the_folder_when_asked_and_reset_at_every_call(host, fm, files, player):
    FM.showstatusinplayer.value = True
    press_ok_on(host, fm, "Film.MKV")
    assert player[0][7] == files.rstrip("/") == main.SUBTILE_FOR_PLAYER
    back_to(host, fm)
    FM.showstatusinplayer.value = False
    press_ok_on(host, fm, "notes.txt")
    assert main.SUBTILE_FOR_PLAYER == ""
    back_to(host, fm)
    press_ok_on(host, fm, "Film.MKV")
    assert player[1][7] == ""


@pytest.mark.parametrize("name,cls,arg", [
    ("notes.txt", "KIVPreviewTextFile", "{path}"),
    ("photo.PNG", "KIVPreviewImageFile", "{path}"),
])
def test_texts_and_pictures_open_in_the_viewers(host, fm, files, name, cls, arg):
    press_ok_on(host, fm, name)
    [(opened_cls, args)] = opened(host)[1:]
    assert (opened_cls, args) == (getattr(main, cls), (files + name,))


def open_notes(host, fm, opening):
    """notes.txt in the text viewer, by OK on its row or by the menu's open-as-text."""
    select(fm, "notes.txt")
    if opening == "ok":
        host.press("OK")
    else:
        from_menu(host, fm, "open_as_text")
    viewer = host.top()
    assert type(viewer) is main.KIVPreviewTextFile
    return viewer


@pytest.mark.parametrize("opening", ["ok", "open_as_text"])
@pytest.mark.parametrize("saves", [True, False])
def test_the_pane_shows_what_a_save_in_the_text_viewer_made(host, fm, files, opening, saves):
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    open_notes(host, fm, opening)
    if saves:
        host.press("GREEN")
        host.answer("changed", VirtualKeyBoard)
    os.remove(files + "song.mp3")                   # gone behind the pane's back meanwhile
    host.press("EXIT")
    if saves:
        host.press("OK")                            # yes, save
    assert host.top() is fm
    settled(host)
    shown = [row[0] for row in fm["list_left"].fileList]
    # the panes are read again after a save, and only then
    assert ("notes.txt.bak" in shown, "song.mp3" in shown) == (saves, not saves)


@pytest.mark.parametrize("opening", ["ok", "open_as_text"])
def test_a_text_left_while_its_save_runs_opens_again_with_what_the_save_wrote(host, fm, files, monkeypatch, opening):
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    holding = held(monkeypatch, "saveFile")
    release = next(holding)
    lines = ["%07d a line of a large log\n" % i for i in range(70000)]     # read and saved on workers
    with open(files + "notes.txt", "w") as f:
        f.writelines(lines)
    open_notes(host, fm, opening)
    host.join_threads("openFile")
    host.press("GREEN")
    host.answer("changed", VirtualKeyBoard)
    host.press("EXIT")
    host.press("OK")                                # yes, save
    host.press("EXIT")                              # and leave while it runs
    assert host.top() is fm
    again = open_notes(host, fm, opening)
    host.run_until(lambda: again.cacheDialog.Shown or again.list, step_ms=50)
    assert again.list == []
    release.set()
    host.join_threads("saveFile")
    host.join_threads("openFile")
    assert again.list == ["changed\n"] + lines[1:]


def test_the_file_manager_removes_what_an_interrupted_save_left_and_nothing_else(host, capsys):
    folder = make(LEFT, files={"notes.txt": "a\n", ".notes.txt.Ab12Cd": "half a save", ".notes.txt.Zz99Yy": "mine"})
    make(RIGHT)
    left, alike = os.path.join(folder, ".notes.txt.Ab12Cd"), os.path.join(folder, ".notes.txt.Zz99Yy")
    program = host.root.write("/usr/bin/enigma2", b"the box's program\n")
    # what a save that never ended leaves: its temporary, and the record of it; and what a forged
    # record says: the box's program by every inode, in the earlier form and in this one
    forged = [b"%d %s" % (inode, os.fsencode(program)) for inode in range(1, 2000)]
    forged += [save_record_line(program), save_record_line(alike, other_disk=True)]
    record = host.root.write("/etc/enigma2/.kiv-save-temporaries",
                             b"".join(line + b"\0" for line in [save_record_line(left)] + forged))
    FM.LeftPath.value, FM.RightPath.value = LEFT, RIGHT
    screen = open_file_manager(host)
    host.join_threads("removeSaveLeftovers")
    assert not os.path.exists(left)
    assert open(program, "rb").read() == b"the box's program\n"
    assert os.path.exists(alike)                    # the same shape of name, but no save's
    # what named something else is dropped, and said; a line of a file system not there now waits
    assert "FileManagerKIV - KIVmain.removeSaveLeftovers: %s: 2000 entries named what no save of ours made" % record \
        in capsys.readouterr().out
    assert open(record, "rb").read() == forged[-1] + b"\0"
    host.answer(None, main.KIVmain)
    assert screen not in host.stack()


def test_music_opens_the_audio_player_on_its_reference(host, fm, files):
    host.service.script(files + "song.mp3", start_delay=0)     # it plays, whatever its bytes
    press_ok_on(host, fm, "song.mp3")
    [(cls, (ref,))] = opened(host)[1:]
    assert cls is main.TubePlayer
    assert isinstance(ref, eServiceReference)
    assert ref.toString() == "4097:0:0:0:0:0:0:0:0:0:" + files + "song.mp3"


@pytest.mark.parametrize("name", [".profile", "name.", "README"])
def test_no_extension_opens_nothing(host, fm, files, messages, name):
    press_ok_on(host, fm, name)
    assert opened(host)[1:] == [] and messages == [] and not host.events("outside.popup.start")


def test_package_asks_to_install(host, fm, files, messages):
    press_ok_on(host, fm, "tool_1.0_all.ipk")
    assert fm.ipk == files + "tool_1.0_all.ipk"
    assert fm.popup_response1 == "install_ipk"
    assert messages == [(-1, "Confirm", "Would you like to install the selected file?", "question",
                         False, True)]


def test_script_offers_run_or_open_as_text(host, fm, files):
    press_ok_on(host, fm, "Fix.PY")
    assert fm.popup_response1 == "run_script"
    [start] = host.events("outside.popup.start")
    assert (start.rows, start.text_in_rows, start.height, start.width, start.pos_left, start.pos_top,
            start.width_offset) == (2, [("Run script", "run_script"), ("Open as Text", "open_as_text")],
                                    70, 500, "center", "center", 0)


@pytest.mark.parametrize("side,source,target", [
    ("left", "<---    Extract to source folder", "Extract to target folder    --->"),
    ("right", "Extract to source folder    --->", "<---    Extract to target folder"),
])
@pytest.mark.parametrize("name", ["BACKUP.ZIP", "data.tar.gz", "old.rar", "pack.7z"])
def test_archive_popup_points_at_the_panes(host, fm, files, name, side, source, target):
    make(RIGHT, files=[name])
    fm["list_right"].refresh()
    if side == "right":
        host.press("RIGHT")
    fm.popup_response1 = "earlier"
    press_ok_on(host, fm, name)
    [start] = host.events("outside.popup.start")
    assert start.text_in_rows == [
        ("Preview content", "kompresija_preview_files"),
        (source, "kompresija_extract_to_source_folder"),
        (target, "kompresija_extract_to_target_folder"),
        ("Extract to tmp folder", "kompresija_extract_to_tmp_folder"),
        ("Extract to root folder", "kompresija_extract_to_root_folder")]
    assert (start.rows, start.height, start.width, start.pos_left, start.pos_top,
            start.width_offset) == (5, 70, "auto", "center", "center", 300)
    assert fm.popup_response1 == "earlier"     # left as it was until a row is picked



def test_translated_labels_keep_their_arrows(host, fm, files):
    host.translation("mark")
    press_ok_on(host, fm, "pack.7z")
    rows = popup_rows(fm)
    assert rows[1] == ("<---    «Extract to source folder»", "kompresija_extract_to_source_folder")
    assert rows[0] == ("«Preview content»", "kompresija_preview_files")


# ------------------------------------------------------------ the package's media player

@pytest.mark.parametrize("name,kind", [("Film.MKV", 5002), ("show.part1.ts", 5002)])
def test_without_the_player_the_film_plays_in_the_media_player(host, fm, files, monkeypatch, name, kind):
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", None)   # cannot be imported
    press_ok_on(host, fm, name)
    screen = host.top()
    assert isinstance(screen, MediaPlayer) and host.session.mediaplayer is screen
    # the service type comes from `player`, even for a transport stream
    ref = "%d:0:0:0:0:0:0:0:0:0:%s:%s" % (kind, files + name, name)
    assert [(e.kind, e.ref) for e in host.events("outside.mp") if "ref" in e.fields] == [
        ("outside.mp.addFile", ref), ("outside.mp.playServiceRefEntry", ref)]


def test_without_the_player_a_film_whose_name_is_not_utf8_plays_through_a_link(host, fm, files, monkeypatch):
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", None)
    film = os.fsencode(files) + b"Caf\xe9.mkv"
    open(film, "wb").write(b"x")
    fm["list_left"].refresh()
    select_bytes(fm, b"Caf\xe9.mkv")
    host.press("OK")
    screen = host.top()
    assert isinstance(screen, MediaPlayer)
    added, played = [e for e in host.events("outside.mp") if "ref" in e.fields]
    assert added.ref == played.ref and added.ref.startswith("5002:0:0:0:0:0:0:0:0:0:" + host.root.map("/tmp/kiv-play/"))
    link = eServiceReference(added.ref).getPath()
    assert added.ref.endswith(".mkv:Caf\ufffd.mkv") and os.fsencode(os.readlink(link)) == film
    back_to(host, fm)
    assert not os.path.lexists(link)


def test_a_player_module_without_the_screen_counts_as_missing(host, fm, files, monkeypatch):
    import types
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", types.ModuleType("kivplayer"))
    press_ok_on(host, fm, "Film.MKV")
    assert isinstance(host.top(), MediaPlayer)


def test_a_player_whose_construction_misses_a_module_gives_way_to_the_media_player(host, fm, files, monkeypatch):
    """The player's own import of a module fails in its constructor: the host has already taken
    the file manager's keys; they come back before the media player opens."""
    import types
    from Screens.Screen import Screen

    class Player(Screen):
        def __init__(self, session, *args):
            raise ImportError("No module named 'Plugins.Extensions.SubsSupport'")
    module = types.ModuleType("kivplayer")
    module.KIVplayer = Player
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", module)
    press_ok_on(host, fm, "Film.MKV")
    assert isinstance(host.top(), MediaPlayer) and host.stack()[-2] is fm
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
    back_to(host, fm)
    assert host.session.in_exec and fm.execing


class _RefusingFinder:
    """Imports of the player fail as its own import lines fail on an image that lacks a name."""

    def find_spec(self, name, path=None, target=None):
        if name == "Tools.KIVplayer.kivplayer":
            raise ImportError("cannot import name 'InfoBarSubtitleSupport' from 'Screens.InfoBarGenerics'")
        return None


def _player_raising_in_its_constructor():
    import types
    from Screens.Screen import Screen

    class Player(Screen):
        def __init__(self, session, *args):
            raise ImportError("No module named 'Plugins.Extensions.SubsSupport'")
    module = types.ModuleType("kivplayer")
    module.KIVplayer = Player
    return module


@pytest.mark.parametrize("cause,why", [
    ("a host name missing", "ImportError: cannot import name 'InfoBarSubtitleSupport' from 'Screens.InfoBarGenerics'"),
    ("no module", "ModuleNotFoundError: import of Tools.KIVplayer.kivplayer halted; None in sys.modules"),
    ("no screen in it", "Tools.KIVplayer.kivplayer has no KIVplayer"),
    ("its constructor", "ImportError: No module named 'Plugins.Extensions.SubsSupport'"),
])
def test_the_log_says_why_the_media_player_plays_the_film(host, fm, files, monkeypatch, capsys, cause, why):
    import types
    if cause == "a host name missing":
        monkeypatch.delitem(sys.modules, "Tools.KIVplayer.kivplayer", raising=False)
        monkeypatch.setattr(sys, "meta_path", [_RefusingFinder()] + sys.meta_path)
    else:
        module = {"no module": None, "no screen in it": types.ModuleType("kivplayer"),
                  "its constructor": _player_raising_in_its_constructor()}[cause]
        monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", module)
    press_ok_on(host, fm, "Film.MKV")
    host.take_errors()
    assert isinstance(host.top(), MediaPlayer)
    assert ("FileManagerKIV - KIVmain.onFileAction: the player cannot be loaded, the media player plays the film: "
            + why + "\n") in capsys.readouterr().out


def test_without_either_player_nothing_opens_and_the_log_says_why(host, fm, files, monkeypatch, capsys):
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", None)
    monkeypatch.setitem(sys.modules, "Plugins.SystemPlugins.FileManagerKIV.mp.mp", None)
    press_ok_on(host, fm, "Film.MKV")
    assert host.top() is fm
    assert "FileManagerKIV - KIVmain.ok: ModuleNotFoundError" in capsys.readouterr().out


def test_add_file_opens_the_media_player_before_it_looks_at_the_file(host, fm):
    assert fm.addFile("", doPlay=True, naslov="x") == (False, "Missing or invalid parameter file")
    assert isinstance(host.top(), MediaPlayer)
    assert not [e for e in host.events("outside.mp") if "ref" in e.fields]
    back_to(host, fm)
    fm.tryOpenMP = lambda: None
    assert fm.addFile("/media/hdd/a.mkv") == (False, "Mediaplayer2 not installed")


def test_add_file_without_play_only_fills_the_playlist(host, fm):
    FM.player.value = "4097"
    assert fm.addFile("/media/hdd/a.mkv", naslov="A") is None
    assert [(e.kind, e.ref) for e in host.events("outside.mp") if "ref" in e.fields] == [
        ("outside.mp.addFile", "4097:0:0:0:0:0:0:0:0:0:/media/hdd/a.mkv:A")]


def test_every_try_opens_a_new_media_player(host, fm):
    first = fm.tryOpenMP()
    second = fm.tryOpenMP()
    assert first is not second and host.session.mediaplayer is second
    assert host.stack()[-2:] == [first, second]


@pytest.mark.parametrize("value,expected", [("5001", 5001), ("1", 1), (None, 4097)])
def test_which_player(fm, monkeypatch, value, expected):
    if value is None:
        monkeypatch.delattr(FM, "player")
    else:
        FM.player.value = value
    assert fm._which_player() == expected
