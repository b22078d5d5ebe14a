"""The host's network manager `iNetwork`: the configured adapters and their attributes.

Answers a test has not scripted (host.network[<method name>]) come from the box's files under
KIV_ROOT, as the host reads them: adapters from /sys/class/net (those whose link is up are the
configured ones), MAC addresses from their "address" entries, the gateway from /proc/net/route,
the DHCP flag from /etc/network/interfaces. IPv4 address and mask come from this machine's
kernel, for adapters whose entry under the root is this machine's own; otherwise None.
Scripted shapes: "getConfiguredAdapters" a list; "getAdapterName" {iface: name};
"getAdapterAttribute" {iface: {key: value}} (keys it lacks are computed), or a function."""
from hostsim import boxfiles
from hostsim import core

ANSWERS = {}


@core.on_reset
def _reset():
    ANSWERS.clear()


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


iNetwork = Network()
