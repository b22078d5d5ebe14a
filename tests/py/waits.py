"""Waiting for what a test needs to see, never for a time: a test passes on a machine loaded far
beyond its cores.

    until(lambda: not group_alive(pgid), "the group ended")    # polls, with a generous bound
    gate = Gate(tmp_path)                                      # a shell line that waits for the test
    console.run("echo one; %s; echo two" % gate.line)
    ...                                                        # "two" cannot have come yet
    gate.open()
"""
import os
import shlex
import time

from hostsim.core import WAIT_BOUND as BOUND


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
