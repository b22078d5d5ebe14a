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
True; None: no report ever comes), "interfaces_ms" (default 500) later the reading's gets True.
With `run_commands(True)` (the simulator) the restart runs instead what the host's restart runs,
one line after another as real children through eConsoleAppContainer, and reports True when the
last has ended: `ifdown` for each adapter, `networking stop`, `killall -9 udhcpc`, `networking
start` (the box's /etc/init.d/networking); the simulator's tools of those names answer with the
box's texts and durations. As the host's console does, each line and what it gave go to the
log."""
import os
import shlex
import shutil

from hostsim import boxfiles
from hostsim import core

ANSWERS = {}
_PENDING = []        # timers of answers still to come (the loop holds timers weakly)
_RUN = {"commands": False, "batches": []}


@core.on_reset
def _reset():
    ANSWERS.clear()
    del _PENDING[:]
    _RUN["commands"] = False
    del _RUN["batches"][:]


def run_commands(on=True):
    _RUN["commands"] = bool(on)


def _tool(name):
    """The simulator's own tool of that name: never one of this machine's network tools."""
    found = shutil.which(name)
    if not found or not os.path.exists(os.path.join(os.path.dirname(found), "fake-tool")):
        raise RuntimeError("the network restart needs the simulator's %r first on PATH, found %r"
                           % (name, found))
    return found


class _Batch:
    """The host's Console.eBatch: the lines one after another, then the callback."""

    def __init__(self, lines, done):
        self.lines, self.done, self.output = list(lines), done, []
        self.container = None
        _RUN["batches"].append(self)
        self._next()

    def _next(self):
        from enigma import eConsoleAppContainer
        if not self.lines:
            _RUN["batches"].remove(self)
            self.done()
            return
        shown, line = self.lines[0]
        print("[Console] command:", shown)
        self.output = []
        self.container = eConsoleAppContainer()
        self.container.dataAvail.append(self.output.append)
        self.container.appClosed.append(self._closed)
        self.container.execute(line)

    def _closed(self, retval):
        line = self.lines.pop(0)[0]
        data = b"".join(self.output).decode("utf-8", "replace")
        print("[Console][eBatch] retval=%s, cmds=%s cmds left=%d, data:\n%s" % (retval, line, len(self.lines), data))
        self._next()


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
        if _RUN["commands"]:
            def line(box, *words):
                """(the host's line, the line of the simulator's tool that runs for it)"""
                shown = " ".join(shlex.quote(w) for w in (box,) + words)
                return shown, " ".join(shlex.quote(w) for w in (_tool(os.path.basename(box)),) + words)

            def done():
                if callback is not None:
                    callback(True)
            lines = [line("/sbin/ifdown", iface) for iface in boxfiles.adapters()]
            lines += [line("/etc/init.d/networking", "stop"), line("killall", "-9", "udhcpc"),
                      line("/etc/init.d/networking", "start")]
            _Batch(lines, done)
            return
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
