"""The host's network manager `iNetwork`: the configured adapters and their attributes.

Answers a test has not scripted (host.network[<method name>]) come from the box's files under
KIV_ROOT, as the host reads them: adapters from /sys/class/net (those whose link is up are the
configured ones), MAC addresses from their "address" entries, the gateway from /proc/net/route,
the DHCP flag from /etc/network/interfaces. IPv4 address and mask come from this machine's
kernel, for adapters whose entry under the root is this machine's own; otherwise None.
Scripted shapes: "getConfiguredAdapters" a list; "getAdapterName" {iface: name};
"getAdapterAttribute" {iface: {key: value}} (keys it lacks are computed), or a function.

Restarting the network and reading the interfaces again are answered on the main loop after a
while: "restart_ms" (default 1000) later the restart's callback gets "restart_result" (default
True; None: no report ever comes), "interfaces_ms" (default 500) later the reading's gets True."""
from hostsim import boxfiles
from hostsim import core

ANSWERS = {}
_PENDING = []        # timers of answers still to come (the loop holds timers weakly)


@core.on_reset
def _reset():
    ANSWERS.clear()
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


_COMPUTED = {
    "mac": boxfiles.mac_address,
    "ip": boxfiles.ipv4,
    "netmask": boxfiles.netmask,
    "gateway": boxfiles.gateway,
    "dhcp": boxfiles.dhcp,
    "up": boxfiles.adapter_up,
}


class Network:
    def getConfiguredAdapters(self):
        if "getConfiguredAdapters" in ANSWERS:
            return list(ANSWERS["getConfiguredAdapters"])
        return [n for n in boxfiles.adapters() if boxfiles.adapter_up(n)]

    def getAdapterName(self, iface):
        names = ANSWERS.get("getAdapterName", {})
        if callable(names):
            return names(iface)
        return names.get(iface, iface)

    def getAdapterAttribute(self, iface, attribute):
        scripted = ANSWERS.get("getAdapterAttribute", {})
        if callable(scripted):
            return scripted(iface, attribute)
        values = scripted.get(iface, {})
        if attribute in values:
            return values[attribute]
        if iface not in boxfiles.adapters() or attribute not in _COMPUTED:
            return None
        return _COMPUTED[attribute](iface)

    def restartNetwork(self, callback=None):
        """Restarts every interface; the callback gets the report after a while."""
        core.check_thread("iNetwork.restartNetwork")
        core.record("network.restart")
        result = ANSWERS.get("restart_result", True)
        if callback is not None and result is not None:
            _later(ANSWERS.get("restart_ms", 1000), callback, result)

    def getInterfaces(self, callback=None):
        """Reads the interfaces' configuration again; the callback gets True after a while."""
        core.check_thread("iNetwork.getInterfaces")
        core.record("network.interfaces")
        if callback is not None:
            _later(ANSWERS.get("interfaces_ms", 500), callback, True)


iNetwork = Network()
