import os

from hostsim import core

SCOPE_TRANSPONDERDATA, SCOPE_SYSETC, SCOPE_FONTS, SCOPE_SKIN, SCOPE_SKIN_IMAGE, SCOPE_USERETC, \
    SCOPE_CONFIG, SCOPE_LANGUAGE, SCOPE_HDD, SCOPE_PLUGINS, SCOPE_MEDIA, SCOPE_PLAYLIST, \
    SCOPE_CURRENT_SKIN, SCOPE_CURRENT_PLUGIN, SCOPE_METADIR, SCOPE_CURRENT_LCDSKIN, \
    SCOPE_ACTIVE_SKIN, SCOPE_ACTIVE_LCDSKIN, SCOPE_GUISKIN, SCOPE_LCDSKIN = range(20)

_MODES = {"r": os.R_OK, "w": os.W_OK, "x": os.X_OK}


def fileExists(f, mode="r"):
    flags = 0
    for ch in mode:
        flags |= _MODES.get(ch, 0)
    return os.access(f, flags or os.F_OK)


def pathExists(path):
    return os.path.exists(path)


def fileCheck(f, mode="r"):
    return fileExists(f, mode) and f


def _plugins_folder():
    import Plugins
    return os.path.dirname(os.path.abspath(Plugins.__file__))


def resolveFilename(scope, base="", path_prefix=None):
    if scope == SCOPE_PLUGINS:
        return _plugins_folder() + "/" + base
    if scope in (SCOPE_ACTIVE_SKIN, SCOPE_CURRENT_SKIN, SCOPE_GUISKIN):
        try:
            from Components.config import config
            primary = config.skin.primary_skin.value
        except AttributeError:
            primary = "Corvel/skin.xml"
        folder = os.path.dirname(primary)
        return core.map_path("/usr/share/enigma2/") + (folder + "/" if folder else "") + base
    if scope in (SCOPE_SKIN, SCOPE_SKIN_IMAGE):
        return core.map_path("/usr/share/enigma2/") + base
    if scope == SCOPE_CONFIG:
        return core.map_path("/etc/enigma2/") + base
    if scope == SCOPE_FONTS:
        return core.map_path("/usr/share/fonts/") + base
    if scope == SCOPE_MEDIA:
        return core.map_path("/media/") + base
    return base


def isPluginInstalled(pluginname, pluginfile="plugin"):
    """True when a plugin folder of that name under any plugin category of the image holds the
    entry module (.py, .pyc or .so)."""
    base = _plugins_folder()
    for category in sorted(os.listdir(base)):
        folder = os.path.join(base, category, pluginname)
        for ext in (".py", ".pyc", ".so"):
            if os.path.isfile(os.path.join(folder, pluginfile + ext)):
                return True
    return False


def createDir(path, makeParents=False):
    try:
        (os.makedirs if makeParents else os.mkdir)(path)
        return 1
    except OSError:
        return 0


def removeDir(path):
    try:
        os.rmdir(path)
        return 1
    except OSError:
        return 0
