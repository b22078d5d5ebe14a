# Copy worker hosted by the main screen. A job runs on its own thread with real file operations;
# the module flag `isWorking` is true while any job runs. Tests set `hold = True` to keep a started
# job waiting (the flag stays true) until `release()`.
import errno
import os
import shutil
import stat
import threading
import time

from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen
from enigma import eTimer

from . import _
from ._outside import record, reset_with_host

isWorking = False
hold = False
last_error = None

_lock = threading.Condition()
_running = 0

JOBS = ("copy", "copy_folder", "move", "move_folder", "delete", "delete_folder")
THREAD_NAME = "ticker"
POLL_MS = 100
# A job held longer than this (real seconds) is dropped, so that a test that never releases
# cannot leave a thread behind for the tests after it.
HOLD_LIMIT_S = 10.0


def release():
    """Lets held jobs go on."""
    global hold
    with _lock:
        hold = False
        _lock.notify_all()


@reset_with_host
def reset():
    global isWorking, last_error
    release()
    with _lock:
        isWorking = _running > 0
    last_error = None


def source_path(srcDir, name):
    # files come as bare names in srcDir, folders as full paths
    path = name if name.startswith("/") else (srcDir or "") + name
    return path.rstrip("/") or "/"


def copy_keeping_holes(src, dst):
    """shutil.copy2 for a file with holes: only its data is copied, so a film of gigabytes that a
    test makes sparse costs no disk when copied."""
    with open(src, "rb") as fin, open(dst, "wb") as fout:
        size = os.fstat(fin.fileno()).st_size
        pos = 0
        while pos < size:
            try:
                start = os.lseek(fin.fileno(), pos, os.SEEK_DATA)
            except OSError as e:
                if e.errno == errno.ENXIO:      # only a hole is left
                    break
                raise
            end = os.lseek(fin.fileno(), start, os.SEEK_HOLE)
            fin.seek(start)
            fout.seek(start)
            while start < end:
                chunk = fin.read(min(end - start, 1 << 20))
                if not chunk:
                    break
                fout.write(chunk)
                start += len(chunk)
            pos = end
        fout.truncate(size)
    shutil.copystat(src, dst)


def has_holes(path):
    st = os.stat(path)
    return stat.S_ISREG(st.st_mode) and st.st_blocks * 512 < st.st_size


def run_job(srcDir, dstDir, name, what):
    src = source_path(srcDir, name)
    dst = os.path.join(dstDir or "", os.path.basename(src))
    if what == "copy":
        if has_holes(src) and not os.path.exists(dst):
            copy_keeping_holes(src, dst)
        else:
            shutil.copy2(src, dst)
    elif what == "copy_folder":
        shutil.copytree(src, dst, symlinks=True, dirs_exist_ok=True)
    elif what in ("move", "move_folder"):
        if os.path.exists(dst):
            raise OSError("%s exists" % dst)
        shutil.move(src, dst)
    elif what == "delete":
        os.remove(src)
    elif what == "delete_folder":
        shutil.rmtree(src)
    else:
        raise ValueError("unknown job %r" % (what,))


def _work(srcDir, dstDir, name, what):
    global isWorking, last_error, _running
    error = None
    try:
        deadline = time.monotonic() + HOLD_LIMIT_S
        with _lock:
            while hold:
                if time.monotonic() > deadline:
                    raise TimeoutError("job held for more than %s s, dropped" % HOLD_LIMIT_S)
                _lock.wait(0.05)
        run_job(srcDir, dstDir, name, what)
    except Exception as e:
        error = "%s: %s" % (type(e).__name__, e)
    finally:
        with _lock:
            last_error = error
            _running -= 1
            if _running == 0:
                isWorking = False


class KIVWorkingTicker(Screen):
    skin = """
    <screen name="KIVWorkingTicker" position="center,center" size="800,120" flags="wfNoBorder">
        <widget name="text" position="20,20" size="760,80" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.Shown = False
        self.job = None
        self["text"] = Label("")
        self["actions"] = ActionMap(["OkCancelActions"], {}, -1)
        self.poll = eTimer()
        self.poll.callback.append(self._check)
        self.onClose.append(self.poll.stop)

    def start(self, srcDir, dstDir, name, what, png):
        global isWorking, _running
        record("ticker", "start", srcDir=srcDir, dstDir=dstDir, name=name, what=what, png=png)
        self.job = (srcDir, dstDir, name, what, png)
        verb = {"copy": _("Copying"), "move": _("Moving"), "delete": _("Deleting")}
        self["text"].setText(verb.get(what.split("_")[0], what) + " " + os.path.basename(name.rstrip("/")))
        with _lock:
            _running += 1
            isWorking = True
        threading.Thread(target=_work, args=(srcDir, dstDir, name, what), name=THREAD_NAME,
                         daemon=True).start()
        self.Shown = True
        self.show()
        self.poll.start(POLL_MS, False)

    def stop(self):
        record("ticker", "stop")
        self.poll.stop()
        self.Shown = False
        self.hide()

    def _check(self):
        if isWorking:
            return
        self.poll.stop()
        record("ticker", "done", job=self.job, error=last_error)
        self.Shown = False
        self.hide()
