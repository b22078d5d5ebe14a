"""The start of every interpreter of ./kiv tsan: its python3 (KIV_TSAN_PYTHON) puts this folder
first on PYTHONPATH and ThreadSanitizer's runtime (KIV_TSAN_RUNTIME) first in LD_PRELOAD. The
runtime stays in this interpreter alone: preloaded into the programs it starts (dash among them)
it kills them. What a test preloads beside it goes too: built with the sanitizer, as all of this
build is, it would bring the runtime along. An interpreter started as sys.executable, a test's
child that loads our modules, gets both again from that python3."""
import importlib.machinery
import importlib.util
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))

if os.environ.get("KIV_TSAN_RUNTIME"):
    os.environ.pop("LD_PRELOAD", None)
    sys.executable = os.environ["KIV_TSAN_PYTHON"]
_path = [p for p in os.environ.get("PYTHONPATH", "").split(":") if p and p != _HERE]
if _path:
    os.environ["PYTHONPATH"] = ":".join(_path)
else:
    os.environ.pop("PYTHONPATH", None)
if _HERE in sys.path:
    sys.path.remove(_HERE)

# the system's own, which this one hides
_spec = importlib.machinery.PathFinder.find_spec("sitecustomize", sys.path)
if _spec is not None:
    _system = importlib.util.module_from_spec(_spec)
    _spec.loader.exec_module(_system)
