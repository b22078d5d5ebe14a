"""Refusals for folders the process cannot write, shown before anything runs. Each group runs in
a fresh interpreter that really cannot write there (unprivileged.py)."""
import os
import stat

from hostsim import map_path
from unprivileged import run_unprivileged
from file_manager import open_file_manager


def started():
    """The file manager on LEFT and RIGHT, with every message it shows recorded."""
    import hostsim
    from actions_support import FM, LEFT, RIGHT, make
    from Plugins.SystemPlugins.FileManagerKIV import main
    host = hostsim.start()
    host.reset()
    make(LEFT, folders=["a_folder"], files=["x.txt", "y.bin"])
    make(LEFT + "a_folder/", files=["inner.txt"])
    make(RIGHT, files=["r.txt"])
    FM.LeftPath.value, FM.RightPath.value = LEFT, RIGHT
    fm = open_file_manager(host)
    shown = []
    start = fm.KIVdialogStart

    def spy(duration, title, message, ikona="question", red=False, YesNo=False):
        shown.append((duration, title, message, ikona, red, YesNo))
        return start(duration, title, message, ikona=ikona, red=red, YesNo=YesNo)
    fm.KIVdialogStart = spy
    return host, fm, shown


def read_only(box_folder):
    os.chmod(map_path(box_folder), 0o555)


def writable(box_folder):
    os.chmod(map_path(box_folder), 0o755)


def _jobs():
    from actions_support import LEFT, RIGHT, answer, error, from_menu, select
    host, fm, shown = started()
    rows = [
        # key, read-only folders, the refusal (None: the job goes ahead)
        ("copy", [RIGHT], "Destination folder is read-only."),
        ("move", [LEFT], "Source or destination folder is read-only."),
        ("move", [RIGHT], "Source or destination folder is read-only."),
        ("delete", [LEFT], "Source folder is read-only."),
        ("delete", [RIGHT], None),
    ]
    for key, folders, refusal in rows:
        for f in folders:
            read_only(f)
        select(fm, "x.txt")
        from_menu(host, fm, key)
        answer(host, yes=True)
        if refusal:
            assert shown[-1] == error(refusal), (key, folders, shown[-1])
            assert fm.cacheDialog.Shown                      # in the question's place
            assert not host.events("outside.ticker.start")
            assert not [t for t in __import__("threading").enumerate() if t.name == "refresh"]
            host.press("OK")
            assert not fm.cacheDialog.Shown and fm["actions"].enabled
        else:
            host.join_threads("refresh")
            assert not os.path.exists(map_path(LEFT + "x.txt"))
        for f in folders:
            writable(f)
    host.answer(None, type(fm))


def test_copy_move_delete_refusals():
    run_unprivileged(_jobs)


def _naming():
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    from actions_support import LEFT, choose, error, from_menu, select
    host, fm, shown = started()
    read_only(LEFT)
    for kind in ("make_new_folder", "make_new_file"):
        from_menu(host, fm, "make_new")                      # offered all the same
        choose(host, fm, kind)
        assert shown[-1] == error("Source folder is read-only.") and host.top() is fm
        host.press("OK")
    select(fm, "x.txt")
    from_menu(host, fm, "rename")
    assert shown[-1] == error("Source folder is read-only.") and host.top() is fm
    host.press("OK")
    # a folder the check let through but the system refuses: the error's own text
    writable(LEFT)
    read_only(LEFT + "a_folder/")
    fm.ACTIVE_LIST.changeDir(map_path(LEFT + "a_folder/"))
    fm.fajl_ili_folder = map_path(LEFT + "a_folder/x")
    fm.makedirReturn("new")
    assert shown[-1] == error("[Errno 13] Permission denied: '%s'" % map_path(LEFT + "a_folder/new"))
    host.press("OK")
    writable(LEFT + "a_folder/")
    host.answer(None, type(fm))


def test_naming_refusals():
    run_unprivileged(_naming)


def _permissions():
    from actions_support import LEFT, choose, error, from_menu, select
    from Plugins.SystemPlugins.FileManagerKIV import ticker
    host, fm, shown = started()
    # a copy job runs: the refusal is still what the user reads, not the busy notice
    job = os.path.join(os.environ["KIV_ROOT"], "job")
    os.makedirs(job + "/from")
    os.makedirs(job + "/to")
    open(job + "/from/f", "w").close()
    ticker.hold = True
    fm.cacheDialogDownload.start(job + "/from/", job + "/to/", "f", "copy", "copy.png")
    lines = []
    execute = fm.execute
    fm.execute = lambda cmd: lines.append(cmd) or execute(cmd)
    # the write check comes before the remote check
    host.root.write("/home/root/.config/rclone/rclone.conf", "[left]\ntype = sftp\n")
    x = map_path(LEFT + "x.txt")
    os.chmod(x, 0o444)
    select(fm, "x.txt")
    from_menu(host, fm, "set_permission")
    choose(host, fm, "777")
    assert shown == [error("File or folder is read-only.")] and lines == []
    assert stat.S_IMODE(os.stat(x).st_mode) == 0o444
    host.press("OK")
    ticker.release()
    host.join_threads(ticker.THREAD_NAME)
    host.advance(ticker.POLL_MS)
    # chown is refused to an ordinary user; chmod runs all the same
    os.remove(host.root.map("/home/root/.config/rclone/rclone.conf"))
    os.chmod(x, 0o644)
    from_menu(host, fm, "set_permission")
    choose(host, fm, "ownership_to_root_user")
    assert len(lines) == 1 and stat.S_IMODE(os.stat(x).st_mode) == 0o777
    assert os.stat(x).st_uid == os.getuid()
    assert shown == [shown[0]]
    host.answer(None, type(fm))


def test_permission_refusals():
    run_unprivileged(_permissions)


def _size_of_an_unreadable_folder():
    from actions_support import LEFT, error, from_menu, make, select
    host, fm, shown = started()
    make(LEFT + "a_folder/closed/", files=["hidden.bin"])
    os.chmod(map_path(LEFT + "a_folder/closed/"), 0)
    select(fm, "a_folder/")
    from_menu(host, fm, "calculate_folder_size")
    host.join_threads()
    os.chmod(map_path(LEFT + "a_folder/closed/"), 0o755)
    # du printed a total but failed: the reason is shown, no size
    assert shown[-1] == error("du: cannot read directory '%sa_folder/closed': Permission denied" % map_path(LEFT))
    host.answer(None, type(fm))


def test_size_of_an_unreadable_folder():
    run_unprivileged(_size_of_an_unreadable_folder)
