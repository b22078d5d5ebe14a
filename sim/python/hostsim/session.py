"""The session: the screen stack with the host's open and close order, and hosted dialogs.

Part of the engine: it knows no host module. It drives screens through their own life-cycle
methods (`applySkin`, `execBegin`, `execEnd`, `show`, `hide`, `doClose`), as the host's session
does:

- open X over C: C exec-ends and hides (onHide); X is made and laid out; X exec-begins
  (onExecBegin, onFirstExecBegin, maps bound, onShown) and is shown (onShow).
- close of X: X exec-ends and hides at once; a round later X closes (onClose, widgets
  destroyed, attributes cleared), C exec-begins and is shown again if it was shown when
  covered, then X's callback runs.
- The screen gets `callback`, `returnValue` and `isTmp` as attributes.
- A failed open (constructor or skin): the screen below stays pushed, out of exec, with its
  maps unbound; every later open is refused until something gives it back its exec
  (`popCurrent`). Nothing in the host undoes it (StartEnigma.py, `Session.open`).
"""

from hostsim import core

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


class Session:
    def __init__(self):
        self.current_dialog = None
        self.dialog_stack = []      # [(screen, shown when covered)], the screens below the current one
        self._dialogs = []          # [screen, owner]
        self._constructing = []
        self._scripts = []          # [cls, value]
        self._closing = 0           # closes whose delayed step has not run yet
        self._root = None
        self._frozen_reported = False
        self.in_exec = False
        self.infobar = None
        self.mediaplayer = None
        self.nav = None
        self.summary = None
        self.pipshown = False
        self.screen = {}

    # read-only views
    @property
    def _stack(self):
        """[(screen, shown)] bottom first, the current screen last (once, also while a failed
        open has left it pushed)."""
        out = list(self.dialog_stack)
        c = self.current_dialog
        if c is not None and not (out and out[-1][0] is c):
            out.append((c, c.__dict__.get("shown", True)))
        return out

    def _all_screens(self):
        return [e[0] for e in self._stack] + [d[0] for d in self._dialogs]

    def frozen(self):
        """True when a screen is on top with its maps unbound and nothing will give them back:
        out of exec with no close under way (the state a failed open leaves)."""
        return self.current_dialog is not None and not self.in_exec and self._closing == 0

    # ------------------------------------------------------------ exec begin / end (the host's)
    def execBegin(self, first=True, do_show=True):
        assert not self.in_exec
        self.in_exec = True
        c = self.current_dialog
        c.saveKeyboardMode()
        c.execBegin()
        # when execBegin opened a new dialog, the old one is not shown
        if c is self.current_dialog and do_show:
            c.show()

    def execEnd(self, last=True):
        assert self.in_exec
        self.in_exec = False
        self.current_dialog.execEnd()
        self.current_dialog.restoreKeyboardMode()
        self.current_dialog.hide()

    def pushCurrent(self):
        if self.current_dialog is not None:
            self.dialog_stack.append((self.current_dialog, self.current_dialog.shown))
            self.execEnd(last=False)

    def popCurrent(self):
        if self.dialog_stack:
            self.current_dialog, do_show = self.dialog_stack.pop()
            self.execBegin(first=False, do_show=do_show)
        else:
            self.current_dialog = None

    # ------------------------------------------------------------ open
    def open(self, screen, *arguments, **kwargs):
        """The host's open: the current screen is pushed (its maps unbound) before the new one
        is made. When making it fails, the error goes to the caller and nothing undoes the
        push: the session stays out of exec, no key reaches the screen below, and every later
        open is refused, as on a receiver."""
        core.check_thread("session.open")
        if self.dialog_stack and not self.in_exec:
            raise RuntimeError("modal open are allowed only from a screen which is modal!")
        record = lambda x: core.record("screen.open", cls=screen, args=arguments, kwargs=kwargs,
                                       with_callback=False, screen=x)
        self.pushCurrent()
        dlg = self.current_dialog = self._instantiate(screen, arguments, kwargs, record)
        dlg.isTmp = True
        dlg.callback = None
        self.execBegin()
        self._maybe_script(dlg)
        return dlg

    def openWithCallback(self, callback, screen, *arguments, **kwargs):
        dlg = self.open(screen, *arguments, **kwargs)
        for e in reversed(core.events("screen.open")):
            if e.screen is dlg:
                e.fields["with_callback"] = True
                break
        dlg.callback = callback
        return dlg

    def _instantiate(self, cls, args, kwargs, made=None):
        slot = [None]
        self._constructing.append(slot)
        try:
            x = cls(self, *args, **kwargs)
        except Exception as e:
            core.failed_open(e, f"constructor of {getattr(cls, '__name__', cls)}")
            raise
        finally:
            for i in range(len(self._constructing) - 1, -1, -1):
                if self._constructing[i] is slot:
                    del self._constructing[i]
                    break
        if made is not None:
            made(x)
        try:
            x.applySkin()
        except Exception as e:
            core.failed_open(e, f"skin of {type(x).__name__}")
            raise
        return x

    # ------------------------------------------------------------ close
    def close(self, screen, *retval):
        core.check_thread("session.close")
        if not self.in_exec:
            core.warn("close after exec!")
            return
        if screen is not self.current_dialog:
            raise AssertionError(f"close of {screen!r}, which is not the current screen "
                                 f"{self.current_dialog!r}")
        screen.returnValue = retval
        self._closing += 1
        core.LOOP.post(self._process_delay, where=f"close of {type(screen).__name__}")
        self.execEnd()

    def _process_delay(self):
        self._closing -= 1
        x = self.current_dialog
        callback = x.__dict__.get("callback")
        retval = x.returnValue
        tmp = x.__dict__.get("isTmp", True)
        if tmp:
            x.doClose()
            core.record("screen.close", screen=x, retval=retval)
        self.popCurrent()
        if callback is not None:
            core.record("screen.callback", screen=x, retval=retval)
            callback(*retval)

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
        x = self._instantiate(screen, arguments, kwargs, made)
        x.__dict__["_hs_hosted"] = True
        self._dialogs.append([x, owner])
        return x

    def deleteDialog(self, screen):
        core.check_thread("session.deleteDialog")
        screen.hide()
        screen.doClose()
        self._dialogs[:] = [d for d in self._dialogs if d[0] is not screen]
        core.record("dialog.delete", screen=screen)

    # ------------------------------------------------------------ scripted answers
    def _maybe_script(self, x):
        for i, (cls, value) in enumerate(self._scripts):
            if isinstance(x, cls):
                del self._scripts[i]
                core.LOOP.post(self._scripted_close, x, value, where="scripted answer")
                return

    def _scripted_close(self, x, value):
        if "_hs_closed" not in x.__dict__ and self.current_dialog is x:
            x.close(value)

    # ------------------------------------------------------------ start and reset
    def _push_root(self, cls):
        x = self._instantiate(cls, (), {})
        self._root = self.current_dialog = x
        x.isTmp = False
        x.callback = None
        self.execBegin()
        return x

    def _reset(self):
        """Discards every screen above the root and every hosted dialog (their maps too) and
        puts the root back into exec."""
        from hostsim import keys
        self.dialog_stack.clear()
        self.current_dialog = self._root
        self._closing = 0
        self._frozen_reported = False
        self._dialogs.clear()
        self._constructing.clear()
        self._scripts.clear()
        GRAVEYARD.clear()
        self.mediaplayer = None
        self.in_exec = False
        root = self._root
        if root is not None:
            root.execEnd()              # its maps unbind
            keys.clear()
            root.__dict__["close_on_next_exec"] = None
            self.execBegin()
        else:
            keys.clear()

    def pending_closes(self):
        return [s for s in self._all_screens()
                if s.__dict__.get("close_on_next_exec") is not None]


@core.on_reset
def _reset():
    if SESSION is not None:
        SESSION._reset()
