"""The host's screen: a dict of widgets, sources and key maps, with life-cycle hook lists."""
from Components.Sources.StaticText import StaticText
from hostsim import core

HOOKS = ("onLayoutFinish", "onShow", "onShown", "onHide", "onClose", "onExecBegin",
         "onExecEnd", "onFirstExecBegin")


class Screen(dict):
    SUSPEND_NONE, SUSPEND_STOPS, SUSPEND_PAUSES = 0, 1, 2
    ALLOW_SUSPEND = SUSPEND_NONE

    # Defaults for subclasses that never run Screen.__init__.
    instance = None
    shown = True
    execing = False
    stand_alone = False
    parent = None

    def __init__(self, session, parent=None):
        dict.__init__(self)
        d = self.__dict__
        d["session"] = session
        d["parent"] = parent
        d["skinName"] = type(self).__name__
        d["instance"] = None
        d["shown"] = True
        d["execing"] = False
        d["stand_alone"] = False
        d.setdefault("renderer", [])
        d.setdefault("helpList", [])
        for h in HOOKS:
            d.setdefault(h, [])
        if "Title" not in self:
            self["Title"] = StaticText()
        from hostsim import session as _session
        _session.note_constructing(self)

    def __getattr__(self, name):
        if name in HOOKS and not self.__dict__.get("_hs_closed"):
            lst = self.__dict__[name] = []
            return lst
        raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r}")

    def __repr__(self):
        return str(type(self))

    # visibility (the host's rules)
    def show(self):
        core.check_thread("Screen.show")
        d = self.__dict__
        if d.get("instance") is None:
            return
        if d.get("shown", True) and d.get("_hs_shown_once"):
            return
        d["shown"] = True
        d["_hs_shown_once"] = True
        self.instance.show()
        _run_hooks(self, "onShow")

    def hide(self):
        core.check_thread("Screen.hide")
        d = self.__dict__
        if not d.get("shown", True) or d.get("instance") is None:
            return
        d["shown"] = False
        self.instance.hide()
        _run_hooks(self, "onHide")

    def close(self, *retval):
        core.check_thread("Screen.close")
        if not self.__dict__.get("execing"):
            self.__dict__["_hs_pending_close"] = retval
            return
        from hostsim import session as _session
        _session.SESSION.close(self, *retval)

    # title
    def setTitle(self, title):
        core.check_thread("Screen.setTitle")
        if "Title" not in self:
            self["Title"] = StaticText()
        self["Title"].text = title
        self.__dict__["_hs_title_set"] = True
        if self.__dict__.get("instance") is not None:
            self.instance.setTitle(title)

    def getTitle(self):
        return self["Title"].text if "Title" in self else ""

    title = property(getTitle, setTitle)

    # small host methods that screens call on themselves
    def createSummary(self):
        return None

    def setFocus(self, o):
        pass

    def setKeyboardModeNone(self):
        pass

    def setKeyboardModeAscii(self):
        pass

    def restoreKeyboardMode(self):
        pass


def _run_hooks(screen, name):
    lst = screen.__dict__.get(name)
    if not lst:
        return
    for fn in list(lst):
        core.call_guarded(fn, where=f"{type(screen).__name__}.{name} hook {core._name_of(fn)}")
