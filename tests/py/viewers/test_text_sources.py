"""The text viewer on files that the kernel or another program answers for: the kernel's own
files (whose size says nothing of their text), one that never ends, and a file of a share whose
server has stopped (a read that waits for ever)."""
import os
import shutil

import pytest

from Components.config import config
from Plugins.SystemPlugins.FileManagerKIV import main
from Screens.MessageBox import MessageBox
from Screens.VirtualKeyBoard import VirtualKeyBoard

from fresh import run_fresh

from mounts import mounting
from sleeping_share import sleeping_share, stop_server
from viewers_support import held, notice
from waits import never_held_by, until


def readlines(path):
    with open(path, newline=None) as f:
        return f.readlines()


def keys(rows):
    """The first word of each row: for a kernel file whose figures change from one read to the next."""
    return [row.split(":")[0] for row in rows]


# (path, the rows as Python reads them right after, or only their first words)
KERNEL_FILES = [
    ("/proc/version", readlines),
    ("/proc/cpuinfo", readlines),
    ("/proc/meminfo", lambda path: keys(readlines(path))),
    ("/proc/kallsyms", readlines),                                  # size 0, several MiB
    ("/sys/kernel/mm/transparent_hugepage/enabled", readlines),     # size 4096, a line
    ("/sys/devices/system/cpu/online", readlines),
]


@pytest.fixture
def held_read(monkeypatch):
    yield from held(monkeypatch, "openFile")


@pytest.mark.parametrize("path,truth", KERNEL_FILES, ids=[p for p, _ in KERNEL_FILES])
@pytest.mark.parametrize("linked", [False, True], ids=["named", "linked"])
def test_kernel_files_show_their_text(host, held_read, path, truth, linked):
    if not os.access(path, os.R_OK):
        pytest.skip(path + " cannot be read here")
    name = path
    if linked:                                 # a link on a disk that leads to the kernel's file
        name = host.root.map("/media/hdd/" + os.path.basename(path))
        os.makedirs(os.path.dirname(name), exist_ok=True)
        os.symlink(path, name)
    screen = host.open(main.KIVPreviewTextFile, name)
    # its size says nothing, and its read runs a driver's code: never on the main loop
    assert screen.list == []
    host.run_until(lambda: screen.cacheDialog.Shown, step_ms=50)
    assert notice(screen.cacheDialog)[:3] == (True, os.path.basename(path), "Please wait...")
    held_read.set()
    host.join_threads("openFile")
    rows = screen.list
    assert not screen.cacheDialog.Shown and screen.getTitle() == os.path.basename(path)
    assert rows and (keys(rows) if truth is not readlines else rows) == truth(path)
    host.press("EXIT")
    assert screen not in host.stack()


def test_a_kernel_file_that_never_ends_is_too_large_to_be_shown(host):
    # the page table of the whole address space: 8 bytes a page, hundreds of GiB
    screen = host.open(main.KIVPreviewTextFile, "/proc/self/pagemap")
    host.join_threads("openFile")
    shown, title, text, question = notice(screen.cacheDialog)
    assert (shown, title, text) == (True, "Error", "This file is too large to be shown: more than 20.0 MiB.")
    assert screen.list == []
    host.press("OK")
    host.press("EXIT")
    assert screen not in host.stack()


def test_a_read_aside_shows_its_notice_only_once_it_has_taken_a_moment(host, monkeypatch):
    starts = []
    start = main.KIVMessage.start

    def recorded(dialog, *args, **kwargs):
        starts.append(args)
        return start(dialog, *args, **kwargs)
    monkeypatch.setattr(main.KIVMessage, "start", recorded)
    # a kernel file read in a few ms: its rows come before the moment is over
    quick = host.open(main.KIVPreviewTextFile, "/proc/version")
    host.join_threads("openFile")
    host.advance(60000)                        # long past any moment
    assert quick.list == readlines("/proc/version") and starts == []
    host.press("EXIT")
    # one that takes longer: its notice comes once the moment is over, and goes with the rows
    holding = held(monkeypatch, "openFile")
    release = next(holding)
    slow = host.open(main.KIVPreviewTextFile, "/proc/version")
    assert not slow.cacheDialog.Shown
    host.run_until(lambda: slow.cacheDialog.Shown, step_ms=50)
    assert starts == [(-1, "version", "Please wait...", "animation")]
    release.set()
    host.join_threads("openFile")
    assert slow.list == readlines("/proc/version") and not slow.cacheDialog.Shown


@pytest.fixture
def tracefs(host):
    """The kernel's tracing files mounted at the test root's /sys/kernel/tracing."""
    folder = host.root.mkdir("/sys/kernel/tracing")
    with mounting(["/bin/mount", "-t", "tracefs", "nodev", folder], folder, "no tracefs here"):
        yield folder


@pytest.mark.parametrize("name", ["/proc/kmsg", "trace_pipe", "per_cpu/cpu0/trace_pipe_raw"])
def test_a_kernel_file_whose_reader_takes_its_text_is_refused_before_any_read(host, request, name):
    # what is read there is gone for the box's log daemon (or the tracer): nothing is read at all
    path = name if name.startswith("/") else os.path.join(request.getfixturevalue("tracefs"), name)
    if not os.access(path, os.R_OK):
        pytest.skip(path + " cannot be read here")
    screen = host.open(main.KIVPreviewTextFile, path)
    host.join_threads("openFile")
    assert notice(screen.cacheDialog) == (True, "Error", "%s gives each message to one reader only (the box's log "
                                          "daemon reads it): it was not read." % os.path.basename(path), False)
    assert screen.list == []
    host.press("OK")
    host.press("EXIT")
    assert screen not in host.stack()


@pytest.mark.parametrize("linked", [False, True], ids=["named", "linked"])
def test_a_kernel_file_is_never_saved(host, capsys, linked):
    config.plugins.filemanagerkiv.makeBackupFileOnEdit.value = True
    name = "/proc/cpuinfo"
    if linked:                                 # a link on a disk that leads to it
        name = host.root.map("/media/hdd/cpuinfo")
        os.makedirs(os.path.dirname(name))
        os.symlink("/proc/cpuinfo", name)
    screen = host.open(main.KIVPreviewTextFile, name)
    host.join_threads("openFile")
    host.press("GREEN")
    host.answer("changed", VirtualKeyBoard)
    capsys.readouterr()
    host.press("EXIT")
    host.press("OK")                           # yes, save
    assert notice(screen.cacheDialog) == (True, "Error", "cpuinfo is a file of the kernel: it cannot be saved here.",
                                          False)
    assert "backup" not in capsys.readouterr().out
    assert screen.list[0] == "changed\n" and screen.IsChanged
    if linked:
        assert os.readlink(name) == "/proc/cpuinfo" and os.listdir(os.path.dirname(name)) == ["cpuinfo"]
    host.press("OK")
    host.press("EXIT")
    host.press("RIGHT")                        # no
    host.press("OK")
    assert screen not in host.stack()


# ---------------------------------------------------------------- a share whose server stops

@pytest.fixture
def share(host, tmp_path):
    """A share mounted at /media/net of the test root, as the box mounts a network share."""
    with sleeping_share(tmp_path, host.root.map("/media/net")) as share:
        yield share


def test_a_file_of_a_share_whose_server_stopped_holds_neither_the_viewer_nor_its_worker(host, share):
    with open(os.path.join(share.disk, "notes.txt"), "w") as f:
        f.write("one\ntwo\n")
    path = os.path.join(share.path, "notes.txt")
    share.sleep()
    try:
        with never_held_by(share.process.pid):
            screen = host.open(main.KIVPreviewTextFile, path)   # not even looked at on the main loop
            host.run_until(lambda: screen.cacheDialog.Shown, step_ms=50)
            assert screen.list == [] and notice(screen.cacheDialog)[:3] == (True, "notes.txt", "Please wait...")
            host.press("EXIT")
            assert screen not in host.stack()
            host.join_threads("openFile")                       # its reader waits on alone
            second = host.open(main.KIVPreviewTextFile, path)
            host.run_pending()
            assert second.list == []
    finally:
        share.wake()
    host.join_threads("openFile")
    assert second.list == ["one\n", "two\n"] and not second.cacheDialog.Shown
    # saved on a worker as well: its looks may wait as its read did
    host.press("GREEN")
    host.answer("ONE", VirtualKeyBoard)
    host.press("EXIT")
    host.press("OK")
    host.join_threads("saveFile")
    assert second not in host.stack()
    with open(os.path.join(share.disk, "notes.txt")) as f:
        assert f.read() == "ONE\ntwo\n"


def waiting_on_fuse():
    """Whether a thread of this process waits for a FUSE file system's answer."""
    for task in os.listdir("/proc/self/task"):
        try:
            with open("/proc/self/task/%s/wchan" % task) as f:
                if f.read() == "request_wait_answer":   # the kernel's FUSE client, waiting
                    return True
        except OSError:
            pass
    return False


def edit_and_save(host, screen):
    """The first row made "ONE", and the save begun (Exit, then yes)."""
    host.press("GREEN")
    host.answer("ONE", VirtualKeyBoard)
    host.press("EXIT")
    host.press("OK")


@pytest.mark.parametrize("meanwhile,said", [
    ("nothing", (MessageBox.TYPE_INFO, "notes.txt was saved.")),
    # the share answers again without the file's folder: nothing was saved, and the user hears why
    ("folder removed", (MessageBox.TYPE_ERROR, "notes.txt could not be saved:\n[Errno 2] No such file or directory: ")),
])
def test_a_save_that_waits_on_a_share_lets_the_user_leave_and_says_its_outcome_at_the_infobar(host, share, capsys,
                                                                                           meanwhile, said):
    folder = os.path.join(share.disk, "notes")
    os.mkdir(folder)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("one\ntwo\n")
    below = host.top()
    screen = host.open(main.KIVPreviewTextFile, os.path.join(share.path, "notes", "notes.txt"))
    host.join_threads("openFile")
    share.sleep()
    try:
        with never_held_by(share.process.pid):
            edit_and_save(host, screen)
            until(waiting_on_fuse, "the save's wait for the share")
            host.run_until(lambda: screen.cacheDialog.Shown, step_ms=50)
            assert notice(screen.cacheDialog)[:3] == (True, "notes.txt", "Please wait...")
            for key in ("RED", "OK", "YELLOW"):             # the rows stay as they are saved
                host.press(key)
            assert host.top() is screen and screen.list == ["ONE\n", "two\n"]
            host.press("EXIT")                              # and the user leaves, the save going on
            assert screen not in host.stack() and host.top() is below
            if meanwhile == "folder removed":
                shutil.rmtree(folder)
    finally:
        share.wake()
    host.join_threads("saveFile")
    host.run_pending()
    shown = host.top()
    assert isinstance(shown, MessageBox) and (shown.type, shown.text[:len(said[1])]) == said
    host.press("OK")
    assert host.top() is below
    out = capsys.readouterr().out
    if meanwhile == "nothing":
        with open(os.path.join(folder, "notes.txt")) as f:
            assert f.read() == "ONE\ntwo\n"
        assert "KIVPreviewTextFile.save - saved after the viewer closed: notes.txt" in out
    else:
        assert "--main--KIVPreviewTextFile--save: [Errno 2] No such file or directory: " in out


# A save left under way as the interpreter exits: the share's path, its server's process and what
# the child does to the server before the save (KIV_SHARE_STOP) come in the environment.
def _a_save_on_a_share_as_the_interpreter_exits():
    import hostsim
    from Plugins.SystemPlugins.FileManagerKIV import main as fm
    host = hostsim.start()
    config.plugins.filemanagerkiv.makeBackupFileOnEdit.value = False
    screen = host.open(fm.KIVPreviewTextFile, os.path.join(os.environ["KIV_SHARE"], "notes.txt"))
    host.join_threads("openFile")
    if os.environ["KIV_SHARE_STOP"] == "yes":
        stop_server(int(os.environ["KIV_SHARE_SERVER"]))
    edit_and_save(host, screen)
    host.press("EXIT")
    assert screen not in host.stack()
    # the interpreter ends with the save under way


def share_exit(share, stop):
    return {"KIV_SHARE": share.path, "KIV_SHARE_SERVER": share.process.pid, "KIV_SHARE_STOP": stop}


TEXT = "".join("%07d a line of the notes\n" % i for i in range(1000))     # 24 KB


def test_the_exit_leaves_a_save_whose_share_does_not_answer_as_a_power_cut_would(tmp_path):
    with sleeping_share(tmp_path) as share:
        with open(os.path.join(share.disk, "notes.txt"), "w") as f:
            f.write(TEXT)
        try:
            with never_held_by(share.process.pid):
                out = run_fresh(_a_save_on_a_share_as_the_interpreter_exits, share_exit(share, "yes"), timeout=60)
        finally:
            share.wake()
        with open(os.path.join(share.disk, "notes.txt")) as f:
            assert f.read() == TEXT
        assert "saveFile: left at exit, as %s does not answer" % share.path in out


def test_the_exit_waits_for_a_save_whose_share_answers_however_slowly(tmp_path):
    # what goes through it goes at 8 KB/s: the save takes seconds
    with sleeping_share(tmp_path, options=("--bwlimit", "8k")) as share:
        with open(os.path.join(share.disk, "notes.txt"), "w") as f:
            f.write(TEXT)
        run_fresh(_a_save_on_a_share_as_the_interpreter_exits, share_exit(share, "no"), timeout=120)
        with open(os.path.join(share.disk, "notes.txt")) as f:
            assert f.read() == "ONE\n" + TEXT.split("\n", 1)[1]


def test_a_read_that_waits_on_a_share_holds_no_other_viewers_release(host, share):
    with open(os.path.join(share.disk, "notes.txt"), "w") as f:
        f.write("one\n")
    large = host.root.map("/media/hdd/large.log")
    os.makedirs(os.path.dirname(large), exist_ok=True)
    with open(large, "w") as f:
        f.writelines("%07d a line of a large log\n" % i for i in range(200000))
    share.sleep()
    try:
        with never_held_by(share.process.pid):
            waiting = host.open(main.KIVPreviewTextFile, os.path.join(share.path, "notes.txt"))
            until(waiting_on_fuse, "the share's read")
            other = host.open(main.KIVPreviewTextFile, large)
            host.run_until(lambda: bool(other.list))
            rows = other.list
            host.press("EXIT")
            host.join_threads("releaseText")        # not held until the share answers
            assert other not in host.stack() and rows == []
            host.press("EXIT")
            assert waiting not in host.stack()
    finally:
        share.wake()
    host.join_threads("openFile")
