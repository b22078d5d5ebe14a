"""The host's media scanner (stand-in): `main(session)` records `outside.MediaScanner.main`;
setting `fail` to an exception makes it raise that. Absent with KIV_SIM_ABSENT."""
try:
    from hostsim import core as _core
except ImportError:
    _core = None

fail = None


def main(session, **kwargs):
    if _core is not None:
        _core.record("outside.MediaScanner.main", session=session)
    if fail is not None:
        raise fail


if _core is not None:
    def _reset():
        global fail
        fail = None
    _core.on_reset(_reset)
