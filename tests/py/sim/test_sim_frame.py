"""The simulator's text frame: it fits the terminal, lists show a window around their selection,
the active pane is marked, the footer names the keys that the maps take, log lines show, and the
bare infobar leads to the plugin menu."""
import os
import sys

import pytest

from Components.ActionMap import ActionMap
from Components.config import config
from Components.Label import Label
from Components.MenuList import MenuList
from Screens.Screen import Screen
from hostsim import plugins
from Plugins.SystemPlugins.FileManagerKIV import main

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(REPO, "sim"))
import run  # noqa: E402
from file_manager import open_file_manager

FM = config.plugins.filemanagerkiv


class Tall(Screen):
    skin = """<screen name="Tall" position="center,center" size="800,600" title="Tall list">
        <widget name="list" position="10,10" size="780,500" itemHeight="50"/>
        <widget name="note" position="10,520" size="780,60"/>
    </screen>"""

    def __init__(self, session, count):
        Screen.__init__(self, session)
        self["list"] = MenuList(["row %d" % i for i in range(count)])
        self["note"] = Label("a note under the list")
        self["actions"] = ActionMap(["OkCancelActions", "ColorActions"],
                                    {"cancel": self.close, "red": self.paint})

    def paint(self):
        pass


def fits(lines, cols, rows):
    assert len(lines) <= rows, "\n".join(lines)
    for line in lines:
        assert run.width_of(line) <= cols, line


def window_of(lines):
    """(rows above, shown row texts, rows below) of the one list in a frame."""
    above = below = 0
    shown = []
    for line in lines:
        text = line.strip()
        if text.startswith("↑") and text.endswith("more"):
            above = int(text.split()[1])
        elif text.startswith("↓") and text.endswith("more"):
            below = int(text.split()[1])
        elif text.lstrip("> ").startswith("row "):
            shown.append(text.lstrip("> "))
    return above, shown, below


@pytest.mark.parametrize("cols,rows", [(80, 24), (200, 60), (60, 16)])
def test_a_tall_list_shows_a_window_around_its_selection(host, cols, rows):
    screen = host.open(Tall, 300)
    for _ in range(150):
        host.press("DOWN")
    lines = run.frame(host, cols, rows, log=["a line of the log"])
    fits(lines, cols, rows)
    above, shown, below = window_of(lines)
    assert "> row 150" in "\n".join(lines)
    assert above + len(shown) + below == 300 and above > 0 and below > 0
    assert any("note: a note under the list" in x for x in lines)
    assert lines[0].startswith("== Tall - Tall list (top)")
    assert lines[-1].endswith("q quit") and any(x.startswith("keys:") for x in lines)
    host.answer(None, Tall)
    del screen


def test_the_ends_of_a_list_need_one_more_line_only(host):
    host.open(Tall, 100)
    above, shown, below = window_of(run.frame(host, 80, 24))
    assert above == 0 and shown[0] == "row 0" and below == 100 - len(shown)
    host.press("UP")                                          # wraps round to the last row
    above, shown, below = window_of(run.frame(host, 80, 24))
    assert below == 0 and shown[-1] == "row 99" and above == 100 - len(shown)
    host.answer(None, Tall)


def test_the_footer_names_what_the_maps_take(host):
    host.open(Tall, 3)
    keys = " ".join(run.footer(host, 200, max_lines=3)).replace("\u00a0", " ")
    assert "F1 paint" in keys and "Esc close" in keys
    assert "↓ nextItemPage" in keys                           # the native list's own keys
    assert "F2" not in keys and "Enter" not in keys           # nothing takes them
    status = run.footer(host, 80, notice="F2 (GREEN): no map took the key")[-1]
    assert status.startswith("F2 (GREEN): no map took the key")
    host.answer(None, Tall)


def test_log_lines_show_in_a_strip_above_the_footer(host):
    host.open(Tall, 3)
    log = ["  line %d" % i for i in range(20)] + ["! an error line"]
    lines = run.frame(host, 80, 24, log=log)
    fits(lines, 80, 24)
    strip = lines.index(next(x for x in lines if x.startswith("── log")))
    footer_at = next(i for i, x in enumerate(lines) if x.startswith("keys:"))
    assert strip < footer_at and lines[footer_at - 1] == "! an error line"
    assert "  line 19" in lines and "  line 0" not in lines   # the newest lines are kept
    host.answer(None, Tall)


def test_a_window_parked_outside_and_control_characters_stay_out_of_the_frame(host):
    screen = host.open(Tall, 3)
    screen["note"].setText("bell\x07 and\ttab")
    screen["note"].move(-500, -500)
    lines = run.frame(host, 80, 24)
    assert not any("note" in x for x in lines)
    screen["note"].move(10, 520)
    assert any("bell? and tab" in x for x in run.frame(host, 80, 24))
    host.answer(None, Tall)


@pytest.fixture
def fm(host):
    root = os.environ["KIV_ROOT"]
    for folder in ("home/root/left/a", "home/root/right"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    for name in ("x.txt", "y.txt"):
        open(os.path.join(root, "home/root/left", name), "w").close()
    os.makedirs(os.path.join(root, b"home/root/right/Fotograf\xedas".decode("utf-8", "surrogateescape")))
    FM.LeftPath.value = "/home/root/left/"
    FM.RightPath.value = "/home/root/right/"
    screen = open_file_manager(host)
    yield screen
    if any(s is screen for s in host.stack()):
        host.answer(None, main.KIVmain)


def marked(lines):
    return [name for name in ("list_left", "list_right")
            if any(name + ": [active]" in x for x in lines)]


@pytest.mark.parametrize("cols,rows", [(80, 24), (200, 60)])
def test_the_active_pane_is_marked_and_both_panes_fit(host, fm, cols, rows):
    lines = run.frame(host, cols, rows)
    fits(lines, cols, rows)
    assert marked(lines) == ["list_left"]
    host.press("RIGHT")
    lines = run.frame(host, cols, rows)
    assert marked(lines) == ["list_right"]
    assert any("Fotograf\ufffdas/" in x for x in lines)     # a Latin-1 name, as the receiver shows it
    # the selection marker only in the active pane
    assert sum(x.count("> ") for x in lines if "Fotograf" in x or ".." in x) == 1


def test_the_bare_infobar_hints_at_the_plugin_menu(host):
    plugins.menu_on_infobar(host.session)
    lines = run.frame(host, 80, 24)
    fits(lines, 80, 24)
    assert lines[0] == "== InfoBar (top)" and "m (MENU) lists the plugins" in lines[1]
    assert "m\u00a0mainMenu" in " ".join(run.footer(host, 80))
    host.press("MENU")
    assert isinstance(host.top(), plugins.PluginMenu)
    assert "FileManagerKIV" in "\n".join(run.frame(host, 80, 24))
    host.press("EXIT")
    assert host.top() is host.session.infobar


def test_o_is_the_remotes_power_key_named_where_it_acts(host):
    """From the infobar POWER opens the standby and closes it again; over a plugin screen it does
    nothing, as on the receiver, and the footer does not offer it there."""
    from Screens.Standby import Standby
    assert run.split_keys("o") == ["POWER"] and run.split_keys("o", typing=True) == [("ASCII", "o")]
    plugins.menu_on_infobar(host.session)
    assert "o\u00a0standby" in " ".join(run.footer(host, 200, max_lines=4))
    host.press(run.key_of("o"))
    assert isinstance(host.top(), Standby)
    assert "keys: o\u00a0Power" == run.footer(host, 200)[0]    # the standby hears POWER alone
    host.press(run.key_of("o"))
    assert host.top() is host.session.infobar
    host.open(Tall, 3)
    assert "o\u00a0" not in " ".join(run.footer(host, 200, max_lines=4))
    host.press(run.key_of("o"))
    assert isinstance(host.top(), Tall)
    host.answer(None, Tall)


def test_a_hosted_dialog_over_a_tall_list_stays_in_view(host):
    from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage
    host.open(Tall, 300)
    dialog = host.session.instantiateDialog(KIVMessage)
    dialog.start(-1, "Delete", "Delete the selected file?\nIt cannot come back.", ikona="question", YesNo=True)
    host.run_pending()
    for cols, rows in ((80, 24), (60, 16)):
        lines = run.frame(host, cols, rows)
        fits(lines, cols, rows)
        text = "\n".join(lines)
        assert "== KIVMessage (hosted dialog)" in text
        assert "message: Delete the selected file?" in text and "It cannot come back." in text
        assert "marker: Yes" in text and "keys:" in text
    host.session.deleteDialog(dialog)
    host.answer(None, Tall)


def test_a_hidden_window_is_named_with_what_plays_and_its_picture_shows_the_video(host):
    from enigma import eServiceReference
    from hostsim import snapshot
    film = "/media/hdd/movie/Film.mkv"
    host.service.script(film, length=120 * 90000, start_delay=0)
    host.session.nav.playService(eServiceReference(4097, 0, film))
    screen = host.open(Tall, 3)
    screen.hide()                                  # as the player hides its bar while it plays
    host.advance(75000)
    lines = run.frame(host, 80, 24)
    fits(lines, 80, 24)
    assert lines[0] == "== Tall (top)"
    assert "hidden while it plays Film.mkv, 1:15 of 2:00: the keys below" in " ".join(lines[1:3])
    assert "keys: Esc\u00a0close" in "\n".join(lines)         # its keys are still listed
    picture = snapshot.draw(host)
    assert picture.getpixel((5, 5)) == snapshot.VIDEO[:3]      # the video plane, not a black desktop
    screen.show()
    host.press("EXIT")
    host.session.nav.stopService()
    lines = run.frame(host, 80, 24)
    assert lines[0] == "== InfoBar (top)" and "Playing" not in "\n".join(lines)


class Photo(Screen):
    skin = """<screen name="Photo" position="0,0" size="1920,1080" title="Photo">
        <widget name="backdrop" position="0,0" size="1920,1080" pixmap="%s"/>
        <widget name="photo" position="0,0" size="1920,1080"/>
        <widget name="left" position="20,500" size="60,80"/>
        <widget name="name" position="100,500" size="800,50"/>
    </screen>"""

    def __init__(self, session):
        from Components.Pixmap import Pixmap
        Screen.__init__(self, session)
        self["backdrop"], self["photo"], self["left"] = Pixmap(), Pixmap(), Pixmap()
        self["name"] = Label("photo.png")


def test_a_photo_that_fills_the_window_is_listed_and_the_skins_backdrop_is_not(host, tmp_path):
    from PIL import Image
    backdrop, photo = str(tmp_path / "backdrop.png"), str(tmp_path / "photo.png")
    for path in (backdrop, photo):
        Image.new("RGB", (64, 36), (30, 110, 90)).save(path)
    Photo.skin = Photo.skin % backdrop
    screen = host.open(Photo)
    assert "photo:" not in "\n".join(run.frame(host, 80, 24))     # nothing loaded yet
    screen["photo"].instance.setPixmapFromFile(photo)
    screen["left"].instance.setPixmapFromFile(photo)
    lines = run.frame(host, 80, 24)
    fits(lines, 80, 24)
    assert lines[1] == "  photo: <photo.png>" and "backdrop" not in "\n".join(lines)
    assert any("left: <photo.png>" in x and "name: photo.png" in x for x in lines)   # still side by side
    host.answer(None, Photo)


@pytest.mark.parametrize("cursor_moves,shown", [
    (0, "…d the end of a long line typed on the keyboard, where the cursor stands"),     # typing: the end
    (78, "a line typed into the box: the start, the middle and the end of a long …"),
    (40, "…into the box: the start, the middle and the end of a long line typed o…"),  # the cursor on "o"
])
def test_the_keyboards_text_is_shown_around_its_cursor(host, cursor_moves, shown):
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    text = "a line typed into the box: the start, the middle and the end of a long line typed on the keyboard, where the cursor stands"
    host.open(VirtualKeyBoard, title="Edit Line", text=text)
    for _ in range(cursor_moves):
        host.press("REW")                          # the cursor one to the left
    lines = run.frame(host, 80, 24)
    fits(lines, 80, 24)
    assert "  text: " + shown in lines, "\n".join(lines)
    host.press("EXIT")


# (stream, lines, what the strip shows of them: "!" an error, " " kept, None only in run.log)
@pytest.mark.parametrize("errors_stream,lines,marks", [
    (False, ["FileManagerKIV - skin 1080p... ok", "FileManagerKIV - KIVmain.extract: stopped",
             "KIVplayer - KIVplayer.downloadTMDBinfo: TMDb lookup: first request: status 404"], [" ", "!", "!"]),
    # notes, whatever words their names hold
    (False, ["FileManagerKIV - KIVmain.extract - outcome: Finished",
             "FileManagerKIV - KIVmain.extract - not extracted, the waiting message was closed: /media/hdd/Error logs.zip",
             "KIVplayer - KIVplayer.downloadTMDBinfo - TMDb lookup: no TMDb key set, no request made",
             "FileManagerKIV - KIVmain.extract - left out a second name of a file outside the archive: failed"], [" "] * 4),
    (False, ["FileManagerKIV --main--KIVPreviewTextFile--save: [Errno 28] No space left on device",
             "('tManager Error: ', 'x')", "[Swap] Error checking free space: x", "[ERROR] failed to open file x",
             "[Swap] cannot remove /media/hdd/swapfile: busy"], ["!"] * 5),
    (False, ["do self.STATE_HIDDEN", "self.STATE_HIDDEN", "[menu] cancel",
             "[ActionMap] Keymap(s) 'OkCancelActions' -> Undefined action(s) 'red'.",
             "[Console][eBatch] retval=0, cmds=ifdown eth0 cmds left=2, data:", "done.",
             "[Console] command: /etc/init.d/networking start"], [None] * 6 + [" "]),
    (True, ["Traceback (most recent call last):", '  File "x.py", line 1, in <module>', "    f()",
            "    ^^^", "ValueError: bad", "", "sh: 1: /media/x.sh: not found", "note: a text is 1453 px wide"],
     [None] * 4 + ["!", None, " ", " "]),
    (True, ["[hostsim] exception in timer callback:", "Traceback (most recent call last):",
            '  File "x.py", line 1, in <module>', "KeyError: 'x'", "[hostsim] WARNING: plugin x not loaded",
            "a tool's own complaint"], [None] * 5 + [" "]),
])
def test_the_log_strip_marks_errors_and_leaves_the_debug_lines_in_the_log(errors_stream, lines, marks):
    sorter = run.LogSorter(errors_stream=errors_stream)
    assert [sorter.sort(x) for x in lines] == marks
