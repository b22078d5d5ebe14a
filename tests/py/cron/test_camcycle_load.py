"""Loading the module: what it binds, and that a missing host name fails the load."""
import os

import pytest

from fresh import run_fresh


def test_module_names(host, cc):
    import enigma
    from Plugins.Extensions.tManager import _
    from Plugins.Extensions.tManager.clockentry import JBClockentry
    assert cc.Corvel == "/usr/share/enigma2/Corvel/"
    assert cc._ is _ and cc.JBClockentry is JBClockentry
    for name in ("eListbox", "eListboxPythonMultiContent", "gFont", "loadPNG"):
        assert getattr(cc, name) is getattr(enigma, name)
    for name in ("JBCamcycle", "restartdaydialog", "camcycledialog", "ExtrasList"):
        assert isinstance(getattr(cc, name), type)
    assert callable(cc.SimpleEntry)


def _load_without():
    import hostsim
    hostsim.start()
    try:
        import Plugins.Extensions.tManager.camcycle  # noqa: F401
    except ImportError as e:
        print("refused:", e)
    else:
        raise AssertionError("camcycle loaded without " + os.environ["KIV_SIM_ABSENT"])


@pytest.mark.parametrize("absent", ["Components.Button", "Components.PluginList",
                                    "Plugins.Extensions.tManager.clockentry", "Components.Sources.List"])
def test_a_missing_host_name_fails_the_load(absent):
    run_fresh(_load_without, {"KIV_SIM_ABSENT": absent})
