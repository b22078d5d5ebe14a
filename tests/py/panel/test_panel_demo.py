"""`./kiv run --demo panel`: the panel opens from its main-menu entry over the demo's sandbox, the
rows show their titles, and a removed demo folder is back at the next start."""
import os
import subprocess
import sys

from buildtree import REPO
from waits import RUN_BOUND

RUN = os.path.join(REPO, "sim", "run.py")


def snapshot(root):
    r = subprocess.run([sys.executable, RUN, "--demo", "panel", "--root", str(root), "--snapshot", "10"],
                       capture_output=True, text=True, timeout=RUN_BOUND)
    assert r.returncode == 0, r.stderr
    return r.stdout


def test_demo_opens_the_panel_over_its_sandbox(tmp_path):
    root = tmp_path / "root"
    out = snapshot(root)
    for text in ("tManager 3.3", "Cam Manager", "Scripts", "Run CAM Manger", "Active CAM: oscam"):
        assert text in out, text
    assert "\\c00ffbf00" not in out
    skin = root / "usr/share/enigma2/MySkin"
    assert (skin / "skin.xml").exists()
    subprocess.run(["rm", "-rf", "--", str(skin)], check=True)
    snapshot(root)
    assert (skin / "skin.xml").exists()
