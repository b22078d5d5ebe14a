"""The driver's plugin menu (every plugin of the image tree with an entry module, loaded as the
host loads it), the reopening of a plugin after its restart, and the bounded event log."""
import os
import sys
import textwrap

import pytest

from Components.config import config
from hostsim import core, plugins
from Plugins.SystemPlugins.FileManagerKIV import main
from Plugins.SystemPlugins.FileManagerKIV.restart import RESTART_MS, restartModule
from file_manager import open_file_manager

FM = config.plugins.filemanagerkiv


def test_the_menu_lists_the_plugins_with_an_entry_module(host):
    found = plugins.entries()
    assert [(e.title, e.package) for e in found if e.package.endswith("FileManagerKIV")] == \
        [("FileManagerKIV", "Plugins.SystemPlugins.FileManagerKIV")]
    packages = dict(plugins.plugin_packages())
    assert "Plugins.SystemPlugins.NetworkBrowser" not in packages     # no entry module
    menu = plugins.open_menu(host.session)
    host.run_pending()
    assert [row[0] for row in menu["list"].list] == [e.title for e in found]
    assert menu["description"].getText() == found[0].description
    host.press("EXIT")


@pytest.fixture
def fake_plugins(tmp_path, monkeypatch):
    """Two plugins of our own in a second Plugins folder: one that fails to load, one with a
    main-menu entry."""
    import Plugins
    base = tmp_path / "Plugins" / "Extensions"
    for name, body in {
        "Broken": "raise ImportError('a module it needs is not installed')\n",
        "Panel": """
            from Plugins.Plugin import PluginDescriptor
            from Screens.MessageBox import MessageBox

            def main(session, **kwargs):
                session.open(MessageBox, "panel", type=MessageBox.TYPE_INFO)

            def menu(menuid, **kwargs):
                return [("Panel of tools", main, "panel", -100)] if menuid == "mainmenu" else []

            def Plugins(**kwargs):
                return [PluginDescriptor(name="Panel", where=PluginDescriptor.WHERE_MENU, fnc=menu)]
        """,
    }.items():
        (base / name).mkdir(parents=True)
        (base / name / "__init__.py").write_text("")
        (base / name / "plugin.py").write_text(textwrap.dedent(body))
    monkeypatch.setattr(plugins, "plugins_folder", lambda: str(tmp_path / "Plugins"))
    monkeypatch.setattr(Plugins, "__path__", list(Plugins.__path__) + [str(tmp_path / "Plugins")])
    import Plugins.Extensions
    monkeypatch.setattr(Plugins.Extensions, "__path__",
                        list(Plugins.Extensions.__path__) + [str(base)])
    yield
    for name in [n for n in sys.modules if n.startswith(("Plugins.Extensions.Broken", "Plugins.Extensions.Panel"))]:
        del sys.modules[name]


def test_a_menu_entry_opens_and_a_broken_plugin_is_left_out_with_a_warning(host, fake_plugins):
    from Screens.MessageBox import MessageBox
    found = plugins.entries()
    assert [(e.title, e.weight) for e in found] == [("Panel of tools", -100)]
    warnings = host.take_warnings()
    assert len(warnings) == 1 and "Plugins.Extensions.Broken not loaded: ImportError" in warnings[0]
    found[0].open(host.session)
    host.run_pending()
    assert isinstance(host.top(), MessageBox)
    host.answer(True)


@pytest.fixture
def fm(host):
    os.makedirs(host.root.map("/home/root"), exist_ok=True)
    FM.LeftPath.value = FM.RightPath.value = "/home/root/"


def test_a_restart_reopens_the_plugin_over_what_was_below(host, fm):
    plugins.menu_on_infobar(host.session)
    host.press("MENU")
    menu = host.top()
    while menu["list"].getCurrent()[1].package != "Plugins.SystemPlugins.FileManagerKIV":
        host.press("DOWN")                                    # other plugins may come first
    host.press("OK")
    first = host.top()
    assert isinstance(first, main.KIVmain)
    host.press("YELLOW")
    assert isinstance(host.top(), restartModule)
    host.advance(RESTART_MS - 1)
    assert isinstance(host.top(), restartModule)
    host.advance(1)
    again = host.top()
    assert isinstance(again, main.KIVmain) and again is not first
    assert host.stack() == [host.session.infobar, menu, again]
    assert [e.package for e in host.events("plugin.reopen")] == ["Plugins.SystemPlugins.FileManagerKIV"]
    host.answer(None, main.KIVmain)
    host.press("EXIT")
    assert host.stack() == [host.session.infobar]


def test_exit_on_the_restart_screen_only_closes_it(host, fm):
    open_file_manager(host)
    host.press("YELLOW")
    host.press("EXIT")
    host.advance(RESTART_MS * 2)
    assert host.stack() == [host.session.infobar] and not host.events("plugin.reopen")


def test_the_menu_key_of_the_infobar_goes_with_the_reset(host):
    plugins.menu_on_infobar(host.session)
    host.reset()
    assert host.press("MENU") is None and host.top() is host.session.infobar


def test_the_event_log_keeps_the_newest_entries(host):
    for i in range(core.EVENT_LIMIT + 5):
        core.record("tick", n=i)
    ticks = host.events("tick")
    assert len(host.events()) <= core.EVENT_LIMIT
    assert ticks[-1].n == core.EVENT_LIMIT + 4
    assert ticks[0].n == core.EVENT_LIMIT + 5 - len(ticks)     # the oldest went, in order
    assert core.RECORDS.dropped == core.EVENT_LIMIT + 5 - len(ticks)


@pytest.fixture
def plugin_folders(host, monkeypatch):
    """A Plugins/Extensions folder of three plugins below the sandbox root, reachable as
    Plugins.Extensions.<name>: one whose compiled entry fails to load (no plugin.py*), one whose
    plugin.py fails, one that loads."""
    import Plugins
    import Plugins.Extensions
    base = os.path.join(host.root.path, "plugins")
    ext = os.path.join(base, "Extensions")
    for name, files in {
        "CompiledGone": {"plugin.so": "not a shared object"},
        "SourceKept": {"plugin.py": "raise ImportError('an outside module is missing')\n"},
        "Loads": {"plugin.py": textwrap.dedent("""
            from Plugins.Plugin import PluginDescriptor

            def Plugins(**kwargs):
                return PluginDescriptor(name="Loads", where=PluginDescriptor.WHERE_MENU, fnc=lambda m: [])
        """)},
    }.items():
        os.makedirs(os.path.join(ext, name))
        for n, body in dict(files, **{"__init__.py": ""}).items():
            with open(os.path.join(ext, name, n), "w") as f:
                f.write(body)
    monkeypatch.setattr(Plugins.Extensions, "__path__", list(Plugins.Extensions.__path__) + [ext])
    yield base
    for name in [n for n in sys.modules if n.startswith(("Plugins.Extensions.CompiledGone",
                                                         "Plugins.Extensions.SourceKept",
                                                         "Plugins.Extensions.Loads"))]:
        del sys.modules[name]


def test_the_loader_deletes_a_folder_whose_entry_fails_without_plugin_py(host, plugin_folders, capsys):
    """lib/python/Components/PluginComponent.py, readPluginList, on the receiver's image family:
    a plugin folder whose `plugin` module fails to import and that holds no plugin.py, plugin.pyc
    or plugin.pyo is "removed, but not cleanly" and deleted whole (shutil.rmtree); a failing
    plugin.py is only a warning."""
    from Components.PluginComponent import plugins as registry
    ext = os.path.join(plugin_folders, "Extensions")
    registry.readPluginList(plugin_folders)
    assert sorted(os.listdir(ext)) == ["Loads", "SourceKept"]
    assert [e.path for e in host.events("plugin.removed")] == [os.path.join(ext, "CompiledGone")]
    assert [w[0] for w in registry.warnings] == ["Extensions/SourceKept"]
    assert [d.name for d in registry.pluginList] == ["Loads"]
    assert "Plugin probably removed, but not cleanly in " + os.path.join(ext, "CompiledGone") \
        in capsys.readouterr().out


def test_outside_the_sandbox_the_loader_only_says_what_it_would_delete(host, tmp_path, monkeypatch):
    import Plugins.Extensions
    from Components.PluginComponent import plugins as registry
    ext = tmp_path / "outside" / "Extensions"
    (ext / "CompiledOutside").mkdir(parents=True)
    (ext / "CompiledOutside" / "__init__.py").write_text("")
    (ext / "CompiledOutside" / "plugin.so").write_text("not a shared object")
    monkeypatch.setattr(Plugins.Extensions, "__path__", list(Plugins.Extensions.__path__) + [str(ext)])
    try:
        registry.readPluginList(str(tmp_path / "outside"))
    finally:
        for name in [n for n in sys.modules if n.startswith("Plugins.Extensions.CompiledOutside")]:
            del sys.modules[name]
    assert (ext / "CompiledOutside" / "plugin.so").exists()
    (err,) = host.take_errors()
    assert err.kind == "plugin-removed" and "CompiledOutside" in err
