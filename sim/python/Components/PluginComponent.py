"""The host's plugin registry: descriptors in registration order, found by where they hook in.
The test driver's host.load_plugin fills it as the host's plugin loader does."""
from hostsim import core


class PluginComponent:
    def __init__(self):
        self.pluginList = []

    def addPlugin(self, plugin):
        self.pluginList.append(plugin)

    def removePlugin(self, plugin):
        self.pluginList.remove(plugin)

    def getPlugins(self, where):
        wanted = set(where) if isinstance(where, (list, tuple, set)) else {where}
        return [p for p in self.pluginList if wanted & set(p.where)]

    def clearPluginList(self):
        self.pluginList = []


plugins = PluginComponent()


@core.on_reset
def _reset():
    plugins.clearPluginList()
