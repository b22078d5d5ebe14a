"""The host's network manager `iNetwork`: restarting the network and reading the interfaces
again, each answered on the main loop after a while, as scripted by the test."""
from hostsim import core

DEFAULTS = {"restart_ms": 1000, "restart_result": True, "interfaces_ms": 500}
STATE = dict(DEFAULTS)
_PENDING = []        # timers of answers still to come (the loop holds timers weakly)


@core.on_reset
def _reset():
    STATE.clear()
    STATE.update(DEFAULTS)
    del _PENDING[:]


def _later(ms, fn, *args):
    from enigma import eTimer
    t = eTimer()

    def fire():
        if t in _PENDING:
            _PENDING.remove(t)
        fn(*args)
    t.callback.append(fire)
    _PENDING.append(t)
    t.start(int(ms), True)


class Network:
    def restartNetwork(self, callback=None):
        """Restarts every interface; `callback(report)` follows after "restart_ms" with
        "restart_result" (True when it worked; None: no report ever comes)."""
        core.check_thread("iNetwork.restartNetwork")
        core.record("network.restart")
        result = STATE["restart_result"]
        if callback is not None and result is not None:
            _later(STATE["restart_ms"], callback, result)

    def getInterfaces(self, callback=None):
        """Reads the interfaces' configuration again; `callback(True)` after "interfaces_ms"."""
        core.check_thread("iNetwork.getInterfaces")
        core.record("network.interfaces")
        if callback is not None:
            _later(STATE["interfaces_ms"], callback, True)


iNetwork = Network()
