# The file manager's entry module (stand-in): the host learns the plugin from Plugins() and opens
# the main screen with the session alone.
from Plugins.Plugin import PluginDescriptor

from . import _


def main(session, **kwargs):
    from .main import KIVmain
    session.open(KIVmain)


def Plugins(**kwargs):
    return [PluginDescriptor(name="FileManagerKIV", description=_("Two-pane file manager"),
                             where=[PluginDescriptor.WHERE_PLUGINMENU,
                                    PluginDescriptor.WHERE_EXTENSIONSMENU],
                             fnc=main)]
