"""The control panel's skin reader (stand-in): `Reader().getActiveUi()` answers `answer`
(True by default; tests set False, 0 or None)."""
try:
    from hostsim import core as _core
except ImportError:
    _core = None

answer = True


class Reader:
    def getActiveUi(self):
        return answer


if _core is not None:
    def _reset():
        global answer
        answer = True
    _core.on_reset(_reset)
