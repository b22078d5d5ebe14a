# Glue between the player package's stand-in modules and the host stand-in: event recording and
# per-test resets. Only this file knows the test driver.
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
        _core.on_reset(fn)
    return fn


def later(stage, what):
    """A name whose behaviour a later stage of the stand-in brings."""
    raise NotImplementedError("%s comes with the stand-in's stage %s" % (what, stage))
