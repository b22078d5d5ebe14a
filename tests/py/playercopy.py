"""A player package folder of a test's own, for the skin setting's cases (run in a fresh
interpreter: it points the player's package path at the copy)."""
import atexit
import os
import shutil
import tempfile


def player_package_copy():
    """The fonts, summary skin, config and skin folder "corvel" linked, and "corvel" copied as
    "mine"; returns the folder, removed when the interpreter ends."""
    import Tools.KIVplayer.variable as variable
    folder = tempfile.mkdtemp(prefix="kiv-player-package-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    real = variable._PLUGIN_PATH
    os.makedirs(os.path.join(folder, "skin"))
    for name in ("fonts", "config.json", "skin/summary.xml", "skin/corvel"):
        os.symlink(os.path.join(real, name), os.path.join(folder, name))
    shutil.copytree(os.path.join(real, "skin", "corvel"), os.path.join(folder, "skin", "mine"))
    variable._PLUGIN_PATH = folder
    return folder
