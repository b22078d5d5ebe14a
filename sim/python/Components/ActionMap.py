"""Key maps. A map receives actions only while it is enabled and exec-begun."""
from hostsim import core
from hostsim import keys


class ActionMap:
    def __init__(self, contexts=None, actions=None, prio=0):
        self.contexts = contexts if contexts is not None else []
        self.actions = actions if actions is not None else {}
        self.prio = prio
        self.enabled = True
        self.exec_active = False
        self._hs_bound = False
        self._hs_destroyed = False
        self._hs_bind_seq = 0

    def _hs_update(self):
        want = self.enabled and self.exec_active and not self._hs_destroyed
        if want and not self._hs_bound:
            self._hs_bound = True
            keys.bind(self)
        elif not want and self._hs_bound:
            self._hs_bound = False
            keys.unbind(self)

    def setEnabled(self, enabled):
        core.check_thread("ActionMap.setEnabled")
        self.enabled = bool(enabled)
        self._hs_update()

    def doBind(self):
        self._hs_update()

    def doUnbind(self):
        self._hs_update()

    def execBegin(self):
        core.check_thread("ActionMap.execBegin")
        self.exec_active = True
        self._hs_update()

    def execEnd(self):
        core.check_thread("ActionMap.execEnd")
        self.exec_active = False
        self._hs_update()

    def destroy(self):
        self._hs_destroyed = True
        self._hs_update()

    def action(self, contexts, action):
        res = self.actions[action]()
        return 1 if res is None else res


class NumberActionMap(ActionMap):
    def action(self, contexts, action):
        if action in "0123456789" and len(action) == 1:
            res = self.actions[action](int(action))
        else:
            res = self.actions[action]()
        return 1 if res is None else res


class HelpableActionMap(ActionMap):
    def __init__(self, parent, contexts, actions=None, prio=0, description=None):
        plain = {}
        for name, handler in (actions or {}).items():
            plain[name] = handler[0] if isinstance(handler, (tuple, list)) else handler
        ActionMap.__init__(self, [contexts] if isinstance(contexts, str) else contexts, plain, prio)


class HelpableNumberActionMap(NumberActionMap, HelpableActionMap):
    def __init__(self, parent, contexts, actions=None, prio=0, description=None):
        HelpableActionMap.__init__(self, parent, contexts, actions, prio, description)
