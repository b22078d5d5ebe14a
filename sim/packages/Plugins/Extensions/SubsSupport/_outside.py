# Glue between the subtitle plugin's stand-in and the host stand-in: event recording. Only this
# file knows the test driver.
try:
    from hostsim import core as _core
except ImportError:  # outside the stand-in: nothing to record to
    _core = None


def record(module, call, **fields):
    """Appends the event `outside.<module>.<call>` to the host's event log."""
    if _core is not None:
        _core.record("outside.%s.%s" % (module, call), **fields)
