"""The host's global key map: bound for the whole life of the UI at priority 0, under every
screen's own maps. The host's start puts the power key's actions into it (hostsim.driver's
PowerKey); the standby screen disables it while it is shown."""
from Components.ActionMap import ActionMap
from hostsim import core
from hostsim import session as _session  # noqa: F401  (its reset unbinds every map: ours runs after it)

globalActionMap = ActionMap(["GlobalActions"])
globalActionMap.execBegin()


@core.on_reset
def _reset():
    globalActionMap.enabled = True
    globalActionMap.doUnbind()
    globalActionMap.execBegin()
