"""The text viewer and line editor: reading a file into rows, editing them with the on-screen
keyboard, the save question, and what a save writes."""
import contextlib
import ctypes
import io
import os
import stat
import sys
import threading

import pytest

from Components.config import config
from Plugins.SystemPlugins.FileManagerKIV import main
from Screens.VirtualKeyBoard import VirtualKeyBoard

from fifos import watched_fifo
from fresh import run_fresh
from viewers_support import disk_on_a_share, file_system, held, leave_free, notice, uncache, waits_for_a_page
from waits import BOUND, never_held_by, never_waiting_for, never_waiting_on, until

FM = config.plugins.filemanagerkiv
PATH = "/media/hdd/notes.txt"


@pytest.fixture
def open_text(host):
    def opener(content, box_path=PATH):
        path = host.root.write(box_path, content)
        return host.open(main.KIVPreviewTextFile, path), path
    return opener


def read(path):
    with open(path, "rb") as f:
        return f.read()


def edit(host, screen, text, down=0):
    for _ in range(down):
        host.press("DOWN")
    host.press("GREEN")
    host.join_threads("makeText")            # a long row's text is made aside
    host.answer(text, VirtualKeyBoard)
    host.join_threads("makeText")


def save(host, screen, answer="yes"):
    host.press("EXIT")
    if answer == "no":
        host.press("RIGHT")
    host.press("OK")


# ---------------------------------------------------------------- reading

def test_a_file_named_in_latin1_is_read_and_titled_as_the_panes_show_its_name(host, open_text):
    """The window's title takes valid text only: the name's stray byte shows as U+FFFD."""
    screen, path = open_text(b"one\n", box_path=os.fsdecode(b"/media/hdd/caf\xe9.txt"))
    assert screen.list == ["one\n"] and screen.getTitle() == "caf\ufffd.txt"
    assert screen.instance.getTitle() == "caf\ufffd.txt"


@pytest.mark.parametrize("content,rows", [
    (b"one\ntwo\n", ["one\n", "two\n"]),
    (b"one\ntwo", ["one\n", "two"]),                    # no final line end
    (b"one\r\ntwo\r\n", ["one\n", "two\n"]),
    (b"one\rtwo\rthree", ["one\n", "two\n", "three"]),  # lone carriage returns
    ("\u0161ala\n\u20ac 5\n".encode(), ["\u0161ala\n", "\u20ac 5\n"]),
])
def test_rows_title_and_the_widget_holds_the_same_list(host, open_text, content, rows):
    screen, path = open_text(content)
    assert screen.list == rows
    assert screen["list"].list is screen.list
    assert screen.getTitle() == screen.samoFileName == "notes.txt"
    assert screen.IsChanged is False
    assert screen["key_red"].getText() == "Delete line"
    assert [screen[k].getText() for k in ("key_green", "key_yellow", "key_blue")] == \
        ["Edit line", "Insert before", "Insert after"]
    assert not screen.cacheDialog.Shown


LARGE = 2 * 1024 * 1024    # read on a worker


@pytest.fixture
def held_read(monkeypatch):
    yield from held(monkeypatch, "openFile")


@pytest.fixture
def held_save(monkeypatch):
    yield from held(monkeypatch, "saveFile")


def test_a_large_file_is_read_on_a_worker_with_a_notice_meanwhile(host, open_text, held_read):
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    data = b"".join(lines)
    screen, path = open_text(data)
    assert screen.list == [] and host.top() is screen
    host.run_until(lambda: screen.cacheDialog.Shown, step_ms=50)
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and (title, text) == ("notes.txt", "Please wait...") and not question
    host.press("DOWN")
    host.press("GREEN")                      # the keys are the viewer's: nothing to edit yet
    assert host.top() is screen
    held_read.set()
    host.join_threads("openFile")
    assert not screen.cacheDialog.Shown and screen.getTitle() == "notes.txt"
    assert screen.list == [line.decode() for line in lines]
    assert screen["list"].list is screen.list and screen._encoding == "ascii"
    edit(host, screen, "changed")            # and it edits and saves as any other


class ArenaAllocator(ctypes.Structure):
    _fields_ = [("ctx", ctypes.c_void_p), ("alloc", ctypes.c_void_p), ("free", ctypes.c_void_p)]


def arena_allocator():
    allocator = ArenaAllocator()
    ctypes.pythonapi.PyObject_GetArenaAllocator(ctypes.byref(allocator))
    return allocator.ctx, allocator.alloc, allocator.free


def test_the_interpreters_arena_allocator_stays_its_own_while_workers_make_rows(host, open_text):
    """The host process's allocator is never swapped for one of ours (a fork meanwhile would leave
    the child an allocator whose lock our thread held): a Windows-1250 text of long lines waits for
    the main loop amid its rows (the loop makes their room), and a log is read whole meanwhile."""
    before = arena_allocator()
    line = ("\u0160to \u0107e\u0161 raditi ve\u010deras? \u010cekaj me ispred ku\u0107e. " * 1500 + "\r\n")
    text = line * (LARGE // len(line) + 1)
    waiting, _ = open_text(text.encode("cp1250"), "/media/hdd/page.txt")
    until(lambda: host.loop.pending(), "the worker's call for the long rows' room")
    assert arena_allocator() == before
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    started = set(threading.enumerate())
    log, _ = open_text(b"".join(lines), "/media/hdd/log.txt")
    # on a quick turn the log's worker has ended before it is looked for
    reader = next((t for t in threading.enumerate() if t.name == "openFile" and t not in started), None)
    host.run_until(lambda: reader is None or not reader.is_alive(), timeout=BOUND)  # its rows come from the loop
    host.join_threads("openFile")
    assert log.list == [line.decode() for line in lines]
    assert waiting._encoding == "windows-1250" and waiting.list == io.StringIO(text, newline=None).readlines()
    assert arena_allocator() == before
    log.close()
    waiting.close()
    host.run_pending()


def test_a_log_that_grows_after_its_size_was_looked_at_is_read_to_its_end(host, tmp_path):
    """The worker's read of the log waits on its disk once the log's size was looked at; the log
    grows meanwhile, as a log being written does. Its rows are all it holds by the end."""
    count = 5 * LARGE // 2 // 32   # read by threads side by side; ends at a block's end
    lines = [b"%031d\n" % i for i in range(count)]
    more = [b"%031d\n" % i for i in range(count, count + 100)]
    disk = host.root.mkdir("/media/hdd")
    with disk_on_a_share(tmp_path, disk) as share:
        log = os.path.join(disk, "messages")
        with open(log, "wb") as f:
            f.write(b"".join(lines))
        uncache(log, os.path.join(share.path, "disk.img"))
        share.sleep()
        try:
            with never_held_by(share.process.pid):
                screen = host.open(main.KIVPreviewTextFile, log)
                worker = next(t for t in threading.enumerate() if t.name == "openFile")
                # the loop makes the room it reads into
                host.run_until(lambda: waits_for_a_page(worker), timeout=BOUND)
                with open(log, "ab") as f:                        # into blocks of its own: no read
                    f.write(b"".join(more))
        finally:
            share.wake()
        host.join_threads("openFile")
        assert screen.list == [line.decode() for line in lines + more]
        host.press("EXIT")
        host.join_threads("releaseText")


def saving_a_large_log(host, open_text):
    """A large log opened, its first line changed and its save begun (held): (screen, path, lines, data)."""
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    data = b"".join(lines)
    screen, path = open_text(data)
    host.join_threads("openFile")
    edit(host, screen, "changed")
    save(host, screen)
    return screen, path, lines, data


@pytest.mark.parametrize("leaving", ["waits", "leaves", "closed as it ends"])
def test_a_large_file_is_saved_on_a_worker_where_no_key_changes_the_rows_and_exit_leaves(host, open_text, held_save,
                                                                                        leaving):
    below = host.top()
    screen, path, lines, data = saving_a_large_log(host, open_text)
    host.run_until(lambda: screen.cacheDialog.Shown, step_ms=50)
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and (title, text) == ("notes.txt", "Please wait...") and not question
    for key in ("RED", "OK", "GREEN", "BLUE"):   # the rows stay as they are written
        host.press(key)
    assert host.top() is screen and screen.list[:2] == ["changed\n", lines[1].decode()]
    assert read(path) == data
    if leaving == "leaves":
        host.press("EXIT")                   # the save goes on without the viewer
        assert screen not in host.stack() and host.top() is below
    held_save.set()
    if leaving == "closed as it ends":       # after its worker's report, before the main loop takes it
        worker = next(t for t in threading.enumerate() if t.name == "saveFile")
        until(lambda: not worker.is_alive(), "the save's end")
        screen.close()
    host.join_threads("saveFile")
    host.run_pending()
    assert read(path) == b"changed\n" + data[len(lines[0]):] and read(path + ".bak") == data
    if leaving != "waits":                   # and says its outcome at the InfoBar, once
        assert host.top().text == "notes.txt was saved."
        host.press("OK")
    assert screen not in host.stack() and host.top() is below and not host.dialogs()


def test_exit_leaves_at_once_while_a_large_file_is_read(host, open_text, held_read):
    screen, path = open_text(b"\xc8ekaj, \x9euri\x9a li?\n" * (LARGE // 20))
    host.press("EXIT")
    assert screen not in host.stack() and not host.dialogs()
    held_read.set()
    host.join_threads("openFile")            # the read ends; nothing arrives for the closed screen
    assert host.top() is not screen


def test_a_save_under_way_keeps_its_rows_when_the_viewer_is_closed_meanwhile(host, open_text, held_save):
    screen, path, lines, data = saving_a_large_log(host, open_text)
    rows = screen.list
    screen.close()                           # the session closes it, the save still to come
    host.run_pending()
    held_save.set()
    host.join_threads("saveFile")
    host.join_threads("releaseText")
    assert read(path) == b"changed\n" + data[len(lines[0]):] and read(path + ".bak") == data
    assert rows == []                        # once saved, they went to the release, not with the screen


@pytest.fixture
def held_second_read(monkeypatch):
    yield from held(monkeypatch, "openFile", after=1)


def test_a_closed_viewers_rows_are_let_go_once_the_next_viewers_rows_are_shown(host, open_text, held_second_read):
    """The rows of a closed viewer wait while the next viewer's read is under way: the user waits
    for that one's rows, not for the last one's going."""
    screen, _ = open_text(b"".join(b"%07d\n" % i for i in range(1000000)), box_path="/media/hdd/first.log")
    host.run_until(lambda: bool(screen.list))
    rows = list(screen.list)                 # held here too: a row let go has a reference less

    def references():
        return [sys.getrefcount(row) for row in rows]
    before = references()

    def let_go():
        return sum(now < then for now, then in zip(references(), before))
    screen.close()
    while not let_go():                      # the release under way: a slice of it has run
        host.loop.wait_for_post(BOUND)
        host.loop.run_one_post()
    host.loop.wait_for_post(BOUND)           # its next slice waits for the loop
    gone = let_go()
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    second, _ = open_text(b"".join(lines))   # its read waits
    quiet = 0
    for _ in range(20):
        host.loop.wait_for_post(0.05)
        quiet += not host.loop.run_one_post()
    assert quiet == 20 and let_go() == gone  # the release waits, and posts nothing meanwhile
    held_second_read.set()
    # (the second's rows are made in slices of the loop, and the hold on the release ends with the
    # first of them: a slice of the release may come between the others)
    host.run_until(lambda: bool(second.list))
    host.join_threads("releaseText")
    assert let_go() == len(rows) and second.list == [line.decode() for line in lines]


def opens_once_saved(host, again, name):
    """The viewer `again`, opened on a file whose save is held: no rows yet, its notice up."""
    host.run_until(lambda: again.cacheDialog.Shown or again.list, step_ms=50)
    assert again.list == [] and notice(again.cacheDialog)[1:3] == (os.path.basename(name), "Please wait...")


# The file left with EXIT while its save runs, reached again by another way: its viewer waits for
# the save, and a second save keeps the first one's change.
@pytest.mark.parametrize("reached", ["its name", "a link", "./", "another name", "its name, cut short meanwhile"])
def test_a_file_left_while_its_save_runs_opens_with_what_the_save_wrote(host, open_text, held_save, reached):
    below = host.top()
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    data = b"".join(lines)
    path = host.root.write(PATH, data)
    other = os.path.join(os.path.dirname(path), "other.txt")
    if reached == "another name":
        os.link(path, other)                  # written in place: the file keeps its inode
    screen = host.open(main.KIVPreviewTextFile, path)
    host.join_threads("openFile")
    edit(host, screen, "changed")
    if reached.endswith("cut short meanwhile"):
        os.truncate(path, 10)                 # small now: it would be read at once
    save(host, screen)
    host.press("EXIT")
    assert screen not in host.stack()
    if reached == "a link":
        os.symlink("notes.txt", other)
    name = {"its name": path, "./": os.path.join(os.path.dirname(path), ".", "notes.txt")}.get(reached, other)
    if reached.endswith("cut short meanwhile"):
        name = path
    with never_waiting_for(held_save):        # the main loop never waits for the save
        again = host.open(main.KIVPreviewTextFile, name)
    opens_once_saved(host, again, name)
    held_save.set()
    host.join_threads("saveFile")
    host.join_threads("openFile")
    assert again.list == ["changed\n"] + [line.decode() for line in lines[1:]] and not again.cacheDialog.Shown
    edit(host, again, "second", down=1)
    save(host, again)
    host.join_threads("saveFile")
    host.run_pending()
    assert read(path) == b"changed\nsecond\n" + b"".join(lines[2:])
    assert host.top().text == "notes.txt was saved."          # the first save's outcome
    host.press("OK")
    assert host.top() is below


@pytest.mark.parametrize("meanwhile", ["the save fails", "the viewer is left"])
def test_a_viewer_waiting_for_a_save(host, held_save, capsys, meanwhile):
    FM.makeBackupFileOnEdit.value = False
    folder = host.root.mkdir("/media/hdd")
    with file_system("tmpfs", folder, size="4m"):
        path = os.path.join(folder, "notes.txt")
        data = b"".join(b"%07d a line of a large log\n" % i for i in range(LARGE // 30))
        with open(path, "wb") as f:
            f.write(data)
        screen = host.open(main.KIVPreviewTextFile, path)
        host.join_threads("openFile")
        edit(host, screen, "changed")
        save(host, screen)
        host.press("EXIT")
        if meanwhile == "the save fails":
            leave_free(folder, 64 * 1024)     # no room for the file's new content
        again = host.open(main.KIVPreviewTextFile, path)
        opens_once_saved(host, again, path)
        if meanwhile == "the viewer is left":
            host.press("EXIT")                # the wait ends with the viewer
            assert again not in host.stack()
            host.join_threads("openFile")
        held_save.set()
        host.join_threads("saveFile")
        host.join_threads("openFile")
        host.run_pending()
        if meanwhile == "the save fails":     # the file as it is, and the failure said once back
            assert read(path) == data and again.list == [line.decode() for line in data.splitlines(True)]
            host.press("EXIT")
            assert host.top().text.startswith("notes.txt could not be saved:\n[Errno 28] No space left on device")
        else:
            assert host.top().text == "notes.txt was saved."
        host.press("OK")


def test_a_viewer_that_stays_after_its_save_is_waited_for_by_its_next_save(host, monkeypatch):
    # its first save replaced the file (no backup for a name near the limit: the viewer stays)
    holding = held(monkeypatch, "saveFile", after=1)
    release = next(holding)
    path = host.root.write("/media/hdd/" + "n" * 251 + ".txt", b"a line of a large log\n" * (LARGE // 22))
    screen = host.open(main.KIVPreviewTextFile, path)
    host.join_threads("openFile")
    edit(host, screen, "first")
    save(host, screen)
    host.join_threads("saveFile")
    host.run_pending()
    assert notice(screen.cacheDialog)[:2] == (True, "Information")
    host.press("EXIT")                        # the notice goes, the viewer stays
    edit(host, screen, "second", down=1)
    save(host, screen)
    host.press("EXIT")
    again = host.open(main.KIVPreviewTextFile, path)
    opens_once_saved(host, again, path)
    release.set()
    host.join_threads("saveFile")
    host.join_threads("openFile")
    assert again.list[:3] == ["first\n", "second\n", "a line of a large log\n"]


def shown_rows(screen):
    return screen["list"].list


@pytest.mark.parametrize("size", [1, LARGE], ids=["small", "large"])
def test_long_rows_are_shown_cut_and_kept_whole(host, open_text, size):
    # the host's list converts and lays out every row it draws whole: a screen shows far fewer
    rows = ["a" * 3000 + "\n", "short\n", "\u0161" * 1200 + "\n"]
    rows = rows + ["%07d filler\n" % i for i in range(size // 15)] + ["c" * 2000]
    screen, path = open_text("".join(rows).encode())
    host.join_threads("openFile")
    host.join_threads("releaseText")         # nothing of what the screen shows goes
    assert screen.list == rows and shown_rows(screen) == [row[:1000] for row in rows]
    host.press("DOWN")
    host.press("RED")                        # "short" goes
    edit(host, screen, "A", down=0)          # the row of "\u0161", now the second
    screen["list"].moveToIndex(len(screen.list) - 1)
    host.press("BLUE")                       # the last row gains its line end
    host.answer("after", VirtualKeyBoard)
    host.press("YELLOW")
    host.answer("before the last", VirtualKeyBoard)
    assert screen.list[:2] == [rows[0], "A\n"] and screen.list[-3:] == ["before the last\n", "c" * 2000 + "\n", "after\n"]
    assert shown_rows(screen) == [row[:1000] for row in screen.list]
    written = "".join(screen.list).encode()
    save(host, screen)
    host.join_threads("saveFile")
    assert screen not in host.stack() and read(path) == written


# A file of one line (minified JSON, a log without line ends) of 5 MB: its row is made, copied for
# an edit and encoded for a save in parts, on workers.
ONE_LINE = 5 * 1024 * 1024
ONE_LINE_TEXTS = {
    "ascii": '{"id": 7, "name": "minified", "tags": ["a", "b"]}, ',
    # characters of four bytes among them: the row of the widest kind
    "utf-8": '{"naslov": "\u0160to \u0107e\u0161 raditi? \U0001f3ac", "cijena": "5 \u20ac", '
             '"\u0433\u043e\u0440\u043e\u0434": "\u041c\u043e\u0441\u043a\u0432\u0430"}, ',
    "cp1250": "\u0160to \u0107e\u0161 raditi ve\u010deras? \u010cekaj me ispred ku\u0107e. "
              "\u0110ur\u0111a je do\u0161la ku\u0107i tek poslije pono\u0107i, umorna i gladna. ",
    # its mark first (Python's "utf-16" writes it, little-endian here), decoded a piece at a time
    "utf-16": "\u0160to \u0107e\u0161 raditi? \u0414\u043e\u0431\u0440\u044b\u0439 \u0432\u0435\u0447\u0435\u0440! ",
}


def one_long_line(codec):
    piece = ONE_LINE_TEXTS[codec]
    return (piece * (ONE_LINE // len(piece)))[:ONE_LINE - 1] + "}"       # no line end at its end


@pytest.mark.parametrize("change", ["edit", "insert after"])
@pytest.mark.parametrize("codec", list(ONE_LINE_TEXTS))
def test_a_file_of_one_long_line_is_shown_edited_and_saved_whole(host, open_text, codec, change):
    FM.makeBackupFileOnEdit.value = False
    text = one_long_line(codec)
    screen, path = open_text(text.encode(codec))
    host.join_threads("openFile")
    assert screen.list == [text] and shown_rows(screen) == [text[:1000]]
    if change == "edit":
        def keyboard_on_the_row():
            host.press("GREEN")
            host.join_threads("makeText")
            return host.top().text
        assert keyboard_on_the_row() == text
        host.answer((text + "x")[:-1], VirtualKeyBoard)          # the same text back: no change
        host.join_threads("makeText")
        assert screen.list == [text] and not screen.IsChanged
        assert keyboard_on_the_row() == text
        host.answer(text[:-1], VirtualKeyBoard)                     # all of it but its end
        host.join_threads("makeText")
        assert screen.list == [text[:-1] + "\n"] and screen.IsChanged
        assert keyboard_on_the_row() == text[:-1]                    # the row's line end left out
        edited = text[:-2] + "\u010d"                              # as long, one character other
        host.answer(edited, VirtualKeyBoard)
        host.join_threads("makeText")
        # an ASCII file takes new characters as UTF-8
        rows, written = [edited + "\n"], (edited + "\n").encode("utf-8" if codec == "ascii" else codec)
    else:
        host.press("BLUE")                                         # the line gains its end
        host.answer("after", VirtualKeyBoard)
        host.join_threads("makeText")
        rows, written = [text + "\n", "after\n"], (text + "\nafter\n").encode(codec)
    assert screen.list == rows and screen.IsChanged
    assert shown_rows(screen) == [row[:1000] for row in rows]
    save(host, screen)
    host.join_threads("saveFile")
    assert screen not in host.stack() and read(path) == written


@pytest.fixture
def held_text(monkeypatch):
    yield from held(monkeypatch, "makeText")


def test_a_long_rows_text_is_made_with_a_notice_up_and_no_key_taken(host, open_text, held_text):
    text = one_long_line("ascii")
    screen, path = open_text(text.encode())
    host.join_threads("openFile")
    host.press("GREEN")
    shown, title, text_shown, question = notice(screen.cacheDialog)
    assert shown and (title, text_shown) == ("notes.txt", "Please wait...") and not question
    for key in ("RED", "EXIT", "GREEN"):
        host.press(key)
    assert host.top() is screen and screen.list == [text] and not screen.IsChanged
    screen.close()                           # closed meanwhile: the text made goes, no keyboard comes
    host.run_pending()
    held_text.set()
    host.join_threads("makeText")
    host.join_threads("releaseText")
    assert screen not in host.stack() and not any(isinstance(s, VirtualKeyBoard) for s in host.stack())


def _a_read_under_way_as_the_interpreter_exits():
    import hostsim
    from Plugins.SystemPlugins.FileManagerKIV import main as fm
    host = hostsim.start()
    path = host.root.write(PATH, "\u0160to \u0107e\u0161 raditi? \u010cekaj, \u017euri\u0161 li?\n".encode("cp1250") * 300000)
    host.open(fm.KIVPreviewTextFile, path)
    # the interpreter ends with the read at whichever step it has reached


def test_a_read_under_way_as_the_interpreter_exits():
    for _ in range(4):
        run_fresh(_a_read_under_way_as_the_interpreter_exits)


def _a_save_under_way_as_the_interpreter_exits():
    import atexit
    import hostsim
    from Plugins.SystemPlugins.FileManagerKIV import main as fm
    host = hostsim.start()
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    path = host.root.write(PATH, b"".join(lines))
    os.link(path, path + ".link")                     # written in place: a cut would mix it
    screen = host.open(fm.KIVPreviewTextFile, path)
    host.join_threads("openFile")
    # the edited row's bytes are made once the interpreter has begun to exit
    exiting, encoding = threading.Event(), threading.Event()

    class Held(str):
        def encode(self, *args):
            encoding.set()
            exiting.wait()
            return str.encode(self, *args)
    screen.list[0] = Held("an edited first line\n")
    screen.IsChanged = True
    save(host, screen)
    encoding.wait()
    threading._register_atexit(exiting.set)          # runs before the module's own exit hook
    expected = b"an edited first line\n" + b"".join(lines[1:])

    def verdict():                                    # once the interpreter's threads are done
        with open(os.environ["KIV_VERDICT"], "w") as f:
            f.write("%s %s" % (all(t.name != "saveFile" for t in threading.enumerate()),
                               read(path) == read(path + ".link") == expected))
    atexit.register(verdict)


def _a_long_row_saved_as_the_interpreter_exits():
    import atexit
    import hostsim
    from Plugins.SystemPlugins.FileManagerKIV import main as fm
    host = hostsim.start()
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    path = host.root.write(PATH, b"".join(lines))
    screen = host.open(fm.KIVPreviewTextFile, path)
    host.join_threads("openFile")
    # the save starts once the interpreter has begun to exit: the main loop runs no more
    exiting = threading.Event()
    run = threading.Thread.run

    def held_run(thread):
        if thread.name == "saveFile":
            exiting.wait()
        run(thread)
    threading.Thread.run = held_run

    class Row(str):                                   # encoded by the interpreter's encoder
        pass
    row = "\u0161" * 100000 + "\n"                   # a long row: by the main loop, a slice at a time
    screen.list[0] = Row(row)
    screen.IsChanged = True
    save(host, screen)
    threading._register_atexit(exiting.set)
    expected = row.encode() + b"".join(lines[1:])

    def verdict():
        with open(os.environ["KIV_VERDICT"], "w") as f:
            f.write("%s %s" % (all(t.name != "saveFile" for t in threading.enumerate()), read(path) == expected))
    atexit.register(verdict)


@pytest.mark.parametrize("under_way", [_a_save_under_way_as_the_interpreter_exits,
                                       _a_long_row_saved_as_the_interpreter_exits])
def test_a_save_under_way_ends_before_the_interpreter_does(tmp_path, under_way):
    verdict = tmp_path / "verdict"
    run_fresh(under_way, {"KIV_VERDICT": verdict})
    assert verdict.read_text() == "True True"         # the save ended, and the file is whole


def test_a_call_for_the_main_loop_that_the_loop_lost_is_sent_again(host, open_text):
    """A worker's rows come from the main loop: its call, lost with the loop's posted work (the
    stand-in's loop cleared for a new host), is sent again, and the rows come all the same."""
    lines = [b"%07d a line of a large log\n" % i for i in range(LARGE // 30)]
    screen, _ = open_text(b"".join(lines))
    until(lambda: host.loop.pending(), "the worker's call for the main loop")
    host.loop.clear()
    host.join_threads("openFile")
    assert screen.list == [line.decode() for line in lines]


def test_a_large_file_that_does_not_decode_says_why(host, open_text, capsys):
    screen, path = open_text(b"\x80\x81\x82\n" * (LARGE // 4))
    host.join_threads("openFile")
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Error" and "can't decode byte 0x80 in position 0" in text and not question
    assert screen.list == [] and screen.getTitle() == ""
    assert "--main--KIVPreviewTextFile--openFile: " in capsys.readouterr().out
    host.press("OK")
    assert host.top() is screen and not screen.cacheDialog.Shown


def test_long_lines_that_the_sampled_code_page_does_not_decode_are_read_as_the_whole_text_says(host, open_text):
    line = "Příliš žluťoučký kůň úpěl ďábelské ódy. ".encode("cp1250") * 5000   # 200 KiB
    content = (line + b"\r\n") * 6 + line[:1000] + b"\x81" + line + b"\r\n" + (line + b"\r\n") * 4
    screen, path = open_text(content)
    host.join_threads("openFile")
    assert not screen.cacheDialog.Shown
    assert screen._encoding and screen.list == io.StringIO(content.decode(screen._encoding), newline=None).readlines()


def test_an_empty_file_shows_nothing_and_keys_do_nothing(host, open_text):
    screen, path = open_text(b"")
    assert screen.list == [] and screen.getTitle() == "" and screen.samoFileName == ""
    for key in ("RED", "GREEN", "OK", "YELLOW", "BLUE"):
        host.press(key)
        assert host.top() is screen          # no keyboard opened
    assert not screen.cacheDialog.Shown      # an empty file is no error
    host.press("EXIT")
    assert screen not in host.stack()


def _folder(host):
    return host.root.mkdir(PATH)


def _missing(host):
    return host.root.map(PATH)


STRAY_BYTE = "caf\u00e9 \u0161um \u20ac\n".encode() + b"x\xe9y\n"   # UTF-8, as the detector says, but for one byte


@pytest.mark.parametrize("make,reason", [
    (lambda h: h.root.write(PATH, STRAY_BYTE), "'utf-8' codec can't decode byte 0xe9 in position 16"),
    # no answer from the detector: the default encoding, which these bytes are not
    (lambda h: h.root.write(PATH, b"\x80\x81\x82\n"), "can't decode byte 0x80 in position 0"),
    (_missing, "No such file or directory"),
    (_folder, "Is a directory"),
])
def test_a_failed_read_keeps_no_rows_and_says_why_once_up(host, capsys, make, reason):
    path = make(host)
    before = read(path) if os.path.isfile(path) else None
    screen = host.open(main.KIVPreviewTextFile, path)
    assert screen.list == [] and screen.samoFileName == ""
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Error" and reason in text and not question
    assert reason in capsys.readouterr().out
    host.press("OK")                         # a plain notice: OK only takes it down
    assert not screen.cacheDialog.Shown and host.top() is screen
    host.press("GREEN")
    assert host.top() is screen              # nothing to edit
    host.press("EXIT")
    assert screen not in host.stack()
    if before is not None:
        assert read(path) == before


# A FIFO at the file's name, when the viewer opens or in the file's place when it saves, is never
# opened: the main loop would wait in that open until something else opened the other end. The
# refusal is said in words, the name as the viewer shows names.
@pytest.mark.parametrize("name,shown_as", [
    ("notes.txt", "notes.txt"),
    ("Gr\udcf6\udcdfe.txt", "Gr\ufffd\ufffde.txt"),       # a Latin-1 name on a FAT stick
])
def test_a_fifo_is_never_opened_and_said_in_words(host, open_text, name, shown_as):
    words = "%s is not a regular file (a FIFO): it was not opened." % shown_as
    with watched_fifo(host.root.map("/media/usb/" + name)) as fifo:
        screen = host.open(main.KIVPreviewTextFile, fifo.path)
        shown, title, text, question = notice(screen.cacheDialog)
        assert (shown, title, text, question) == (True, "Error", words, False)
        host.press("OK")
        host.press("EXIT")
        assert screen not in host.stack() and not fifo.opened()

    screen, path = open_text(b"a\nb\n", "/media/hdd/" + name)
    edit(host, screen, "A")
    os.remove(path)
    with watched_fifo(path) as fifo:
        save(host, screen)
        assert not fifo.opened()
    # written in its place, as where the file had gone; the backup is what could not be made
    assert read(path) == b"A\nb\n" and not os.path.exists(path + ".bak")
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Information"
    assert text == "The file was saved, but no backup was made:\n" + words
    host.press("OK")
    assert screen not in host.stack()


# ---------------------------------------------------------------- editing

def test_edit_opens_the_keyboard_on_the_row_and_replaces_it(host, open_text):
    screen, path = open_text(b"one\ntwo\nthree")
    host.press("DOWN")
    host.press("OK")
    kb = host.top()
    assert isinstance(kb, VirtualKeyBoard)
    assert kb.getTitle() == "Edit Line" and kb.text == "two"
    host.answer("TWO", VirtualKeyBoard)
    assert screen.list == ["one\n", "TWO\n", "three"] and screen.IsChanged is True
    edit(host, screen, "THREE", down=1)      # the last row gains its line end when edited
    assert screen.list == ["one\n", "TWO\n", "THREE\n"]


@pytest.mark.parametrize("answer", ["two", "", None])
def test_an_edit_to_the_same_text_an_empty_one_or_cancelled_changes_nothing(host, open_text, answer):
    screen, path = open_text(b"one\ntwo\n")
    edit(host, screen, answer, down=1)
    assert screen.list == ["one\n", "two\n"] and screen.IsChanged is False
    assert screen.newText == answer
    host.press("EXIT")                       # no question without a change
    assert screen not in host.stack()


@pytest.mark.parametrize("key,down,answer,rows", [
    ("YELLOW", 1, "new", ["a\n", "new\n", "b\n", "c"]),
    ("BLUE", 0, "new", ["a\n", "new\n", "b\n", "c\n"]),     # the last row gains its line end
    ("BLUE", 2, "new", ["a\n", "b\n", "c\n", "new\n"]),     # after the last row: appended
    ("YELLOW", 0, "", ["a\n", "b\n", "c"]),
    ("BLUE", 0, None, ["a\n", "b\n", "c"]),
])
def test_inserts(host, open_text, key, down, answer, rows):
    screen, path = open_text(b"a\nb\nc")
    for _ in range(down):
        host.press("DOWN")
    host.press(key)
    kb = host.top()
    assert kb.getTitle() == "Insert new line" and kb.text == ""
    host.answer(answer, VirtualKeyBoard)
    assert screen.list == rows
    assert screen.IsChanged is (rows != ["a\n", "b\n", "c"])


def test_delete_removes_the_selected_row(host, open_text):
    screen, path = open_text(b"a\nb\nc\n")
    host.press("DOWN")
    host.press("RED")                        # the receiver gives "red" on the release only
    assert screen.list == ["a\n", "c\n"] and screen.IsChanged is True
    assert screen["list"].list is screen.list and host.top() is screen
    host.press("RED")                        # with a change made: deletes again, asks nothing
    assert screen.list == ["a\n"] and not screen.cacheDialog.Shown and host.top() is screen
    host.press("EXIT")
    assert screen.cacheDialog["imgname"].getText() == "Confirm Save"


def test_an_error_in_a_keyboard_callback_is_logged_and_shown(host, open_text, capsys):
    screen, path = open_text(b"a\nb\n")
    screen.lineNumber = 7                    # the row went away while the keyboard was up
    screen.oldText = "x"
    screen.editLineReturn("typed")
    assert screen.IsChanged is True          # set before the guarded steps
    out = capsys.readouterr().out
    assert "FileManagerKIV --main--KIVPreviewTextFile--editLineReturn: pop index out of range" in out
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Error" and text == "pop index out of range" and not question
    host.press("OK")                         # takes the notice down; the edits stay
    assert not screen.cacheDialog.Shown and host.top() is screen and screen.IsChanged
    host.press("EXIT")                       # the save question, not a silent close
    assert screen.cacheDialog["imgname"].getText() == "Confirm Save"


# ---------------------------------------------------------------- leaving and saving

def test_save_question_and_answers(host, open_text):
    screen, path = open_text(b"one\r\ntwo\r\nlast")
    edit(host, screen, "ONE")
    host.press("EXIT")
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Confirm Save" and text == "Would you like to save notes.txt?" and question
    host.press("EXIT")                       # back to the editor, changes kept
    assert not screen.cacheDialog.Shown and screen.IsChanged and host.top() is screen
    save(host, screen, "no")
    assert screen not in host.stack()
    assert read(path) == b"one\r\ntwo\r\nlast"


@pytest.mark.parametrize("family", ["receiver", "common"])
def test_under_the_question_no_list_key_moves_the_rows(host, open_text, family):
    host.use_keymap(family)
    screen, path = open_text(b"".join(b"%d\n" % i for i in range(40)))
    for _ in range(20):
        host.press("DOWN")
    host.press("RED")
    host.press("EXIT")
    assert screen.cacheDialog.Shown
    for key in ("UP", "DOWN", "CH+", "CH-", "PAGE+", "PAGE-", "FF", "REW", "HOME", "END"):
        host.press(key)
        host.press(key, long=True)
        assert screen["list"].getSelectionIndex() == 20, key
    host.press("EXIT")                       # back to the editor: its rows move again
    assert not screen.cacheDialog.Shown
    host.press("DOWN")
    assert screen["list"].getSelectionIndex() == 21


def test_yes_writes_the_rows_and_closes(host, open_text):
    screen, path = open_text(b"one\r\ntwo\r\nlast")
    edit(host, screen, "ONE")
    save(host, screen)
    assert screen not in host.stack()
    assert read(path) == b"ONE\ntwo\nlast"   # line ends become "\n"; no final end added
    assert read(path + ".bak") == b"one\r\ntwo\r\nlast"
    # the record of its temporaries is empty again (rewritten on a worker): a later start finds
    # nothing to remove
    host.join_threads("forgetSaveTemporaries")
    assert os.path.isdir(host.root.map("/etc/enigma2"))
    assert not os.path.exists(host.root.map("/etc/enigma2/.kiv-save-temporaries"))
    assert host.events("dialog.delete")      # the message dialog goes with the screen
    assert not host.dialogs()


@pytest.mark.parametrize("spoilt", ["fifo", "link", "huge"])
def test_a_save_record_that_is_not_ours_is_said_replaced_and_never_waited_on(host, open_text, capsys, spoilt):
    """What an earlier version let a settings pack leave at the record's name: a FIFO (a save
    would wait for a reader with the UI frozen), a link to the settings (a save would add its lines
    to them), one line of 10 MB."""
    settings = host.root.write("/etc/enigma2/settings", b"config.osd.language=en_GB\n")
    record = host.root.map("/etc/enigma2/.kiv-save-temporaries")
    if spoilt == "fifo":
        os.mkfifo(record)
    elif spoilt == "link":
        os.symlink("settings", record)
    else:
        host.root.write("/etc/enigma2/.kiv-save-temporaries", b"x" * (10 << 20))
    screen, path = open_text(b"one\ntwo\n")
    edit(host, screen, "ONE")
    with never_waiting_on(record) if spoilt == "fifo" else contextlib.nullcontext():
        save(host, screen)
    assert screen not in host.stack() and read(path) == b"ONE\ntwo\n"
    assert read(settings) == b"config.osd.language=en_GB\n"
    # replaced by the save's own record, which went once it held nothing
    host.join_threads("forgetSaveTemporaries")
    assert not os.path.lexists(record)
    assert "KIVPreviewTextFile.save: %s: damaged, not trusted: " % record in capsys.readouterr().out


@pytest.mark.parametrize("backups,older,expect_backup", [
    (True, None, True), (True, b"an older and longer backup\n", True), (False, None, False),
    ("unreadable", None, True),
])
def test_backups(host, open_text, monkeypatch, backups, older, expect_backup):
    screen, path = open_text(b"a\nb\n")
    os.chmod(path, 0o640)
    if older:
        with open(path + ".bak", "wb") as f:
            f.write(older)
    if backups == "unreadable":
        monkeypatch.setattr(main, "config", object())
    else:
        FM.makeBackupFileOnEdit.value = backups
    edit(host, screen, "A")
    save(host, screen)
    assert read(path) == b"A\nb\n"
    assert os.path.exists(path + ".bak") is expect_backup
    if expect_backup:
        assert read(path + ".bak") == b"a\nb\n"
        assert stat.S_IMODE(os.stat(path + ".bak").st_mode) == 0o640


def _bak_link_to_file(path):
    os.symlink("notes.txt", path + ".bak")


def _bak_hard_link(path):
    os.link(path, path + ".bak")


def _bak_link_elsewhere(path):
    old = os.path.join(os.path.dirname(path), "old")
    os.mkdir(old)
    os.symlink("old/notes.txt", path + ".bak")
    return os.path.join(old, "notes.txt")


# The backup name as a link: a copy put where it leads must never undo the save.
@pytest.mark.parametrize("make,copy_at", [
    # it leads to the file itself: no backup, and the user hears why
    (_bak_link_to_file, None),
    # a second name of the file: it becomes the backup, the file keeps the edit
    (_bak_hard_link, ""),
    # it leads elsewhere: the backup lands there, the link stays
    (_bak_link_elsewhere, "old/notes.txt"),
], ids=["link-to-the-file", "hard-link", "link-elsewhere"])
def test_a_backup_name_that_is_a_link(host, open_text, make, copy_at):
    screen, path = open_text(b"a\nb\n")
    make(path)
    edit(host, screen, "A")
    save(host, screen)
    assert read(path) == b"A\nb\n"
    if copy_at is None:
        shown, title, text, question = notice(screen.cacheDialog)
        assert shown and title == "Information" and text == (
            "The file was saved, but no backup was made:\n"
            "notes.txt.bak leads to the file itself: a backup there would undo the save.")
        assert os.readlink(path + ".bak") == "notes.txt"
        host.press("OK")
    else:
        assert read(os.path.join(os.path.dirname(path), copy_at or "notes.txt.bak")) == b"a\nb\n"
        assert os.path.islink(path + ".bak") is bool(copy_at)
    assert screen not in host.stack() and read(path) == b"A\nb\n"
    assert sorted(os.listdir(os.path.dirname(path))) == sorted(
        ["notes.txt", "notes.txt.bak"] + (["old"] if copy_at else []))


def test_a_name_with_shell_characters_is_backed_up_beside_it(host, open_text):
    screen, path = open_text(b"a\n", "/media/hdd/it's a \"note\" $(touch x) `id`.txt")
    edit(host, screen, "b")
    save(host, screen)
    assert read(path + ".bak") == b"a\n" and read(path) == b"b\n"
    assert sorted(os.listdir(os.path.dirname(path))) == [os.path.basename(path), os.path.basename(path) + ".bak"]


def test_a_file_deleted_from_outside_is_written_anew_without_a_backup(host, open_text):
    screen, path = open_text(b"a\nb")
    edit(host, screen, "A")
    os.remove(path)
    save(host, screen)
    assert read(path) == b"A\nb" and not os.path.exists(path + ".bak")


@pytest.mark.parametrize("kind", [None, "tmpfs", "ramfs", "ext2"])   # None: the test root's own
@pytest.mark.parametrize("change,written", [
    (lambda host: edit(host, None, "a row much longer than the one it replaces"),
     b"a row much longer than the one it replaces\nb\nc\n"),
    (lambda host: host.press("RED"), b"b\nc\n"),
])
def test_a_hard_linked_file_keeps_its_other_names_in_step(host, open_text, change, written, kind):
    folder = host.root.mkdir("/media/hdd")
    with file_system(kind, folder) if kind else contextlib.nullcontext():
        screen, path = open_text(b"a\nb\nc\n")
        other = os.path.join(folder, "other name.txt")
        os.link(path, other)
        before = os.stat(path)
        change(host)
        save(host, screen)
        assert screen not in host.stack()
        assert read(path) == read(other) == written          # written in place: one file, two names
        after = os.stat(path)
        assert (after.st_ino, after.st_nlink) == (before.st_ino, 2)
        assert read(path + ".bak") == b"a\nb\nc\n"


MIB = 1024 * 1024


@pytest.mark.parametrize("kind", ["tmpfs", "ext2"])      # room reserved, and none reserved
def test_a_failed_save_of_a_sparse_hard_linked_file_leaves_it_and_the_free_space(host, kind):
    folder = host.root.mkdir("/media/hdd")
    with file_system(kind, folder, size="4m"):
        # 2.5 MiB of text behind a hole of 8 MiB, on a disk of 4 MiB
        path = os.path.join(folder, "notes.txt")
        with open(path, "wb") as f:
            f.seek(8 * MIB)
            f.write(b"".join(b"%07d a line of the log\n" % i for i in range(5 * MIB // 2 // 24)))
        os.link(path, os.path.join(folder, "other.txt"))
        before, blocks, free = read(path), os.stat(path).st_blocks, os.statvfs(folder).f_bfree
        screen = host.open(main.KIVPreviewTextFile, path)
        host.join_threads("openFile")
        edit(host, screen, "a new first line")   # the text moves into the hole: more than is free
        save(host, screen)
        host.join_threads("saveFile")
        shown, title, text, question = notice(screen.cacheDialog)
        assert shown and title == "Error" and "No space left on device" in text
        assert host.top() is screen and screen.IsChanged and screen.list[0] == "a new first line\n"
        assert read(path) == before and os.stat(path).st_blocks == blocks
        assert os.statvfs(folder).f_bfree == free
        assert sorted(set(os.listdir(folder)) - {"lost+found"}) == ["notes.txt", "other.txt"]
        host.press("OK")
        screen.close()
        host.run_pending()


KIB = 1024


def lines_of(size, width=64):
    """`size` bytes of log lines of `width` bytes."""
    line = b"%0*d\n"
    return b"".join(line % (width - 1, i) for i in range(size // width))


def delete_two(host):
    host.press("RED")
    host.press("RED")


def grow_by_a_page(host):
    host.press("YELLOW")
    host.answer("g" * 4200, VirtualKeyBoard)


NO_ROOM_FOR_A_BACKUP = "The file was saved, but no backup was made:\nThe disk has no room for a backup as well."


# (file, its other name, its new content's change, older backup, free room, outcome): the file
# comes first, then the new backup, then the older one. The older backup's room goes to a save
# that needs it, and only to one that then fits; where even that is not enough, the new backup
# gives way to the file, and the older one stays.
@pytest.mark.parametrize("content,linked,change,older,free,outcome", [
    # the case users met: the copy fits beside the older backup, the write no longer
    (lines_of(312 * KIB), False, lambda h: edit(h, None, "changed"), 312 * KIB, 568 * KIB, "backup"),
    # the copy itself fits only once the older backup is gone: it goes first
    (b"".join(b"%0102399d\n" % i for i in range(3)), False, delete_two, 300 * KIB, 248 * KIB, "backup"),
    # written in place: the copy fits, the file's new blocks only once the older backup is gone
    (lines_of(400 * KIB), True, grow_by_a_page, 8 * KIB, 404 * KIB, "backup"),
    # room for the file's new content, not for a copy beside it as well, and no older backup to free
    (lines_of(300 * KIB), False, lambda h: edit(h, None, "changed"), None, 452 * KIB, "no backup"),
    # an older backup whose room would not make the two fit stays
    (lines_of(300 * KIB), False, lambda h: edit(h, None, "changed"), 100 * KIB, 452 * KIB, "no backup"),
    # no room even for the file: it and the older backup stay as they were
    (lines_of(300 * KIB), False, lambda h: edit(h, None, "changed"), 300 * KIB, 100 * KIB, "failed"),
    (lines_of(300 * KIB), False, lambda h: edit(h, None, "changed"), None, 100 * KIB, "failed"),
], ids=["older-backup-for-the-write", "older-backup-for-the-copy", "in-place", "no-older-backup",
        "older-backup-too-small", "no-room", "no-room-no-older-backup"])
def test_a_save_short_of_room(host, capsys, content, linked, change, older, free, outcome):
    folder = host.root.mkdir("/media/hdd")
    with file_system("tmpfs", folder, size="2m"):
        path = os.path.join(folder, "notes.txt")
        with open(path, "wb") as f:
            f.write(content)
        if linked:
            os.link(path, os.path.join(folder, "other.txt"))
        if older:
            with open(path + ".bak", "wb") as f:
                f.write(b"o" * older)
        leave_free(folder, free)
        names = sorted(os.listdir(folder))
        screen = host.open(main.KIVPreviewTextFile, path)
        change(host)
        save(host, screen)
        if outcome == "backup":
            assert screen not in host.stack() and not host.dialogs()
            assert read(path + ".bak") == content and read(path) != content
            names = sorted(set(names) | {"notes.txt.bak"})
        elif outcome == "no backup":
            shown, title, text, question = notice(screen.cacheDialog)
            assert shown and (title, text) == ("Information", NO_ROOM_FOR_A_BACKUP) and not question
            assert read(path) != content
            assert read(path + ".bak") == b"o" * older if older else not os.path.exists(path + ".bak")
            host.press("OK")
            assert screen not in host.stack()
        else:
            shown, title, text, question = notice(screen.cacheDialog)
            assert shown and title == "Error" and text == "[Errno 28] No space left on device: '%s'" % path
            assert read(path) == content
            assert read(path + ".bak") == b"o" * older if older else not os.path.exists(path + ".bak")
            host.press("OK")
            screen.close()
            host.run_pending()
        assert sorted(os.listdir(folder)) == names            # no temporary left
        out = capsys.readouterr().out
        assert "/.notes.txt." not in out                      # nor one named in the log
        # a backup left out for want of room is a note of the log, no error
        if outcome == "no backup":
            assert "FileManagerKIV - KIVPreviewTextFile.save - no backup: no room for it" in out
        assert "--backup:" not in out


def test_an_older_backup_on_another_disk_keeps_its_room(host):
    # the backup name leads to another disk: its room would not help the save, so it stays
    folder, other = host.root.mkdir("/media/hdd"), host.root.mkdir("/media/usb")
    with file_system("tmpfs", folder, size="1m"), file_system("tmpfs", other, size="1m"):
        path = os.path.join(folder, "notes.txt")
        content = lines_of(300 * KIB)
        with open(path, "wb") as f:
            f.write(content)
        with open(os.path.join(other, "notes.bak"), "wb") as f:
            f.write(b"o" * 300 * KIB)
        os.symlink(os.path.join(other, "notes.bak"), path + ".bak")
        leave_free(folder, 100 * KIB)
        screen = host.open(main.KIVPreviewTextFile, path)
        edit(host, screen, "changed")
        save(host, screen)
        shown, title, text, question = notice(screen.cacheDialog)
        assert shown and title == "Error" and "No space left on device" in text
        assert read(path) == content and read(path + ".bak") == b"o" * 300 * KIB
        host.press("OK")
        screen.close()
        host.run_pending()


def test_a_failed_save_in_place_leaves_the_last_block_of_the_file(host):
    # the new rows move the old end into a block of its own: room is reserved for that block
    # (its data stays), a block of zeros is skipped, and the room past it is more than is free
    FM.makeBackupFileOnEdit.value = False
    folder = host.root.mkdir("/media/hdd")
    with file_system("tmpfs", folder, size="1m"):
        path = os.path.join(folder, "notes.txt")
        content = b"x" * 100 + b"\n" + b"\0" * 20000 + b"\n" + b"y" * 3000 + b"\n"
        with open(path, "wb") as f:
            f.write(content)
        os.link(path, os.path.join(folder, "other.txt"))
        leave_free(folder, 4096)
        blocks, free = os.stat(path).st_blocks, os.statvfs(folder).f_bfree
        screen = host.open(main.KIVPreviewTextFile, path)
        host.press("YELLOW")
        host.answer("n" * 12288, VirtualKeyBoard)
        save(host, screen)
        shown, title, text, question = notice(screen.cacheDialog)
        assert shown and title == "Error" and "No space left on device" in text
        assert read(path) == content and os.stat(path).st_blocks == blocks
        assert os.statvfs(folder).f_bfree == free
        host.press("OK")
        screen.close()
        host.run_pending()


@pytest.mark.parametrize("state", ["read-only", "full"])
def test_a_save_goes_ahead_where_its_temporaries_cannot_be_recorded(host, open_text, capsys, state):
    # the record is for a later start after a crash; the user's file comes first
    folder = host.root.mkdir("/etc/enigma2")
    with file_system("tmpfs", folder, size="64k", read_only=state == "read-only"):
        if state == "full":
            leave_free(folder, 0)
        screen, path = open_text(b"a\nb\n")
        edit(host, screen, "A")
        save(host, screen)
        assert screen not in host.stack() and read(path) == b"A\nb\n" and read(path + ".bak") == b"a\nb\n"
        assert sorted(os.listdir(os.path.dirname(path))) == ["notes.txt", "notes.txt.bak"]
        assert "--main--KIVPreviewTextFile--save: its temporary file is not recorded: " in capsys.readouterr().out


def test_a_link_is_followed_and_the_mode_kept(host, open_text):
    target = host.root.write("/etc/enigma2/real.conf", b"x=1\ny=2\n", mode=0o600)
    link = host.root.map("/media/hdd/link.conf")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    os.symlink(target, link)
    FM.makeBackupFileOnEdit.value = False
    screen = host.open(main.KIVPreviewTextFile, link)
    edit(host, screen, "x=3")
    save(host, screen)
    assert os.path.islink(link) and read(target) == b"x=3\ny=2\n"
    assert stat.S_IMODE(os.stat(target).st_mode) == 0o600


def test_a_failed_write_is_shown_and_the_editor_keeps_its_changes(host, open_text, capsys):
    screen, path = open_text(b"a\nb\n")
    edit(host, screen, "A")
    os.remove(path)
    os.mkdir(path)                           # a folder now stands where the file was
    save(host, screen)
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Error" and "Is a directory" in text and not question
    assert host.top() is screen and screen.list == ["A\n", "b\n"] and screen.IsChanged
    assert "--main--KIVPreviewTextFile--save" in capsys.readouterr().out
    host.press("OK")
    assert host.top() is screen
    os.rmdir(path)
    save(host, screen)                       # the user may try again
    assert read(path) == b"A\nb\n" and screen not in host.stack()


CEVAP = "\u010cevap\n\u0161um\n\u017eito\n"


DJAK = "\u0110ak\n\u0110uro\n".encode("cp1250")   # short Windows-1250 the detector takes for ISO-8859-13


# untouched rows are written back as the bytes they were read from, whatever the detector named
@pytest.mark.parametrize("encoding,original,typed,written", [
    ("windows-1250", CEVAP.encode("cp1250"), "dobro", "dobro\n\u0161um\n\u017eito\n".encode("cp1250")),
    # misjudged: the rows look wrong ("\u0160ak"), the bytes stay right
    ("iso-8859-13", DJAK, "dobro", b"dobro\n" + DJAK[4:]),
    ("utf-8", CEVAP.encode(), "dobro", "dobro\n\u0161um\n\u017eito\n".encode()),
    # an ASCII file takes new characters as UTF-8
    ("ascii", b"one\ntwo\n", "\u010daj", "\u010daj\ntwo\n".encode()),
    # a byte-order mark stays first, once; UTF-16 keeps its byte order
    ("utf-8-sig", b"\xef\xbb\xbf" + CEVAP.encode(), "dobro", b"\xef\xbb\xbf" + "dobro\n\u0161um\n\u017eito\n".encode()),
    ("utf-16", b"\xfe\xff" + CEVAP.encode("utf-16-be"), "dobro",
     b"\xfe\xff" + "dobro\n\u0161um\n\u017eito\n".encode("utf-16-be")),
    ("utf-16", b"\xff\xfe" + CEVAP.encode("utf-16-le"), "dobro",
     b"\xff\xfe" + "dobro\n\u0161um\n\u017eito\n".encode("utf-16-le")),
    # none written where the file had none
    ("utf-16-le", CEVAP.encode("utf-16-le"), "dobro", "dobro\n\u0161um\n\u017eito\n".encode("utf-16-le")),
    # empty rows and lone carriage returns around the edit keep their place
    ("windows-1250", b"\xe8aj\r\n\r\nkraj\rend", "\u010dajnik", "\u010dajnik\n\nkraj\nend".encode("cp1250")),
])
def test_a_save_keeps_the_bytes_of_untouched_rows(host, open_text, encoding, original, typed, written):
    FM.makeBackupFileOnEdit.value = False
    screen, path = open_text(original)
    assert screen._encoding == encoding
    edit(host, screen, typed)
    save(host, screen)
    assert screen not in host.stack() and read(path) == written


@pytest.mark.parametrize("original,typed,codec", [
    ("Gr\u00fc\u00dfe aus M\u00fcnchen!\nDie Stra\u00dfe ist sch\u00f6n.\n".encode("latin-1"), "\u010dovjek", "iso-8859-1"),
    (CEVAP.encode("cp1250"), "\u2713 ok", "windows-1250"),
    ("\u0447\u0430\u0439\n\u0434\u0430\n".encode("koi8-r"), "\u010daj", "koi8-r"),
])
def test_a_row_the_encoding_cannot_hold_is_said_and_nothing_is_saved(host, open_text, original, typed, codec):
    screen, path = open_text(original)
    edit(host, screen, typed, down=1)
    rows = list(screen.list)
    save(host, screen)
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Error" and not question
    assert text == ("Line 2 holds a character that the file's encoding (%s) cannot store. Nothing was saved." % codec)
    assert read(path) == original and not os.path.exists(path + ".bak")
    assert host.top() is screen and screen.list == rows and screen.IsChanged
    host.press("EXIT")                       # back to the editor with the edits
    assert host.top() is screen and not screen.cacheDialog.Shown


@pytest.mark.parametrize("length,backup", [(244, True), (251, True), (252, False), (255, False)])
def test_a_name_near_the_limit_is_saved_and_a_missing_backup_is_said(host, open_text, length, backup):
    name = "n" * (length - 4) + ".txt"
    screen, path = open_text(b"a\nb\n", "/media/hdd/" + name)
    edit(host, screen, "A")
    save(host, screen)
    assert read(path) == b"A\nb\n"
    assert sorted(os.listdir(os.path.dirname(path))) == sorted([name] + ([name + ".bak"] if backup else []))
    if backup:
        assert read(path + ".bak") == b"a\nb\n" and screen not in host.stack()
        return
    shown, title, text, question = notice(screen.cacheDialog)
    assert shown and title == "Information" and not question
    assert text.startswith("The file was saved, but no backup was made:\n") and "File name too long" in text
    host.press("OK")
    assert screen not in host.stack()


def test_exit_on_the_missing_backup_notice_stays_and_a_second_exit_leaves(host, open_text):
    screen, path = open_text(b"a\n", "/media/hdd/" + "n" * 251 + ".txt")
    edit(host, screen, "A")
    save(host, screen)
    host.press("EXIT")
    assert host.top() is screen and not screen.IsChanged
    host.press("EXIT")
    assert screen not in host.stack() and read(path) == b"A\n"


def test_the_dialog_is_released_when_the_viewer_closes(host, open_text):
    screen, path = open_text(b"a\n")
    dialog = screen.cacheDialog
    assert host.dialogs(owner=screen) == [dialog]
    host.press("EXIT")
    assert screen not in host.stack() and not host.dialogs()


@pytest.mark.parametrize("at", [2 * 1024 * 1024 - 1, 2 * 1024 * 1024 + 100], ids=["across two stretches", "inside one"])
def test_a_large_texts_telling_bytes_are_seen_wherever_the_read_splits_it(host, open_text, at):
    """The readers of a large text look each stretch they read through for the bytes the detector
    judges by, so that it need not look again: a "~{" split between two of them counts too."""
    head = b"plain ASCII line of a large file\n" * (at // 33 + 1)
    hz = b"~{<:Ky2;S{#,NpJ)l6HK!#~}\n"
    data = head[:at] + hz + head[:3 * 1024 * 1024]
    screen, _ = open_text(data)
    host.join_threads("openFile")
    assert screen._encoding not in ("ascii", None)
    assert "".join(screen.list).encode(screen._encoding) == data


def test_a_large_texts_rows_end_at_the_next_slice_once_the_viewer_closes(host, open_text, monkeypatch):
    """The main loop makes a large text's rows a slice at a time, each a call of its own: the
    viewer closed between two of them, the next ends the making, and the rest are never made."""
    import hostsim.core as core
    real, turns = core.call_host, []
    text = b"".join(b"%07d a line of a large log\n" % i for i in range(600000))

    def counted(fn, *args, where=None):
        try:
            return real(fn, *args, where=where)
        finally:
            if where == "ePythonMessagePump.recv_msg":   # a turn of the posted calls
                turns.append(where)
                if close_at and len(turns) == close_at:
                    # (the slices may begin before the screen's open has returned)
                    [viewer] = [s for s in host.stack() if isinstance(s, main.KIVPreviewTextFile)]
                    viewer.close()
    monkeypatch.setattr(core, "call_host", counted)
    # the turns the whole text takes here, its viewer left open: slices are timed, and a slower
    # machine makes more of them
    close_at = None
    screen, _ = open_text(text)
    host.join_threads("openFile")
    host.run_pending()
    whole = len(turns)
    assert len(screen.list) == 600000
    screen.close()
    host.join_threads("releaseText")
    host.run_pending()
    del turns[:]
    close_at = 4
    screen, _ = open_text(text)
    host.join_threads("openFile")
    host.run_pending()
    assert screen not in host.stack()
    # a few turns go on (the slice that ends it, the let-go of the rows made, a worker's other
    # posts); the rest of the text's slices never come
    assert len(turns) - close_at <= whole // 3, (whole, len(turns))
