"""The host's screen: a dict of widgets, sources and key maps, with life-cycle hook lists.

Its life-cycle methods are the host's: the session calls `applySkin`, `execBegin`, `execEnd`,
`show`, `hide` and `doClose`. Hooks run unguarded, as on the host: an exception escapes to
whoever made the call (for a key, timer or close that is the host's loop, where it is a crash).
After `doClose` the attribute dictionary is cleared: any later use of the screen, a second
`close()` or a second `deleteDialog` included, raises AttributeError.
"""
from Components.GUIComponent import GUIComponent
from Components.Sources.Source import Source
from Components.Sources.StaticText import StaticText
from enigma import eRCInput
from hostsim import core
from hostsim import session as _session

HOOKS = ("onLayoutFinish", "onShow", "onShown", "onHide", "onClose", "onExecBegin",
         "onExecEnd", "onFirstExecBegin")

# What a screen holds before its constructor ran Screen.__init__ (subclasses that never call it).
_DEFAULTS = {"instance": None, "shown": True, "execing": False, "stand_alone": False,
             "parent": None, "already_shown": False, "renderer": (), "helpList": ()}


class Screen(dict):
    SUSPEND_NONE, SUSPEND_STOPS, SUSPEND_PAUSES = 0, 1, 2
    ALLOW_SUSPEND = SUSPEND_NONE

    def __init__(self, session, parent=None):
        dict.__init__(self)
        d = self.__dict__
        d["session"] = session
        d["parent"] = parent
        d["skinName"] = type(self).__name__
        d["instance"] = None
        d["shown"] = True
        d["already_shown"] = False
        d["execing"] = False
        d["stand_alone"] = False
        d["close_on_next_exec"] = None
        d.setdefault("renderer", [])
        d.setdefault("helpList", [])
        for h in HOOKS:
            d.setdefault(h, [])
        if "Title" not in self:
            self["Title"] = StaticText()
        _session.note_constructing(self)

    def __getattr__(self, name):
        d = self.__dict__
        if "_hs_closed" in d:
            raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r} "
                                 f"(the screen has closed)")
        if name in HOOKS:
            lst = d[name] = []
            return lst
        if name in _DEFAULTS:
            value = _DEFAULTS[name]
            return list(value) if isinstance(value, tuple) else value
        if name == "close_on_next_exec":
            return None
        raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r}")

    def __repr__(self):
        return str(type(self))

    # ------------------------------------------------------------ life cycle (called by the session)
    def applySkin(self):
        """Lays the screen out: window and widgets from the skin, then the onLayoutFinish hooks
        and the skin's applets. A skin that does not fit raises (SkinError)."""
        import skin
        d = self.__dict__
        d.setdefault("session", _session.SESSION)
        if "Title" not in self:
            dict.__setitem__(self, "Title", StaticText())
        matched, title, applets = skin.apply(self)
        core.record("screen.layout", screen=self, skin_name=matched)
        if title and not d.get("_hs_title_set"):
            self["Title"].text = core.translate(title)
            self.instance.setTitle(self["Title"].text)
        elif d.get("_hs_title_set"):
            # a title set before the layout reaches the window with the skin's attributes
            self.instance.setTitle(self["Title"].text)
        for fn in list(self.onLayoutFinish):
            fn()
        for code in applets:
            skin.run_applet(self, code)

    def execBegin(self):
        d = self.__dict__
        d["active_components"] = []
        pending = d.get("close_on_next_exec")
        if pending is not None:
            d["close_on_next_exec"] = None
            d["execing"] = True
            self.close(*pending)
            return
        single = list(self.onFirstExecBegin)
        d["onFirstExecBegin"] = []
        for fn in list(self.onExecBegin) + single:
            fn()
            if not self.stand_alone and self.session.current_dialog is not self:
                return
        for val in list(dict.values(self)) + list(self.renderer):
            val.execBegin()
            if not self.stand_alone and self.session.current_dialog is not self:
                return
            d["active_components"].append(val)
        d["execing"] = True
        for fn in list(self.onShown):
            fn()

    def execEnd(self):
        d = self.__dict__
        active = d.get("active_components")
        d["active_components"] = None
        for val in active or ():
            val.execEnd()
        d["execing"] = False
        for fn in list(self.onExecEnd):
            fn()

    def doClose(self):
        self.hide()
        for fn in list(self.onClose):
            fn()
        d = self.__dict__
        for val in list(dict.values(self)):
            if isinstance(val, GUIComponent):
                val.GUIdelete()
        for name, val in list(dict.items(self)):
            val.destroy()
            dict.__delitem__(self, name)
        _session.GRAVEYARD.append(list(d.values()))
        d.clear()
        d["_hs_closed"] = True

    # ------------------------------------------------------------ visibility (the host's rules)
    def show(self):
        core.check_thread("Screen.show")
        if (self.shown and self.already_shown) or not self.instance:
            return
        d = self.__dict__
        d["shown"] = True
        d["already_shown"] = True
        self.instance.show()
        for fn in list(self.onShow):
            fn()
        for val in list(dict.values(self)):
            if isinstance(val, (GUIComponent, Source)):
                val.onShow()

    def hide(self):
        core.check_thread("Screen.hide")
        if not self.shown or not self.instance:
            return
        self.__dict__["shown"] = False
        self.instance.hide()
        for fn in list(self.onHide):
            fn()
        for val in list(dict.values(self)):
            if isinstance(val, (GUIComponent, Source)):
                val.onHide()

    def close(self, *retval):
        core.check_thread("Screen.close")
        if not self.execing:
            self.__dict__["close_on_next_exec"] = retval
        else:
            self.session.close(self, *retval)

    # ------------------------------------------------------------ title
    def setTitle(self, title):
        core.check_thread("Screen.setTitle")
        # the window first, then the source a skin may show: as both host families do
        if self.__dict__.get("instance") is not None:
            self.instance.setTitle(title)
        if "Title" not in self:
            self["Title"] = StaticText()
        self["Title"].text = title
        self.__dict__["_hs_title_set"] = True

    def getTitle(self):
        return self["Title"].text if "Title" in self else ""

    title = property(getTitle, setTitle)

    # small host methods that screens call on themselves
    def createSummary(self):
        return None

    def setFocus(self, o):
        pass

    # the session saves the keyboard's mode when a screen comes on top and puts it back after
    def setKeyboardModeNone(self):
        rcinput = eRCInput.getInstance()
        rcinput.setKeyboardMode(rcinput.kmNone)

    def setKeyboardModeAscii(self):
        rcinput = eRCInput.getInstance()
        rcinput.setKeyboardMode(rcinput.kmAscii)

    def restoreKeyboardMode(self):
        if self.__dict__.get("keyboardMode") is not None:
            eRCInput.getInstance().setKeyboardMode(self.keyboardMode)

    def saveKeyboardMode(self):
        self.keyboardMode = eRCInput.getInstance().getKeyboardMode()
