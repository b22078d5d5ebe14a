# Glue between the package's stand-in modules and the host stand-in: event recording and the
# KIV_ROOT path rule. Only this file knows the test driver; the modules call these helpers.
import os

try:
    from hostsim import core as _core
except ImportError:  # outside the stand-in: nothing to record to
    _core = None


def record(module, call, **fields):
    """Appends the event `outside.<module>.<call>` to the host's event log."""
    if _core is not None:
        _core.record("outside.%s.%s" % (module, call), **fields)


def reset_with_host(fn):
    """Runs `fn()` at every reset of the host, so scripted state starts clean in each test."""
    if _core is not None:
        import hostsim
        hostsim.on_reset(fn)
    return fn


def reopen_plugin(session, package):
    """Opens the plugin of `package` again once its screens have closed (the host stand-in's
    restart); nothing outside the stand-in."""
    if _core is not None:
        from hostsim import plugins
        plugins.reopen(session, package)


def box(path):
    """Real path of a box path under the current KIV_ROOT."""
    if _core is not None:
        return _core.map_path(path)
    return path


class BoxPath(os.PathLike):
    """A box path that resolves under KIV_ROOT each time it is used, so a constant bound at
    import follows the root of the test that uses it. Acts as the mapped text in path calls,
    str(), comparisons, "+" and the str methods."""

    def __init__(self, box_path):
        self.box_path = box_path

    def __fspath__(self):
        return box(self.box_path)

    def __str__(self):
        return box(self.box_path)

    def __repr__(self):
        return "BoxPath(%r -> %r)" % (self.box_path, str(self))

    def __eq__(self, other):
        return str(self) == (str(other) if isinstance(other, (str, BoxPath)) else other)

    def __ne__(self, other):
        return not self == other

    def __hash__(self):
        return hash(str(self))

    def __add__(self, other):
        return str(self) + other

    def __radd__(self, other):
        return other + str(self)

    def __len__(self):
        return len(str(self))

    def __contains__(self, item):
        return item in str(self)

    def __getitem__(self, key):
        return str(self)[key]

    def __getattr__(self, name):
        if name.startswith("__"):
            raise AttributeError(name)
        return getattr(str(self), name)


def plugins_section():
    """`config.plugins`, the host's section for plugins."""
    from Components.config import config
    return config.plugins
