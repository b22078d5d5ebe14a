"""The check at the end of a test run: a process that a test leaves behind fails the run, which
names it and ends it, whether the run spreads its tests over workers or runs them one by one."""
import os
import signal
import subprocess
import sys

import pytest

from waits import RUN_BOUND

HERE = os.path.dirname(os.path.abspath(__file__))

# A test that passes and leaves a sleeping child named after its worker. The run's wait for
# processes on their way out is cut short: this one never ends by itself.
LEAVES = """
import os, subprocess, sys
import waits

_until = waits.until
waits.until = lambda condition, what, bound=None: _until(condition, what, 1)


def test_leaves_a_process():
    subprocess.Popen([sys.executable, "-c", "import time; time.sleep(3600)",
                      {mark!r} + os.environ.get("PYTEST_XDIST_WORKER", "alone")])
"""


def marked(mark):
    """The processes whose command line holds `mark`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read()
            with open("/proc/%s/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if mark.encode() in line and state != "Z":
            found.append(int(pid))
    return found


@pytest.mark.parametrize("spread, workers", [([], ["alone"]),
                                             (["-n", "2", "--dist", "each"], ["gw0", "gw1"])])
def test_a_process_left_by_any_test_fails_the_run_and_is_ended(tmp_path, spread, workers):
    if spread:
        pytest.importorskip("xdist")
    mark = "left-by-%s-" % tmp_path
    (tmp_path / "test_leaving.py").write_text(LEAVES.format(mark=mark))
    # the run of this file is no worker of this run's
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTEST_")}
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [HERE, os.environ.get("PYTHONPATH")]))
    try:
        r = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "conftest",
                            "--rootdir", str(tmp_path), "--basetemp", str(tmp_path / "temp"), *spread,
                            str(tmp_path / "test_leaving.py")],
                           cwd=str(tmp_path), env=env, capture_output=True, text=True, timeout=RUN_BOUND)
        assert r.returncode == pytest.ExitCode.TESTS_FAILED, r.stdout + r.stderr
        assert "%d passed" % len(workers) in r.stdout, r.stdout
        assert "processes left behind by the tests (now killed):" in r.stdout, r.stdout
        named = sorted(w for w in workers for line in r.stdout.splitlines() if line.endswith(mark + w))
        assert named == workers, r.stdout
        assert marked(mark) == []
    finally:
        for pid in marked(mark):
            os.kill(pid, signal.SIGKILL)
