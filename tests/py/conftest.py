import os
import sys

import pytest

from buildtree import IMAGE_PY, SIM_BIN

if IMAGE_PY in sys.path:
    sys.path.remove(IMAGE_PY)
sys.path.insert(0, IMAGE_PY)


def _format(problems):
    out = []
    for p in problems:
        out.append(f"  {p.kind}: {p}")
        if p.traceback:
            out.append("    " + p.traceback.rstrip().replace("\n", "\n    "))
    return "\n".join(out)


@pytest.fixture
def host(tmp_path, monkeypatch):
    """The started stand-in host, reset, with a KIV_ROOT of the test's own. Errors and warnings
    that the test leaves untaken fail it at teardown."""
    import hostsim
    root = tmp_path / "root"
    root.mkdir()
    monkeypatch.setenv("KIV_ROOT", str(root))
    monkeypatch.setenv("PATH", SIM_BIN + os.pathsep + os.environ.get("PATH", ""))
    monkeypatch.setenv("KIV_SIM_TOOL_LOG", str(tmp_path / "tools.log"))
    monkeypatch.setenv("KIV_SIM_TOOL_SCRIPT", str(tmp_path / "tool-scripts"))
    h = hostsim.start()
    h.reset()
    yield h
    errors, warnings = h.teardown_problems()
    h.reset()
    if errors or warnings:
        pytest.fail("stand-in host problems left untaken:\n" + _format(errors + warnings),
                    pytrace=False)
