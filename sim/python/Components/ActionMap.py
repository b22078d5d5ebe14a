"""Key maps, as the host has them. A map receives actions only while it is enabled and
exec-begun; it then has one binding per context. `destroy()` does nothing: a map that was begun
and never ended stays bound after its screen or dialog is gone."""
from hostsim import core
from hostsim import keys


class ActionMap:
    def __init__(self, contexts=None, actions=None, prio=0):
        self.actions = actions if actions else {}
        self.contexts = contexts if contexts else []
        self.prio = prio
        self.bound = False
        self.exec_active = False
        self.enabled = True
        # as the host: an action no key gives in any of the map's contexts never runs
        unknown = keys.undefined_actions(self.contexts, self.actions)
        if unknown:
            print("[ActionMap] Keymap(s) '%s' -> Undefined action(s) '%s'." % (", ".join(self.contexts),
                                                                             ", ".join(unknown)))

    def setEnabled(self, enabled):
        core.check_thread("ActionMap.setEnabled")
        self.enabled = enabled
        self.checkBind()

    def doBind(self):
        if not self.bound:
            keys.bind(self)
            self.bound = True

    def doUnbind(self):
        if self.bound:
            keys.unbind(self)
            self.bound = False

    def checkBind(self):
        if self.exec_active and self.enabled:
            self.doBind()
        else:
            self.doUnbind()

    def execBegin(self):
        core.check_thread("ActionMap.execBegin")
        self.exec_active = True
        self.checkBind()

    def execEnd(self):
        core.check_thread("ActionMap.execEnd")
        self.exec_active = False
        self.checkBind()

    def action(self, context, action):
        if action in self.actions:
            res = self.actions[action]()
            if res is not None:
                return res
            return 1
        return 0

    def destroy(self):
        pass


class NumberActionMap(ActionMap):
    def action(self, contexts, action):
        if action in ("0", "1", "2", "3", "4", "5", "6", "7", "8", "9") and action in self.actions:
            res = self.actions[action](int(action))
            if res is not None:
                return res
            return 1
        return ActionMap.action(self, contexts, action)


class HelpableActionMap(ActionMap):
    """Handlers may come as (function, help text) pairs; the help goes to the parent's list."""

    def __init__(self, parent, contexts, actions=None, prio=0, description=None):
        if isinstance(contexts, str):
            contexts = [contexts]
        plain = {}
        helps = []
        for name, handler in (actions or {}).items():
            if isinstance(handler, (tuple, list)):
                plain[name] = handler[0]
                helps.append((name, handler[1] if len(handler) > 1 else ""))
            else:
                plain[name] = handler
        ActionMap.__init__(self, contexts, plain, prio)
        help_list = getattr(parent, "helpList", None)
        if isinstance(help_list, list):
            help_list.append((self, contexts[0] if contexts else "", helps))


class HelpableNumberActionMap(NumberActionMap, HelpableActionMap):
    def __init__(self, parent, contexts, actions=None, prio=0, description=None):
        HelpableActionMap.__init__(self, parent, contexts, actions, prio, description)
