"""The host's plugins as a person reaches them: every plugin folder of the image tree with an
entry module (`plugin.py`, `.pyc` or `.so`), loaded as the host loads it (`Plugins(path=...)`
with keywords); a plain plugin menu that stands for the host's main menu and plugin browser
together (MENU over the infobar opens it); and the reopening of a plugin that restarted itself.

    plugins.entries()                    # [Entry]: what the menu lists, in folder order
    plugins.open_menu(session)           # the menu screen
    plugins.menu_on_infobar(session)     # MENU over the infobar opens it (the simulator's start)
    plugins.reopen(session, package)     # once the package's screens are gone, its entry opens

A plugin that fails to load is left out with a warning, as the host logs it and goes on.
"""
import importlib
import os

from Components.ActionMap import ActionMap
from Components.Label import Label
from Components.MenuList import MenuList
from Screens.Screen import Screen
from hostsim import core

ENTRY_FILES = ("plugin.py", "plugin.pyc", "plugin.so")
MAIN_MENU = "mainmenu"
REOPEN_ROUNDS = 50


class Entry:
    """One row of the menu: a text and how the host opens it with the session."""

    def __init__(self, title, package, opener, description="", weight=0):
        self.title = title
        self.package = package
        self.description = description
        self.weight = weight
        self._opener = opener

    def open(self, session):
        return self._opener(session)

    def __repr__(self):
        return "<plugin entry %r of %s>" % (self.title, self.package)


def plugins_folder():
    import Plugins
    return os.path.dirname(os.path.abspath(Plugins.__file__))


def _has_entry(folder):
    if any(os.path.exists(os.path.join(folder, n)) for n in ENTRY_FILES):
        return True
    cache = os.path.join(folder, "__pycache__")
    return os.path.isdir(cache) and any(n.startswith("plugin.") for n in os.listdir(cache))


def plugin_packages():
    """[(dotted package, folder)] of the image's plugins that have an entry module."""
    base = plugins_folder()
    out = []
    for category in sorted(os.listdir(base)):
        cat_folder = os.path.join(base, category)
        if not os.path.isdir(cat_folder) or category.startswith(("_", ".")):
            continue
        for name in sorted(os.listdir(cat_folder)):
            folder = os.path.join(cat_folder, name)
            if os.path.isdir(folder) and not name.startswith(("_", ".")) and _has_entry(folder):
                out.append(("Plugins.%s.%s" % (category, name), folder))
    return out


def descriptors(package, folder=None):
    """The descriptors that the package's entry module gives the host; [] (with a warning) when
    it fails to load."""
    try:
        module = importlib.import_module(package + ".plugin")
        make = getattr(module, "Plugins", None)
        if make is None:
            return []
        found = make(path=folder or os.path.dirname(os.path.abspath(module.__file__)))
    except Exception as e:
        core.warn("plugin %s not loaded: %s: %s" % (package, type(e).__name__, e))
        return []
    if found is None:
        return []
    return list(found) if isinstance(found, (list, tuple)) else [found]


def _entries_of(package, folder=None):
    from Plugins.Plugin import PluginDescriptor as P
    out = []
    seen = set()
    for d in descriptors(package, folder):
        where = set(getattr(d, "where", ()) or ())
        if P.WHERE_MENU in where:
            try:
                rows = d(MAIN_MENU) or []
            except Exception as e:
                core.warn("plugin %s: its menu entries failed: %s: %s" % (package, type(e).__name__, e))
                rows = []
            for row in rows:
                if isinstance(row, (tuple, list)) and len(row) > 1 and callable(row[1]):
                    weight = row[3] if len(row) > 3 and isinstance(row[3], int) else 0
                    out.append(Entry(str(row[0]), package, row[1], getattr(d, "description", ""), weight))
        if where & {P.WHERE_PLUGINMENU, P.WHERE_EXTENSIONSMENU, P.WHERE_MAINMENU}:
            key = (d.name, id(d.fnc))
            if key in seen or not callable(d.fnc):
                continue
            seen.add(key)
            out.append(Entry(d.name, package, (lambda session, d=d: d(session=session)),
                             d.description or "", getattr(d, "weight", 0) or 0))
    return out


def entries():
    """Every entry of every plugin of the image tree, in folder order."""
    out = []
    for package, folder in plugin_packages():
        out.extend(_entries_of(package, folder))
    return out


def open_menu(session):
    return session.open(PluginMenu, entries())


def menu_on_infobar(session):
    """Binds MENU over the infobar to the plugin menu, as the host's main menu leads to the
    plugins. The simulator asks for it at its start; the infobar of the tests binds nothing."""
    bar = session.infobar
    if "MenuActions" in bar:
        return bar["MenuActions"]
    def mainMenu():
        open_menu(session)

    actions = ActionMap(["InfobarMenuActions"], {"mainMenu": mainMenu})
    dict.__setitem__(bar, "MenuActions", actions)
    active = bar.__dict__.get("active_components")
    if bar.execing and active is not None:
        actions.execBegin()
        active.append(actions)
    return actions


@core.on_reset
def _reset():
    """The infobar of the tests binds nothing: a test that bound MENU gives it back."""
    from hostsim import session as _session
    bar = getattr(_session.SESSION, "infobar", None)
    if bar is None or "MenuActions" not in bar:
        return
    actions = bar["MenuActions"]
    actions.execEnd()
    dict.__delitem__(bar, "MenuActions")
    active = bar.__dict__.get("active_components")
    if active is not None and actions in active:
        active.remove(actions)


# ---------------------------------------------------------------- restart

def _screens_of(session, package):
    prefix = package + "."
    return [s for s in session._all_screens()
            if getattr(type(s), "__module__", "") == package
            or getattr(type(s), "__module__", "").startswith(prefix)]


def reopen(session, package):
    """After a plugin's restart: once none of its screens is left open (their closes run on the
    loop), its first entry opens again, as the receiver shows the plugin anew."""
    core.LOOP.post(_reopen_when_gone, session, package, REOPEN_ROUNDS,
                   where="reopen of " + package)


def _reopen_when_gone(session, package, rounds):
    if _screens_of(session, package) or not session.in_exec:
        if rounds > 0:
            core.LOOP.post(_reopen_when_gone, session, package, rounds - 1,
                           where="reopen of " + package)
        else:
            core.warn("plugin %s not reopened: its screens stay open" % package)
        return
    found = _entries_of(package)
    if not found:
        core.warn("plugin %s not reopened: it has no entry module" % package)
        return
    core.record("plugin.reopen", package=package, title=found[0].title)
    found[0].open(session)


# ---------------------------------------------------------------- the menu screen

class PluginMenu(Screen):
    """The plugins of the image: OK opens the selected one over the menu, EXIT closes."""

    skin = """<screen name="KIVSimPluginMenu" position="center,center" size="1000,620" title="Plugins">
        <widget name="list" position="20,20" size="960,500" itemHeight="50" font="Regular;30"/>
        <widget name="description" position="20,540" size="960,60" font="Regular;24" foregroundColor="#00b0b0b0"/>
    </screen>"""

    def __init__(self, session, found):
        Screen.__init__(self, session)
        self.skinName = "KIVSimPluginMenu"
        self.found = list(found)
        self["list"] = MenuList([(e.title, e) for e in self.found])
        self["description"] = Label(self._describe())
        self["list"].onSelectionChanged.append(self._selected)
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.ok, "cancel": self.close}, -1)
        self.setTitle(_("Plugins"))

    def _describe(self):
        if not self.found:
            return _("No plugin of the image tree has an entry module.")
        cur = self["list"].getCurrent() if "list" in self else None
        entry = cur[1] if cur else self.found[0]
        return entry.description or entry.package

    def _selected(self):
        self["description"].setText(self._describe())

    def ok(self):
        cur = self["list"].getCurrent()
        if cur is not None:
            cur[1].open(self.session)
