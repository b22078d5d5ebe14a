"""Every module loads, and every screen of the simulator's scenarios opens and takes its main
keys: the check that the modules work on the box's CPU, in the armhf build under emulation."""
import importlib
import os
import platform
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(REPO, "sim"))
try:
    from scenarios import MARKER, PREPARE, SCENARIOS, load_all
finally:
    sys.path.remove(os.path.join(REPO, "sim"))
load_all()

MODULES = [
    "Plugins.SystemPlugins.FileManagerKIV.KIVMessage", "Plugins.SystemPlugins.FileManagerKIV.main",
    "Plugins.Extensions.tManager.clockentry", "Plugins.Extensions.tManager.clockentry2",
    "Plugins.Extensions.tManager.camcycle", "Plugins.Extensions.tManager.tarne2swap",
    "Plugins.Extensions.tManager.kivpackets", "Plugins.Extensions.tManager.KIVcamdInstall",
    "Plugins.Extensions.tManager.netrestart", "Plugins.Extensions.tManager.KIVinfo",
    "Plugins.Extensions.tManager.plugin", "Tools.KIVplayer.kivplayer", "Tools.KIVplayer.trackmenu",
    "Plugins.Extensions.IMDbKIV.filmextra", "Plugins.Extensions.SubsSupport.seekers.podnapisi.service",
    "Plugins.Extensions.VortelKIV.gt.core",
]

# the keys every screen is tried with, and a pause after each for its timers
KEYS = ["DOWN", "UP", "RIGHT", "LEFT", "OK", "EXIT"]


def test_every_module_loads():
    loaded = [importlib.import_module(name) for name in MODULES]
    assert all(m.__file__.endswith(".so") for m in loaded)


# This machine's passes drive every screen far more closely; the scenarios make their films
# anew for each test, which only the pass on the box's CPU has to pay for.
@pytest.mark.skipif(not platform.machine().startswith("arm"), reason="the box's CPU only")
@pytest.mark.parametrize("name", sorted(SCENARIOS))
def test_each_screen_opens_and_takes_its_main_keys(host, name):
    host.root.write("/" + MARKER, "")         # the test's root is a sandbox the scenarios may fill
    if name in PREPARE:
        PREPARE[name]()
    SCENARIOS[name](host)
    host.run_pending()
    first = host.top()
    assert first is not None
    for key in KEYS:
        host.press(key)
        host.advance(500)
