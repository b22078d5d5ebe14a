"""The host's plugin registry: descriptors in registration order, found by where they hook in,
and the plugin loader of the receiver's image family (`readPluginList`). The test driver's
host.load_plugin loads one entry module the same way."""
import importlib
import os
import shutil

from hostsim import core

ENTRY_SOURCES = ("plugin.py", "plugin.pyc", "plugin.pyo")


class PluginComponent:
    def __init__(self):
        self.pluginList = []
        self.warnings = []

    def addPlugin(self, plugin):
        self.pluginList.append(plugin)

    def removePlugin(self, plugin):
        self.pluginList.remove(plugin)

    def getPlugins(self, where):
        wanted = set(where) if isinstance(where, (list, tuple, set)) else {where}
        return [p for p in self.pluginList if wanted & set(p.where)]

    def clearPluginList(self):
        self.pluginList = []

    def readPluginList(self, directory):
        """Loads every plugin folder below `directory` (<category>/<name>) as the OE-A images'
        loader does (lib/python/Components/PluginComponent.py, readPluginList): it imports
        Plugins.<category>.<name>.plugin and registers what its Plugins(path=...) gives. A folder
        whose entry module fails to import and that holds no plugin.py, plugin.pyc or plugin.pyo
        counts as a plugin "removed, but not cleanly" and is deleted whole (rmtree; the other
        image family only tries rmdir). A compiled entry (plugin.so) is no plugin.py*: its
        folder goes. Here the deletion happens in the sandbox (below KIV_ROOT) only; a folder
        elsewhere is recorded as an error instead of being deleted."""
        found = []
        for category in sorted(os.listdir(directory)):
            folder_category = os.path.join(directory, category)
            if not os.path.isdir(folder_category) or category.startswith(("_", ".")):
                continue
            for name in sorted(os.listdir(folder_category)):
                path = os.path.join(folder_category, name)
                if name == "__pycache__" or not os.path.isdir(path):
                    continue
                try:
                    module = importlib.import_module(".".join(["Plugins", category, name, "plugin"]))
                    descriptors = module.Plugins(path=path)
                except Exception as exc:
                    print("Plugin ", category + "/" + name, "failed to load:", exc)
                    if any(os.path.exists(os.path.join(path, n)) for n in ENTRY_SOURCES):
                        self.warnings.append((category + "/" + name, str(exc)))
                    else:
                        print("Plugin probably removed, but not cleanly in", path)
                        _remove_folder(path, exc)
                    continue
                if not isinstance(descriptors, list):
                    descriptors = [descriptors]
                for d in descriptors:
                    if d:
                        d.path = path
                        d.updateIcon(path)
                        found.append(d)
        for d in found:
            if d not in self.pluginList:
                self.addPlugin(d)


def _remove_folder(path, exc):
    core.record("plugin.removed", path=path, error=exc)
    root = core.kiv_root()
    inside = bool(root) and os.path.realpath(path).startswith(os.path.realpath(root) + os.sep)
    if inside:
        shutil.rmtree(path)
    else:
        core.error("the plugin loader deletes %s (outside the sandbox: kept): %s: %s"
                   % (path, type(exc).__name__, exc), kind="plugin-removed")


plugins = PluginComponent()


@core.on_reset
def _reset():
    plugins.clearPluginList()
    plugins.warnings = []
