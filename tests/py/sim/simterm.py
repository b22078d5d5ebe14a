"""The interactive simulator in a pseudo-terminal of a given size, as a person starts it: keys are
typed into it and the last frame it drew is read back."""
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
RUN = os.path.join(REPO, "sim", "run.py")
if os.path.join(REPO, "sim") not in sys.path:
    sys.path.insert(0, os.path.join(REPO, "sim"))

from hostsim.core import WAIT_BOUND  # noqa: E402


def _controlling_terminal():
    """The child leads a session of its own whose terminal is the pseudo-terminal, so Ctrl-C
    typed there reaches it as from a real terminal."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class SimTerminal:
    def __init__(self, root, cols=80, rows=24, args=(), output=None):
        """`output`: the folder of the simulator's pictures and logs (KIV_SIM_OUTPUT)."""
        self.cols, self.rows = cols, rows
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        env = dict(os.environ)
        env.pop("KIV_ROOT", None)
        if output is not None:
            env["KIV_SIM_OUTPUT"] = str(output)
        self.proc = subprocess.Popen([sys.executable, RUN, "--root", str(root), *args],
                                     stdin=slave, stdout=slave, stderr=slave, cwd=REPO, env=env,
                                     preexec_fn=_controlling_terminal)
        os.close(slave)
        self.master = master
        self.output = b""

    def _pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready = select.select([self.master], [], [], min(left, 0.05))[0]
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.output += chunk

    def type(self, keys, settle=0.4):
        os.write(self.master, keys.encode("utf-8") if isinstance(keys, str) else keys)
        self._pump(settle)

    def frame(self):
        """The lines of the last complete frame."""
        text = self.output.decode("utf-8", "replace")
        end = text.rfind("\x1b[K\x1b[J")
        start = text.rfind("\x1b[H", 0, end)
        if start < 0 or end < 0:
            return []
        return text[start + 3:end].replace("\r\r\n", "\r\n").split("\x1b[K\r\n")

    def wait_until(self, condition, what, timeout=WAIT_BOUND):
        """The first frame for which `condition(lines)` holds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            lines = self.frame()
            if lines and condition(lines):
                return lines
            self._pump(0.1)
        raise AssertionError("%s never showed; last frame:\n%s" % (what, "\n".join(self.frame())))

    def wait_for(self, needle, timeout=WAIT_BOUND):
        return self.wait_until(lambda lines: any(needle in line for line in lines), repr(needle), timeout)

    def finish(self, timeout=WAIT_BOUND):
        """Waits for the end; returns (exit status, everything it wrote)."""
        end = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < end:
            self._pump(0.1)
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self._pump(0.1)
        os.close(self.master)
        return self.proc.returncode, self.output.decode("utf-8", "replace")
