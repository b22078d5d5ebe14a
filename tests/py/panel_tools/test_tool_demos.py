"""The simulator's demos of the tools open their first screen over a sandbox root."""
import os
import subprocess
import sys

import pytest

from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


@pytest.mark.parametrize("demo,first", [
    ("swap", "== Swap - Manage Swap File (top)"),
    ("console", "== TarneConsole - Slow command (top)"),
    ("packets", "== KIVpackets - Install some of most used extensions (top)"),
    ("camd", "== MessageBox - Download External feed? (top)"),
    ("netrestart", "== JBNetrestart - Restart Network Adapter (top)"),
])
def test_demo_opens(tmp_path, demo, first):
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path / "root"),
                        "--demo", demo, "--snapshot", "0"], capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines()[0] == first
    assert "problems" not in r.stdout
