"""A module whose skin file is missing fails its import with the file's own error and leaves no
half-made module behind (each case in an interpreter of its own)."""
import os

import pytest

from fresh import run_fresh


def _own_folder():
    """A temporary folder of the case's interpreter, removed when it ends."""
    import atexit
    import shutil
    import tempfile
    folder = tempfile.mkdtemp(prefix="kiv-missing-skin-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    return folder


def _plugin_copy_without(skin):
    """The file manager reads its skins from its plugin folder: a copy of it without the file."""
    import shutil
    import Plugins.SystemPlugins.FileManagerKIV.settings as settings
    copy = os.path.join(_own_folder(), "plugin")
    shutil.copytree(settings._PLUGIN_PATH, copy, ignore=shutil.ignore_patterns("*.so", "__pycache__"))
    os.remove(copy + skin)
    settings._PLUGIN_PATH = copy


def _empty_plugins_folder(skin):
    """The control panel's modules find their skins through resolveFilename: an empty folder."""
    import Tools.Directories as D
    empty = _own_folder()
    D.resolveFilename = lambda scope, base="": os.path.join(empty, "") + base


HIDE = {"plugin copy": _plugin_copy_without, "empty plugins": _empty_plugins_folder}


def _import_without_the_skin():
    import importlib
    import sys
    module, skin = os.environ["MODULE"], os.environ["SKIN"]
    for first in os.environ["FIRST"].split():
        importlib.import_module(first)
    HIDE[os.environ["HIDE"]](skin)
    try:
        importlib.import_module(module)
    except FileNotFoundError as e:
        assert e.filename.endswith(skin), e.filename
    else:
        raise AssertionError(module + " was imported without " + skin)
    assert module not in sys.modules


@pytest.mark.parametrize("module,skin,hide,first", [
    ("Plugins.SystemPlugins.FileManagerKIV.main", "/skin/kivmain_1080.xml", "plugin copy", ""),
    # the last of the screens' skins: every class before it was made
    ("Plugins.SystemPlugins.FileManagerKIV.main", "/skin/kivmediainfo_1080.xml", "plugin copy", ""),
    # the panel imports the information screen, which reads its own skin first
    ("Plugins.Extensions.tManager.plugin", "/Extensions/tManager/skins/tManager_skin_1080.xml",
     "empty plugins", "Plugins.Extensions.tManager.KIVinfo"),
    ("Plugins.Extensions.tManager.KIVinfo", "/Extensions/tManager/skins/kivinfo_skin_1080.xml",
     "empty plugins", ""),
])
def test_a_missing_skin_fails_the_import(module, skin, hide, first):
    run_fresh(_import_without_the_skin, {"MODULE": module, "SKIN": skin, "HIDE": hide, "FIRST": first})
