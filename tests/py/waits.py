"""Waiting for what a test needs to see, never for a time: a test passes on a machine loaded far
beyond its cores.

    until(lambda: not group_alive(pgid), "the group ended")    # polls, with a generous bound
    gate = Gate(tmp_path)                                      # a shell line that waits for the test
    console.run("echo one; %s; echo two" % gate.line)
    ...                                                        # "two" cannot have come yet
    gate.open()
    with never_waiting_on(fifo):                               # a step that must not wait on it
        host.press("OK")
"""
import contextlib
import os
import shlex
import subprocess
import sys
import threading
import time

from hostsim.core import WAIT_BOUND as BOUND

# A whole program run to its end (the simulator, a fresh interpreter, a tool making a sample): the
# bound only fails a run that hangs, far beyond what a run takes on a machine loaded far beyond
# its cores.
RUN_BOUND = 5 * BOUND


def until(condition, what="the condition", bound=BOUND):
    """Polls `condition` until it holds; fails naming `what` after `bound` seconds."""
    end = time.monotonic() + bound
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("%s did not come within %d s" % (what, bound))
        time.sleep(0.01)


class Gate:
    """A file the test makes to let a child go on: `line` is the shell line that waits for it."""

    def __init__(self, folder, name="gate"):
        self.path = os.path.join(str(folder), name)

    @property
    def line(self):
        return "while [ ! -e %s ]; do sleep 0.01; done" % shlex.quote(self.path)

    def open(self):
        with open(self.path, "w"):
            pass


def held(monkeypatch, name, after=0):
    """Holds the worker thread `name` at its start until the test sets the event it yields (a
    fixture's body: `yield from held(monkeypatch, "openFile")`); the first `after` of them run."""
    gate = threading.Event()
    run = threading.Thread.run
    passed = []

    def held_run(thread):
        if thread.name == name:
            passed.append(thread)
            if len(passed) > after:
                gate.wait()
        run(thread)
    monkeypatch.setattr(threading.Thread, "run", held_run)
    try:
        yield gate
    finally:
        gate.set()


@contextlib.contextmanager
def never_waiting_for(gate, bound=BOUND / 2):
    """For the block, which must never wait for the worker held at `gate` (held): should it wait,
    the gate opens after `bound` seconds so that the block ends, and the test fails instead of
    hanging."""
    timer = threading.Timer(bound, gate.set)
    timer.start()
    try:
        yield
    finally:
        timer.cancel()
    assert not gate.is_set(), "the step waited for the held worker"


# The guard of never_waiting_on: a process of its own, as the step it watches may hold the
# interpreter lock while it waits. It ends when its input closes; should that not come within the
# bound, it opens the FIFO for both ends (any open waiting on it then ends), again and again until
# its input closes, and exits 3.
_GUARD = """
import os, select, sys
waited = False
while not select.select([0], [], [], 0.1 if waited else float(sys.argv[2]))[0]:
    waited = True
    try:
        os.close(os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK))
    except OSError:
        pass
sys.exit(3 if waited else 0)
"""


@contextlib.contextmanager
def _guarded(script, argument, bound, failure):
    """Runs `script` beside the block with `argument` and `bound`; its input closes when the block
    ends, and an exit other than 0 fails the test with `failure`."""
    read_end, write_end = os.pipe()
    guard = subprocess.Popen([sys.executable, "-c", script, argument, str(bound)], stdin=read_end)
    os.close(read_end)
    try:
        yield
    finally:
        os.close(write_end)
        guard.wait()
    assert guard.returncode == 0, failure


def never_waiting_on(fifo, bound=BOUND / 2):
    """For the block, which must never wait on the FIFO `fifo`: should it wait, the FIFO is opened
    after `bound` seconds so that the block ends, and the test fails instead of hanging."""
    return _guarded(_GUARD, fifo, bound, "the step waited on the FIFO " + fifo)


# The guard of never_held_by: a process of its own, as the step it watches may hold the
# interpreter lock while it waits. Should its input not close within the bound, it continues the
# stopped process (any wait on it then ends) and exits 3.
_CONTINUE_GUARD = """
import os, select, signal, sys
if select.select([0], [], [], float(sys.argv[2]))[0]:
    sys.exit(0)
os.kill(int(sys.argv[1]), signal.SIGCONT)
sys.exit(3)
"""


def never_held_by(pid, bound=BOUND / 2):
    """For the block, which must never wait for the stopped process `pid` (a FUSE file system's
    server): should it wait, the process is continued after `bound` seconds so that the block
    ends, and the test fails instead of hanging."""
    return _guarded(_CONTINUE_GUARD, str(pid), bound, "the step waited for the stopped process %d" % pid)
