"""Every plug-in module refuses a second initialisation and warns off the receiver's 3.13."""
import os
import subprocess
import sys
import textwrap

import pytest

from buildtree import IMAGE_PY
from waits import RUN_BOUND

MODULES = [
    ("Plugins.SystemPlugins.FileManagerKIV.KIVMessage", "KIVMessage"),
    ("Plugins.Extensions.tManager.clockentry", "clockentry"),
    ("Plugins.Extensions.tManager.clockentry2", "clockentry2"),
    ("Plugins.Extensions.tManager.camcycle", "camcycle"),
    ("Plugins.SystemPlugins.FileManagerKIV.main", "main"),
    ("Plugins.Extensions.tManager.tarne2swap", "tarne2swap"),
    ("Plugins.Extensions.tManager.kivpackets", "kivpackets"),
    ("Plugins.Extensions.tManager.KIVcamdInstall", "KIVcamdInstall"),
    ("Plugins.Extensions.tManager.netrestart", "netrestart"),
    ("Tools.KIVplayer.kivplayer", "kivplayer"),
    ("Tools.KIVplayer.trackmenu", "trackmenu"),
    ("Plugins.Extensions.tManager.KIVinfo", "KIVinfo"),
    ("Plugins.Extensions.IMDbKIV.filmextra", "filmextra"),
    ("Plugins.Extensions.SubsSupport.seekers.podnapisi.service", "service"),
    ("Plugins.Extensions.VortelKIV.gt.core", "core"),
    ("Plugins.Extensions.tManager.plugin", "plugin"),
]


def run_child(code):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in (IMAGE_PY, os.environ.get("PYTHONPATH")) if p))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env,
                          capture_output=True, text=True, timeout=RUN_BOUND)


@pytest.mark.parametrize("dotted,name", MODULES)
def test_second_initialisation_is_refused(dotted, name):
    r = run_child(f"""
        import ctypes, importlib, warnings
        warnings.simplefilter("ignore")
        mod = importlib.import_module({dotted!r})
        init = getattr(ctypes.PyDLL(mod.__file__), "PyInit_" + {name!r})
        init.restype = ctypes.py_object
        try:
            init()
        except ImportError as e:
            print("REFUSED:", e)
        # a further import gets the loaded module and runs nothing again
        assert importlib.import_module({dotted!r}) is mod
    """)
    assert r.returncode == 0, r.stderr
    assert (f"REFUSED: Module '{name}' has already been imported. "
            "Re-initialisation is not supported.") in r.stdout


@pytest.mark.parametrize("dotted,cls,missing", [
    ("Plugins.SystemPlugins.FileManagerKIV.KIVMessage", "KIVMessage", "Tools.LoadPixmap"),
    ("Plugins.Extensions.tManager.clockentry", "JBClockentry", "Components.ConfigList"),
    ("Plugins.SystemPlugins.FileManagerKIV.main", "KIVmain", "Screens.VirtualKeyBoard"),
    ("Plugins.Extensions.tManager.tarne2swap", "Swap", "Components.ScrollLabel"),
    ("Plugins.Extensions.tManager.KIVcamdInstall", "KIVcamdInstall", "Screens.PluginBrowser"),
    ("Tools.KIVplayer.kivplayer", "KIVplayer", "Tools.BoundFunction"),
    ("Plugins.Extensions.tManager.KIVinfo", "KIVinfo", "Components.NimManager"),
    ("Plugins.Extensions.IMDbKIV.filmextra", "KIVimdbFilmextra", "Components.MenuList"),
    ("Plugins.Extensions.SubsSupport.seekers.podnapisi.service", "download_subtitles",
     "Plugins.Extensions.SubsSupport.seekers.utilities"),
    ("Plugins.Extensions.tManager.plugin", "tManager", "Screens.ParentalControlSetup"),
])
def test_failed_first_load_can_be_retried(dotted, cls, missing):
    r = run_child(f"""
        import importlib, sys, warnings
        warnings.simplefilter("ignore")
        import {missing}
        saved = sys.modules[{missing!r}]
        sys.modules[{missing!r}] = None   # the host module is missing
        try:
            importlib.import_module({dotted!r})
        except ImportError:
            print("FIRST FAILED")
        sys.modules[{missing!r}] = saved
        m = importlib.import_module({dotted!r})
        print("SECOND", m.{cls}.__name__)
    """)
    assert r.returncode == 0, r.stderr
    assert "FIRST FAILED" in r.stdout and f"SECOND {cls}" in r.stdout


@pytest.mark.skipif(sys.version_info[:2] == (3, 13), reason="the receiver's interpreter")
def test_other_interpreter_only_warns():
    r = run_child("""
        import warnings
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            import Plugins.Extensions.tManager.clockentry as m
        print(m.JBClockentry.__name__)
        for w in caught:
            print("WARN", w.category.__name__, w.message)
    """)
    assert r.returncode == 0, r.stderr
    assert "JBClockentry" in r.stdout
    assert "WARN RuntimeWarning Module 'clockentry' is built for Python 3.13" in r.stdout

    strict = run_child("""
        import warnings
        warnings.simplefilter("error")
        try:
            import Plugins.Extensions.tManager.clockentry
        except RuntimeWarning as e:
            print("STOPPED", e)
    """)
    assert "STOPPED" in strict.stdout, strict.stderr


@pytest.mark.skipif(sys.version_info[:2] != (3, 13), reason="only the receiver's interpreter loads silently")
@pytest.mark.parametrize("dotted,name", MODULES)
def test_receivers_interpreter_loads_without_a_warning(dotted, name):
    r = run_child(f"""
        import warnings
        warnings.simplefilter("error")
        import {dotted}
        print("LOADED")
    """)
    assert r.returncode == 0 and "LOADED" in r.stdout, r.stderr
