"""The host's process runner, `eConsoleAppContainer`, with real children.

As the host runs them: `execute(cmd)` starts `/bin/sh -c cmd` in a session of its own (the child
leads its own process group) and gives 0, -1 while a child still runs, -3 when nothing could
start. Standard output and standard error arrive on the main loop as bytes, at most 2047 at a
time (or `pipe_chunk(n)`): both through `dataAvail`, standard error also through `stderrAvail`.
As the host reads only when its loop comes round, what a child wrote while the loop was busy
arrives together, up to that size.
When both pipes have ended and the child is reaped, `appClosed` gets its exit code (0 for a child
ended by a signal). `kill()` sends SIGKILL to the group and closes the pipes at once: `running()`
turns false and nothing more is reported. A container dropped while its child runs kills it the
same way. The callback lists are plain lists. A command line is a str that encodes as strict
UTF-8 (no lone surrogate, no NUL): anything else is refused with the host's TypeError, before
anything starts.
"""
import collections
import os
import selectors
import signal
import threading
import weakref

from hostsim import core

from enigma._signals import emit

READ_SIZE = 2047
# The box's enigma2 leaves these at their default, so its children can be interrupted; a test run
# started in the background ignores them, and an ignored signal stays ignored across exec.
BOX_DEFAULT_SIGNALS = (signal.SIGINT, signal.SIGQUIT)
STATE = {"chunk": READ_SIZE, "refuse": 0}
_LIVE = weakref.WeakSet()


@core.on_reset
def _reset():
    for c in list(_LIVE):
        c._stop(record=False)
    STATE["chunk"] = READ_SIZE
    STATE["refuse"] = 0


def _signals_of_the_box():
    """The signals the child must have at their default, as on the box: SIGPIPE and SIGXFSZ, which
    the interpreter ignores, and those of BOX_DEFAULT_SIGNALS this run ignores."""
    return [s for s in (signal.SIGPIPE, signal.SIGXFSZ) + BOX_DEFAULT_SIGNALS
            if signal.getsignal(s) == signal.SIG_IGN]


def _inherited():
    """This process's descriptors above 2 that an exec would keep open."""
    try:
        names = os.listdir("/proc/self/fd")
    except OSError:
        names = range(3, 1024)
    fds = []
    for name in names:
        fd = int(name)
        try:
            if fd > 2 and os.get_inheritable(fd):
                fds.append(fd)
        except OSError:             # the listing's own, or one closed meanwhile
            pass
    return fds


class _Child:
    """A child started as the box's native runner starts it: spawned, with nothing of this
    interpreter run between the fork and the exec (a preexec function would fork the whole
    process and run Python in the copy, tens of ms of CPU that the box does not spend). The
    host closes every descriptor but the three pipes in its child; so does this one."""

    def __init__(self, argv, program):
        ours, theirs = [], []       # this end of stdin, stdout, stderr; the child's end
        try:
            for n in range(3):
                r, w = os.pipe()
                ours.append(w if n == 0 else r)
                theirs.append(r if n == 0 else w)
            actions = [(os.POSIX_SPAWN_DUP2, fd, n) for n, fd in enumerate(theirs)]
            actions += [(os.POSIX_SPAWN_CLOSE, fd) for fd in _inherited()]
            self.pid = os.posix_spawnp(program or argv[0], argv, os.environ, file_actions=actions,
                                       setsid=True, setsigdef=_signals_of_the_box())
        except BaseException:
            for fd in ours:
                os.close(fd)
            raise
        finally:
            for fd in theirs:
                os.close(fd)
        self.stdin = open(ours[0], "wb", buffering=0)
        self.stdout = open(ours[1], "rb", buffering=0)
        self.stderr = open(ours[2], "rb", buffering=0)
        self.returncode = None
        self._reaping = threading.Lock()

    def wait(self):
        """The exit code, or minus the signal that ended it."""
        with self._reaping:
            if self.returncode is None:
                while True:
                    try:
                        _, status = os.waitpid(self.pid, 0)
                        break
                    except InterruptedError:
                        continue
                self.returncode = os.waitstatus_to_exitcode(status)
        return self.returncode


def pipe_chunk(n=None):
    """Every read of child output is handed on in pieces of at most `n` bytes (None: as read)."""
    if n is not None and (not isinstance(n, int) or n < 1):
        raise ValueError("pipe_chunk takes a positive integer or None")
    STATE["chunk"] = n or READ_SIZE


def refuse_start(count=1):
    """The next `count` executions start nothing and give -3, as when the fork fails."""
    STATE["refuse"] = int(count)


def check_command(args):
    """Refuses the words `execute` takes as the host's binding does (its "s" conversion): a str
    that is not strict UTF-8 or holds a NUL, or no str at all, is a TypeError."""
    for pos, word in enumerate(args):
        ok = isinstance(word, str) and "\0" not in word
        if ok:
            try:
                word.encode("utf-8")
            except UnicodeEncodeError:
                ok = False
        if not ok:
            raise TypeError("arg %d is not a string" % pos if pos else "cmd is not a string!")


class _Run:
    """One child: its process, its wake-up pipe and the thread that reads its output."""

    def __init__(self, container, proc):
        self.container = weakref.ref(container)
        self.proc = proc
        self.alive = True
        self.lock = threading.Lock()
        # [stream, bytearray] pieces and the final status, not yet handed to the main loop; one
        # drain is posted at a time
        self.pending = collections.deque()
        self.posted = False
        self.wake_r, self.wake_w = os.pipe()
        self.thread = threading.Thread(target=self._pump, name="eConsoleAppContainer",
                                       daemon=True)

    def stop(self):
        """SIGKILL to the group, pipes closed by the reader; nothing more is delivered."""
        self.alive = False
        if self.proc.returncode is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        with self.lock:
            if self.wake_w is not None:
                os.write(self.wake_w, b"x")

    def _queue(self, stream, data):
        """Kept for the main loop's next drain (stream None: the status)."""
        with self.lock:
            last = self.pending[-1] if self.pending else None
            if stream is not None and last is not None and last[0] == stream:
                last[1] += data
            else:
                self.pending.append([stream, bytearray(data) if stream is not None else data])
            if self.posted:
                return
            self.posted = True
        c = self.container()
        if c is not None and self.alive:
            core.LOOP.post(self._drain, where="eConsoleAppContainer")

    def _drain(self):
        """On the main loop: one read's worth of what waits, then the next drain if more does."""
        with self.lock:
            stream, data = self.pending[0]
            if stream is None:
                self.pending.popleft()
            else:
                step = STATE["chunk"]
                data, self.pending[0][1] = bytes(data[:step]), data[step:]
                if not self.pending[0][1]:
                    self.pending.popleft()
            more = self.posted = bool(self.pending)
        c = self.container()
        if c is None:
            return
        if stream is None:
            c._closed(self, data)
        else:
            c._deliver(self, stream, data)
        if more and self.alive:
            core.LOOP.post(self._drain, where="eConsoleAppContainer")

    def _pump(self):
        streams = {self.proc.stdout.fileno(): "out", self.proc.stderr.fileno(): "err"}
        sel = selectors.DefaultSelector()
        for fd in streams:
            sel.register(fd, selectors.EVENT_READ)
        sel.register(self.wake_r, selectors.EVENT_READ)
        open_streams = len(streams)
        try:
            while open_streams and self.alive:
                for key, _ in sel.select():
                    if key.fd == self.wake_r or not self.alive:
                        open_streams = 0
                        break
                    data = os.read(key.fd, READ_SIZE)
                    if not data:
                        sel.unregister(key.fd)
                        open_streams -= 1
                        continue
                    self._queue(streams[key.fd], data)
        finally:
            sel.close()
            for f in (self.proc.stdout, self.proc.stderr, self.proc.stdin):
                try:
                    f.close()
                except OSError:
                    pass
            with self.lock:
                os.close(self.wake_r)
                os.close(self.wake_w)
                self.wake_w = None
        status = self.proc.wait()           # reaps killed children too
        self._queue(None, status if status >= 0 else 0)


class eConsoleAppContainer:
    def __init__(self):
        core.check_thread("eConsoleAppContainer()")
        self.appClosed = []
        self.dataAvail = []
        self.stderrAvail = []
        self._run = None
        _LIVE.add(self)

    def execute(self, *args):
        core.check_thread("eConsoleAppContainer.execute")
        if not args:
            raise TypeError("execute() takes a command line, or a program and its arguments")
        check_command(args)
        if self._run is not None:
            return -1
        words = list(args)
        cmd = words[0] if len(words) == 1 else words
        if STATE["refuse"]:
            STATE["refuse"] -= 1
            core.record("container.execute", cmd=cmd, pid=0, status=-3)
            return -3
        if len(words) == 1:
            argv, program = ["/bin/sh", "-c", words[0]], None
        else:
            argv, program = words[1:], words[0]
        try:
            proc = _Child(argv, program)
        except (OSError, ValueError) as e:
            core.record("container.execute", cmd=cmd, pid=0, status=-3, failure=str(e))
            return -3
        run = _Run(self, proc)
        self._run = run
        core.record("container.execute", cmd=cmd, pid=proc.pid, status=0)
        run.thread.start()
        return 0

    def running(self):
        return self._run is not None

    def getPID(self):
        return self._run.proc.pid if self._run is not None else 0

    def kill(self):
        core.check_thread("eConsoleAppContainer.kill")
        self._stop(record=True)

    def sendCtrlC(self):
        if self._run is not None and self._run.proc.returncode is None:
            try:
                os.killpg(self._run.proc.pid, signal.SIGINT)
            except (ProcessLookupError, PermissionError):
                pass

    def write(self, data):
        if self._run is not None:
            if isinstance(data, str):
                data = data.encode("utf-8")
            try:
                self._run.proc.stdin.write(data)
            except (OSError, ValueError):
                pass

    def sendEOF(self):
        if self._run is not None:
            try:
                self._run.proc.stdin.close()
            except OSError:
                pass

    # ------------------------------------------------------------ on the main loop
    def _deliver(self, run, stream, data):
        if run is not self._run or not run.alive:
            return
        emit(self.dataAvail, data, where="dataAvail callback")
        if stream == "err" and run is self._run and run.alive:
            emit(self.stderrAvail, data, where="stderrAvail callback")

    def _closed(self, run, status):
        if run is not self._run or not run.alive:
            return
        self._run = None
        core.record("container.closed", pid=run.proc.pid, status=status)
        emit(self.appClosed, status, where="appClosed callback")

    def _stop(self, record):
        run = self._run
        if run is None:
            return
        self._run = None
        run.stop()
        if record:
            core.record("container.kill", pid=run.proc.pid)

    def __del__(self):
        run = self.__dict__.get("_run")
        if run is not None:
            run.stop()
            core.warn(f"eConsoleAppContainer dropped while its child {run.proc.pid} runs; "
                      f"the child was killed")
