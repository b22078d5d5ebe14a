"""Starting scenarios of the simulator, one module per subsystem. A scenario is `fn(host)`,
registered with @scenario("name"); it prepares what it needs under KIV_ROOT and opens the first
screen."""
import importlib
import os
import pkgutil

SCENARIOS = {}


def scenario(name):
    """Registers `fn(host)` as the starting scenario `name`."""
    def register(fn):
        SCENARIOS[name] = fn
        return fn
    return register


def load_all():
    for info in pkgutil.iter_modules([os.path.dirname(os.path.abspath(__file__))]):
        importlib.import_module(__name__ + "." + info.name)
