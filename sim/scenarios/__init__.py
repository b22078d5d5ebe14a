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
# The file that marks a root the simulator made itself: only such a root is laid out and filled.
MARKER = ".kiv-sandbox"


class UsedAsItIs(ValueError):
    """A scenario needs a sample in a root that is not the simulator's to fill."""


def ours(root=None):
    """True when the root (default KIV_ROOT) is a sandbox the simulator made: only there does a
    scenario lay out what it needs. A folder of this machine given with --root is used as it is."""
    root = os.environ["KIV_ROOT"] if root is None else root
    return os.path.exists(os.path.join(root, MARKER))


def sample(path, make):
    """`make(path)` in a sandbox of the simulator; in a root used as it is, the file already there
    (nothing is made in it)."""
    if ours():
        return make(path)
    if not os.path.exists(path):
        raise UsedAsItIs("%s is used as it is and has no /%s, which the scenario opens (--file "
                         "PATH names another file for the viewers and the player)"
                         % (os.environ["KIV_ROOT"], os.path.relpath(path, os.environ["KIV_ROOT"])))
    return path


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
