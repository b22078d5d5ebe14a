"""The file manager as the tests open it: its panes read their folders on workers (a share may
not answer), from their start folders on.

    fm = open_file_manager(host)          # its panes listed, what waited for them run
    ...
    settled(host)                          # after a refresh, a move, a file action
"""


def settled(host):
    """The panes' folders are read on workers: their answers are in, and what waited for them has
    run."""
    from Plugins.SystemPlugins.FileManagerKIV import main
    screens = [s for s in host.stack() if isinstance(s, main.KIVmain)]
    host.run_until(lambda: not any(getattr(s, name, None) for s in screens
                                   for name in ("_pane_listings", "_pane_entering", "_pane_after")))


def open_file_manager(host, cls=None, *args):
    """Opens the file manager (or its subclass `cls`) and waits until its panes are in their start
    folders."""
    from Plugins.SystemPlugins.FileManagerKIV import main
    screen = host.open(cls or main.KIVmain, *args)
    settled(host)
    return screen
