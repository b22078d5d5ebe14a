"""The session: the screen stack, open and close with their hook order, hosted dialogs."""
import sys

from hostsim import core
from hostsim import keys

SESSION = None
GRAVEYARD = []      # attributes of closed screens: their timers may still fire


def note_constructing(screen):
    s = SESSION
    if s is not None:
        for slot in reversed(s._constructing):
            if slot[0] is None:
                slot[0] = screen
                return
            if slot[0] is screen:
                return


def _hooks(screen, name):
    from Screens.Screen import _run_hooks
    _run_hooks(screen, name)


def _entries(screen):
    return list(dict.values(screen))


class _Entry:
    __slots__ = ("screen", "callback", "with_callback")

    def __init__(self, screen, callback, with_callback):
        self.screen, self.callback, self.with_callback = screen, callback, with_callback


class Session:
    def __init__(self):
        self._stack = []
        self._dialogs = []          # [screen, owner]
        self._constructing = []
        self._scripts = []          # [cls, value]
        self.in_exec = False
        self.infobar = None
        self.mediaplayer = None
        self.nav = None
        self.summary = None
        self.pipshown = False
        self.screen = {}

    # read-only views
    @property
    def current_dialog(self):
        return self._stack[-1].screen if self._stack else None

    @property
    def dialog_stack(self):
        return [e.screen for e in self._stack[:-1]]

    def _all_screens(self):
        return [e.screen for e in self._stack] + [d[0] for d in self._dialogs]

    # ------------------------------------------------------------ open
    def open(self, screen, *arguments, **kwargs):
        return self._open(None, False, screen, arguments, kwargs)

    def openWithCallback(self, callback, screen, *arguments, **kwargs):
        return self._open(callback, True, screen, arguments, kwargs)

    def _open(self, callback, with_callback, cls, args, kwargs):
        core.check_thread("session.open")
        if self._stack and not self.in_exec:
            raise RuntimeError("modal open are allowed only from a screen which is modal!")
        below = self.current_dialog
        if below is not None:
            self._exec_end(below)
            self.in_exec = False
        made = lambda x: core.record("screen.open", cls=cls, args=args, kwargs=kwargs,
                                     with_callback=with_callback, screen=x)
        try:
            x = self._construct(cls, args, kwargs, made)
        except BaseException:
            if below is not None:
                self.in_exec = True
                self._exec_begin(below, first=False)
            raise
        self._stack.append(_Entry(x, callback, with_callback))
        self.in_exec = True
        if self._exec_begin(x, first=True) and self.current_dialog is x and x.__dict__.get("execing"):
            x.show()
            _hooks(x, "onShown")
        self._maybe_script(x)
        return x

    def _construct(self, cls, args, kwargs, made=None):
        import skin
        slot = [None]
        self._constructing.append(slot)
        try:
            x = cls(self, *args, **kwargs)
        except Exception:
            sys.stderr.write("EXCEPTION IN DIALOG INIT CODE, ABORTING:\n")
            core.report_exception(f"constructor of {getattr(cls, '__name__', cls)}", kind="fatal")
            raise
        finally:
            for i in range(len(self._constructing) - 1, -1, -1):
                if self._constructing[i] is slot:
                    del self._constructing[i]
                    break
        self._basics(x)
        if made is not None:
            made(x)
        try:
            matched, title, applets = skin.apply(x)
        except Exception:
            sys.stderr.write("EXCEPTION IN DIALOG INIT CODE, ABORTING:\n")
            core.report_exception(f"skin of {type(x).__name__}", kind="fatal")
            raise
        core.record("screen.layout", screen=x, skin_name=matched)
        if title and not x.__dict__.get("_hs_title_set"):
            x["Title"].text = core.translate(title)
            x.instance.setTitle(x["Title"].text)
        _hooks(x, "onLayoutFinish")
        for code in applets:
            self._run_applet(x, code)
        return x

    def _basics(self, x):
        from Components.Sources.StaticText import StaticText
        d = x.__dict__
        d.setdefault("session", self)
        if "Title" not in x:
            dict.__setitem__(x, "Title", StaticText())

    def _run_applet(self, x, code):
        import enigma
        env = {k: v for k, v in vars(enigma).items() if not k.startswith("__")}
        env["self"] = x
        try:
            exec(compile(code.strip(), f"<applet of {type(x).__name__}>", "exec"), env)
        except Exception:
            core.report_exception(f"onLayoutFinish applet of {type(x).__name__}")

    # ------------------------------------------------------------ exec begin / end
    def _exec_begin(self, x, first):
        """Returns False when a pending close took effect instead."""
        d = x.__dict__
        if "_hs_pending_close" in d:
            retval = d.pop("_hs_pending_close")
            d["execing"] = True
            self.close(x, *retval)
            return False
        for fn in list(d.get("onExecBegin") or []):
            core.call_guarded(fn, where=f"{type(x).__name__}.onExecBegin hook {core._name_of(fn)}")
            if self.current_dialog is not x and not d.get("stand_alone"):
                return True
        if first:
            lst = d.get("onFirstExecBegin") or []
            todo = list(lst)
            del lst[:]
            for fn in todo:
                core.call_guarded(fn, where=f"{type(x).__name__}.onFirstExecBegin hook {core._name_of(fn)}")
                if self.current_dialog is not x and not d.get("stand_alone"):
                    return True
        for v in _entries(x):
            if hasattr(v, "execBegin"):
                core.call_guarded(v.execBegin, where=f"execBegin of {type(v).__name__}")
        d["execing"] = True
        return True

    def _exec_end(self, x):
        d = x.__dict__
        for v in _entries(x):
            if hasattr(v, "execEnd"):
                core.call_guarded(v.execEnd, where=f"execEnd of {type(v).__name__}")
        d["execing"] = False
        _hooks(x, "onExecEnd")

    # ------------------------------------------------------------ close
    def close(self, screen, *retval):
        core.check_thread("session.close")
        if not self.in_exec:
            core.warn("close after exec!")
            return
        if screen is not self.current_dialog:
            try:
                raise AssertionError(f"close of {screen!r}, which is not the current screen "
                                     f"{self.current_dialog!r}")
            except AssertionError:
                core.report_exception("session.close")
                raise
        self._exec_end(screen)
        self.in_exec = False
        core.LOOP.post(self._finish_close, screen, retval, where=f"close of {type(screen).__name__}")

    def _finish_close(self, x, retval):
        entry = next(e for e in self._stack if e.screen is x)
        x.hide()
        _hooks(x, "onClose")
        self._destroy(x)
        self._stack.remove(entry)
        core.record("screen.close", screen=x, retval=retval)
        below = self.current_dialog
        if below is not None:
            self.in_exec = True
            if self._exec_begin(below, first=False) and self.current_dialog is below:
                below.show()
                _hooks(below, "onShown")
        if entry.with_callback:
            core.record("screen.callback", screen=x, retval=retval)
            core.call_guarded(entry.callback, *retval,
                              where=f"callback of {type(x).__name__}")

    def _destroy(self, x):
        from Components.GUIComponent import GUIComponent
        for v in _entries(x):
            if isinstance(v, GUIComponent):
                core.call_guarded(v.GUIdelete, where=f"preWidgetRemove of {type(v).__name__}")
            if hasattr(v, "destroy"):
                core.call_guarded(v.destroy, where=f"destroy of {type(v).__name__}")
        GRAVEYARD.append((list(dict.values(x)), list(x.__dict__.values())))
        dict.clear(x)
        x.__dict__.clear()
        x.__dict__["_hs_closed"] = True

    # ------------------------------------------------------------ hosted dialogs
    def instantiateDialog(self, screen, *arguments, **kwargs):
        core.check_thread("session.instantiateDialog")
        owner = None
        for slot in reversed(self._constructing):
            if slot[0] is not None:
                owner = slot[0]
                break
        if owner is None:
            owner = self.current_dialog
        made = lambda x: core.record("screen.instantiate", cls=screen, args=arguments,
                                     kwargs=kwargs, owner=owner, screen=x)
        x = self._construct(screen, arguments, kwargs, made)
        x.__dict__["_hs_hosted"] = True
        self._dialogs.append([x, owner])
        return x

    def deleteDialog(self, screen):
        core.check_thread("session.deleteDialog")
        for i, (d, _) in enumerate(self._dialogs):
            if d is screen:
                del self._dialogs[i]
                break
        else:
            core.warn(f"deleteDialog of {screen!r}, which is no live hosted dialog")
            return
        screen.hide()
        _hooks(screen, "onClose")
        self._destroy(screen)
        core.record("dialog.delete", screen=screen)

    # ------------------------------------------------------------ scripted answers
    def _maybe_script(self, x):
        for i, (cls, value) in enumerate(self._scripts):
            if isinstance(x, cls):
                del self._scripts[i]
                core.LOOP.post(self._scripted_close, x, value, where="scripted answer")
                return

    def _scripted_close(self, x, value):
        if not x.__dict__.get("_hs_closed") and self.current_dialog is x:
            x.close(value)

    # ------------------------------------------------------------ start and reset
    def _push_root(self, cls):
        x = self._construct(cls, (), {})
        self._stack.append(_Entry(x, None, False))
        self.in_exec = True
        self._exec_begin(x, first=True)
        x.show()
        _hooks(x, "onShown")
        return x

    def _reset(self):
        from Components.ActionMap import ActionMap
        for scr in [e.screen for e in self._stack[1:]] + [d[0] for d in self._dialogs]:
            for v in _entries(scr):
                if isinstance(v, ActionMap):
                    v.destroy()
        del self._stack[1:]
        self._dialogs.clear()
        self._constructing.clear()
        self._scripts.clear()
        GRAVEYARD.clear()
        from Components import ServiceEventTracker as _set
        del _set.ServiceEventTracker.InfoBarStack[1:]
        root_screen = self._stack[0].screen if self._stack else None
        _set.TRACKERS[:] = [t for t in _set.TRACKERS if t.screen is root_screen]
        self.mediaplayer = None
        keys.clear()
        self.in_exec = True
        if self._stack:
            root = self._stack[0].screen
            root.__dict__.pop("_hs_pending_close", None)
            for v in _entries(root):
                if isinstance(v, ActionMap) and v.exec_active:
                    v._hs_update()
            if not root.__dict__.get("execing"):
                self._exec_begin(root, first=False)

    def pending_closes(self):
        return [s for s in self._all_screens() if "_hs_pending_close" in s.__dict__]
