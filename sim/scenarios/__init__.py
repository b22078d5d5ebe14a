"""Starting scenarios of the simulator, one module per subsystem. A scenario is `fn(host)`,
registered with @scenario("name"); it prepares what it needs under KIV_ROOT and opens the first
screen. A scenario whose samples take a while to make (a film made with ffmpeg) names a
`prepare()` that makes them, which the simulator runs before it takes over the terminal."""
import importlib
import os
import pkgutil
import sys

SCENARIOS = {}
PREPARE = {}
_SAID = []


def scenario(name, prepare=None):
    """Registers `fn(host)` as the starting scenario `name`, and `prepare()` to run first."""
    def register(fn):
        SCENARIOS[name] = fn
        if prepare is not None:
            PREPARE[name] = prepare
        return fn
    return register


def making(what="samples"):
    """Says once per start that samples are being made: the first start waits for the tools."""
    if not _SAID:
        _SAID.append(what)
        print("kiv: making %s for the simulator (once: they are kept for later starts)..." % what,
              file=sys.stderr, flush=True)


def load_all():
    for info in pkgutil.iter_modules([os.path.dirname(os.path.abspath(__file__))]):
        importlib.import_module(__name__ + "." + info.name)
