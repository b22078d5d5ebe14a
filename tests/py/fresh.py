"""Runs one test function in a fresh interpreter, for cases that need another import (desktop
size, absent plugins, environment read at import)."""
import inspect
import os
import subprocess
import tempfile

import sys

from buildtree import IMAGE_PY, SIM_BIN
from waits import RUN_BOUND
HERE = os.path.dirname(os.path.abspath(__file__))

_CHILD = r"""
import importlib.util, sys
sys.path[:0] = [{image!r}, {here!r}, {folder!r}]
spec = importlib.util.spec_from_file_location({modname!r}, {path!r})
mod = importlib.util.module_from_spec(spec)
sys.modules[{modname!r}] = mod
spec.loader.exec_module(mod)
fn = mod
for part in {qualname!r}.split("."):
    fn = getattr(fn, part)
fn()
import hostsim
h = hostsim.host()
if h is not None:
    errors, warnings = h.teardown_problems()
    if errors or warnings:
        for p in errors + warnings:
            print(p.kind + ":", p, p.traceback, file=sys.stderr)
        raise SystemExit("stand-in host problems left untaken")
print("FRESH-OK")
"""


def run_fresh(test_function, env=None, timeout=RUN_BOUND, ended_by=None):
    """Runs `test_function` (a module-level function of a test file) in a new interpreter of the
    kind that runs the tests, with `env` added to the environment; raises AssertionError with its
    output on failure, or, with `ended_by` (a signal number), unless that signal ended it. Gives
    its standard output. PYTHONPATH is handed on: it says where the test runner lives when that is
    not the interpreter's own."""
    path = os.path.abspath(inspect.getsourcefile(test_function))
    modname = "fresh_" + os.path.splitext(os.path.basename(path))[0]
    code = _CHILD.format(image=IMAGE_PY, here=HERE, folder=os.path.dirname(path),
                         modname=modname, path=path, qualname=test_function.__qualname__)
    with tempfile.TemporaryDirectory(prefix="kiv-fresh-") as tmp:
        child_env = dict(os.environ)
        root = os.path.join(tmp, "root")
        os.mkdir(root)
        child_env.update({"KIV_ROOT": root,
                          "KIV_SIM_TOOL_LOG": os.path.join(tmp, "tools.log"),
                          "KIV_SIM_TOOL_SCRIPT": os.path.join(tmp, "tool-scripts"),
                          "PATH": SIM_BIN + os.pathsep + os.environ.get("PATH", "")})
        child_env.update({k: str(v) for k, v in (env or {}).items()})
        r = subprocess.run([sys.executable, "-c", code], env=child_env, cwd=tmp,
                           capture_output=True, text=True, timeout=timeout)
    if ended_by is not None and r.returncode == -ended_by:
        return r.stdout
    if ended_by is not None or r.returncode != 0 or "FRESH-OK" not in r.stdout:
        raise AssertionError(f"{test_function.__qualname__} failed in a fresh interpreter "
                             f"(exit {r.returncode}) with {env}:\n--- stdout\n{r.stdout}"
                             f"\n--- stderr\n{r.stderr}")
    return r.stdout
