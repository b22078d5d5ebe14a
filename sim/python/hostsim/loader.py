"""The host's plugin loading, as tests drive it: import a plugin's entry module, ask it for its
descriptors with keywords only (`Plugins(path=<its folder>)`), register them, and build the
main menu's entries from the `WHERE_MENU` descriptors. A plugin that fails to import is logged
(a warning here) and left out, as the host's loader goes on with the next one."""
import importlib
import os
import traceback

from hostsim import core


def load_plugin(module_path):
    """Loads one entry module; returns its descriptors ([] when it failed)."""
    from Components.PluginComponent import plugins
    try:
        module = importlib.import_module(module_path)
    except Exception as e:
        print("[hostsim] Plugin probing error: %s" % module_path)
        traceback.print_exc()
        core.record("plugin.load", module=module_path, ok=False, error=e)
        core.warn("plugin %s not loaded: %s: %s" % (module_path, type(e).__name__, e))
        return []
    found = module.Plugins(path=os.path.dirname(os.path.abspath(module.__file__)))
    found = list(found) if isinstance(found, (list, tuple)) else [found]
    for d in found:
        d.updateIcon(os.path.dirname(os.path.abspath(module.__file__)))
        plugins.addPlugin(d)
    core.record("plugin.load", module=module_path, ok=True, descriptors=found)
    return found


def menu_entries(menu_id):
    """Entries of every WHERE_MENU descriptor for one menu, each descriptor asked with the id
    given by position, in registration order."""
    from Components.PluginComponent import plugins
    from Plugins.Plugin import PluginDescriptor
    out = []
    for d in plugins.getPlugins(PluginDescriptor.WHERE_MENU):
        out.extend(d(menu_id))
    return out


def pick(session, entry):
    """The user picks a menu entry: the host calls its callable with the session."""
    core.call_host(entry[1], session, where="menu entry %r" % (entry[0],))
