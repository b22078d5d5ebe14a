"""Workers alive while the interpreter exits. Every kind of wait a module's worker makes (a child
program, a web request, a sleep; on daemon threads and on the folder size's joined thread) is
under way when a fresh interpreter ends: it ends with status 0, and promptly, every time.

The children and the web server hold their waits until this process lets go of them, which
happens while the interpreter finalizes (unless the modules end them first): the moment a wait
that ends takes the interpreter lock back too late."""
import os

from buildtree import TESTMODS
from fresh import HERE, SIM_BIN, run_fresh
from waits import BOUND, RUN_BOUND
from file_manager import open_file_manager

RUNS = 8
KEY = "0123456789abcdef0123456789abcdef"

# Says that it is inside its wait, then waits for a line that never comes: until the test's
# interpreter closes its end of the pipe, or the child is killed. The package manager waits so
# in its update only: the install that the scheduler's line runs after the update, once the
# interpreter is gone, ends at once (it would wait for ever for a reader of the ready pipe).
BLOCKER = """#!/bin/sh
[ "${0##*/}" = opkg ] && [ "$1" != update ] && exit 0
echo "${0##*/}" > "$KIV_EXIT_READY"
exec cat "$KIV_EXIT_HOLD"
"""


class _Release:
    """Lets go of the children when the interpreter clears this module, late in its exit."""

    def __init__(self, fds):
        self.fds = fds

    def __del__(self):
        for fd in self.fds:
            os.close(fd)


def _web_server(paths):
    """A server on 127.0.0.1 that reads each request, reports its path and never answers."""
    import socket
    import threading
    server = socket.create_server(("127.0.0.1", 0))
    held = []

    def serve():
        while True:
            conn, _ = server.accept()
            held.append(conn)
            head = b""
            while b"\r\n\r\n" not in head:
                head += conn.recv(4096)
            paths.put(head.split(b" ")[1].split(b"?")[0].decode())
    threading.Thread(target=serve, name="never-answers", daemon=True).start()
    return "http://127.0.0.1:%d" % server.getsockname()[1], server, held


def _every_kind_of_worker_waits_as_the_interpreter_exits():
    import queue
    import shutil
    import sys
    import threading

    import hostsim
    sys.path[:0] = [os.path.join(HERE, "actions"), os.path.join(HERE, "cron")]
    hold = os.open(os.environ["KIV_EXIT_HOLD"], os.O_RDWR)
    ready_fd = os.open(os.environ["KIV_EXIT_READY"], os.O_RDWR)
    paths = queue.Queue()
    url, server, held = _web_server(paths)
    os.environ["KIV_TMDB_API"] = url
    os.environ["KIV_TMDB_KEY"] = KEY
    host = hostsim.start()
    # the module's globals go while the interpreter finalizes: the children's pipe and the
    # server's connections with them
    globals()["RELEASE"] = _Release([hold, ready_fd])
    globals()["SERVER"] = (server, held)

    # the file manager: the copy refresh poller (a sleep) and the folder size (du, joined)
    from actions_support import FM, LEFT, RIGHT, answer, from_menu, make, select
    from Plugins.SystemPlugins.FileManagerKIV import main, ticker
    make(LEFT, folders=["a_folder"], files=["x.txt"])
    make(RIGHT, files=["r.txt"])
    FM.LeftPath.value, FM.RightPath.value = LEFT, RIGHT
    fm = open_file_manager(host)
    select(fm, "x.txt")
    ticker.hold = True
    from_menu(host, fm, "copy")
    answer(host, yes=True)
    fm.fajl_ili_folder = host.root.map(LEFT + "a_folder/")
    size = main.Thread(target=fm.calculateSize)
    size.start()
    assert not size.daemon
    fm.doCheckUpdate()                                            # opkg update
    host.root.write("/usr/bin/mediainfo", BLOCKER, mode=0o755)
    host.open(main.KIVMediaInfo, "/media/hdd/x.mkv")

    # the scheduler's cron install (opkg)
    from cronfix import PICS, open_scheduler, use_skin
    from Plugins.Extensions.tManager import camcycle
    use_skin("Other")
    host.root.link_image(PICS)
    open_scheduler(host, camcycle)
    host.press("OK")

    # the similar titles (a web request)
    from Plugins.Extensions.IMDbKIV import filmextra
    filmextra.TMDB_URL_BASE, filmextra.apiTMDB = url + "/3/", "k"
    nocover = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/skin/images/nocover.jpg"
    os.makedirs(os.path.dirname(host.root.map(nocover)), exist_ok=True)
    shutil.copy(os.path.join(os.path.dirname(filmextra.__file__), "skin", "images", "nocover.jpg"),
                host.root.map(nocover))
    host.open(filmextra.KIVimdbFilmextra, 550, "Fight Club")
    host.advance(50)

    # the player: the information overlay's ffprobe and the movie lookup (a web request)
    import Tools.KIVplayer.kivplayer as kp
    kp.global_movie_path = "/media/hdd/film.mkv"
    host.session.instantiateDialog(kp.KIVPlayerSpoilerInfos)

    class Player:
        onClose = []
        TMDbTimeout = 600
    threading.Thread(target=kp.KIVplayer.downloadTMDBinfo, args=(Player(), "tt0137523", ""), name="TMDB-info",
                     daemon=True).start()

    # every one is inside its wait
    with os.fdopen(os.dup(ready_fd)) as ready:
        waiting = sorted(ready.readline().strip() for _ in range(5))
    assert waiting == ["du", "ffprobe", "mediainfo", "opkg", "opkg"], waiting
    asked = sorted(paths.get(timeout=BOUND) for _ in range(2))
    assert asked == ["/3/find/tt0137523", "/3/movie/550/similar"], asked
    assert {t.name for t in threading.enumerate()} >= {"refresh", "dajInfo", "installCronie", "doCheckUpdate",
                                                      "TMDB-similar", "TMDB-info"}
    host.take_warnings()


def test_every_kind_of_worker_waits_as_the_interpreter_exits(tmp_path):
    fakes = tmp_path / "bin"
    fakes.mkdir()
    for tool in ("du", "opkg", "ffprobe"):
        (fakes / tool).write_text(BLOCKER)
        (fakes / tool).chmod(0o755)
    for run in range(RUNS):
        hold, ready = tmp_path / ("hold%d" % run), tmp_path / ("ready%d" % run)
        os.mkfifo(hold)
        os.mkfifo(ready)
        env = {"PATH": os.pathsep.join([str(fakes), SIM_BIN, os.environ["PATH"]]),
               "KIV_EXIT_HOLD": hold, "KIV_EXIT_READY": ready}
        run_fresh(_every_kind_of_worker_waits_as_the_interpreter_exits, env)


def _workers_of_the_host_layer_at_exit():
    import sys
    import threading
    sys.path.insert(0, os.environ["PROBE_DIR"])
    import hostsim
    import pyhost_probe
    hostsim.start()
    # A worker busy in the module's code, waiting in Python: the module's exit hook waits for it.
    inside, release = threading.Event(), threading.Event()

    def busy():
        inside.set()
        release.wait()
    pyhost_probe.call_from_thread("busy", busy)
    inside.wait()
    # runs before the module's hook, which was registered first
    threading._register_atexit(release.set)

    # A thread of another plugin that keeps calling the module: a command line that waits, or
    # one that starts after the exit began.
    started = threading.Event()

    def chatter():
        while True:
            started.set()
            pyhost_probe.run("sleep 0.05")
    threading.Thread(target=chatter, name="chatter", daemon=True).start()
    started.wait()


def test_workers_of_the_host_layer_at_exit():
    for _ in range(RUNS):
        run_fresh(_workers_of_the_host_layer_at_exit, {"PROBE_DIR": TESTMODS})


# A package manager that says it is updating, waits for the test, writes on to an output nobody
# reads any more, and notes what it finished.
PACKAGE_MANAGER = """#!/bin/sh
case "$1" in
update)
    echo update > "$KIV_PM_READY"
    while [ ! -e "$KIV_PM_GATE" ]; do sleep 0.01; done
    while echo output; do :; done
    echo update >> "$KIV_PM_DONE";;
install)
    echo "install $2" >> "$KIV_PM_DONE";;
esac
"""


def _package_runs_when_the_interpreter_exits():
    import sys

    import hostsim
    sys.path[:0] = [os.path.join(HERE, "actions"), os.path.join(HERE, "cron")]
    ready_fd = os.open(os.environ["KIV_PM_READY"], os.O_RDWR)
    globals()["RELEASE"] = _Release([ready_fd])
    host = hostsim.start()
    from actions_support import FM, LEFT, RIGHT, make
    from Plugins.SystemPlugins.FileManagerKIV import main
    make(LEFT)
    make(RIGHT)
    FM.LeftPath.value, FM.RightPath.value = LEFT, RIGHT
    open_file_manager(host).doCheckUpdate()                     # opkg update
    from cronfix import PICS, open_scheduler, use_skin
    from Plugins.Extensions.tManager import camcycle
    use_skin("Other")
    host.root.link_image(PICS)
    open_scheduler(host, camcycle)
    host.press("OK")                                            # opkg update && opkg install cronie
    with os.fdopen(os.dup(ready_fd)) as ready:
        assert [ready.readline().strip() for _ in range(2)] == ["update", "update"]
    host.take_warnings()


def test_a_package_run_is_left_to_finish_when_the_interpreter_exits(tmp_path):
    from waits import Gate, until
    fakes = tmp_path / "bin"
    fakes.mkdir()
    (fakes / "opkg").write_text(PACKAGE_MANAGER)
    (fakes / "opkg").chmod(0o755)
    ready, done, gate = tmp_path / "ready", tmp_path / "done", Gate(tmp_path)
    os.mkfifo(ready)
    run_fresh(_package_runs_when_the_interpreter_exits,
              {"PATH": os.pathsep.join([str(fakes), SIM_BIN, os.environ["PATH"]]), "KIV_PM_READY": ready,
               "KIV_PM_GATE": gate.path, "KIV_PM_DONE": done}, timeout=RUN_BOUND)
    gate.open()

    def finished():
        return sorted(done.read_text().split("\n")[:-1]) if done.exists() else []
    until(lambda: finished() == ["install cronie", "update", "update"], "both package runs to end on their own")
