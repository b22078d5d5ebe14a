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
"""
import sys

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
        self._stack = []            # [(screen, shown when covered)], the current one last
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
        return self._stack[-1][0] if self._stack else None

    @property
    def dialog_stack(self):
        return [e[0] for e in self._stack[:-1]]

    def _all_screens(self):
        return [e[0] for e in self._stack] + [d[0] for d in self._dialogs]

    # ------------------------------------------------------------ exec begin / end
    def _exec_begin(self, do_show=True):
        self.in_exec = True
        c = self.current_dialog
        c.execBegin()
        if c is self.current_dialog and do_show:
            c.show()

    def _exec_end(self):
        self.in_exec = False
        c = self.current_dialog
        c.execEnd()
        c.hide()

    # ------------------------------------------------------------ open
    def open(self, screen, *arguments, **kwargs):
        core.check_thread("session.open")
        if len(self._stack) > 1 and not self.in_exec:
            raise RuntimeError("modal open are allowed only from a screen which is modal!")
        record = lambda x: core.record("screen.open", cls=screen, args=arguments, kwargs=kwargs,
                                       with_callback=False, screen=x)
        below = self.current_dialog
        if below is not None:
            self._stack[-1] = (below, below.shown)
            self._exec_end()
        try:
            dlg = self._instantiate(screen, arguments, kwargs, record)
        except BaseException:
            if below is not None:
                self._exec_begin(do_show=self._stack[-1][1])
            raise
        self._stack.append((dlg, True))
        dlg.isTmp = True
        dlg.callback = None
        self._exec_begin()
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
            sys.stderr.write("EXCEPTION IN DIALOG INIT CODE, ABORTING:\n")
            core.fatal(e, f"constructor of {getattr(cls, '__name__', cls)}")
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
            sys.stderr.write("EXCEPTION IN DIALOG INIT CODE, ABORTING:\n")
            core.fatal(e, f"skin of {type(x).__name__}")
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
        core.LOOP.post(self._process_delay, where=f"close of {type(screen).__name__}")
        self._exec_end()

    def _process_delay(self):
        x = self.current_dialog
        callback = x.__dict__.get("callback")
        retval = x.returnValue
        tmp = x.__dict__.get("isTmp", True)
        if tmp:
            x.doClose()
            core.record("screen.close", screen=x, retval=retval)
        self._stack.pop()
        if self._stack:
            self._exec_begin(do_show=self._stack[-1][1])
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
        self._stack.append((x, True))
        x.isTmp = False
        x.callback = None
        self._exec_begin()
        return x

    def _reset(self):
        """Discards every screen above the root and every hosted dialog (their maps too) and
        puts the root back into exec."""
        from hostsim import keys
        del self._stack[1:]
        self._dialogs.clear()
        self._constructing.clear()
        self._scripts.clear()
        GRAVEYARD.clear()
        self.mediaplayer = None
        self.in_exec = False
        if self._stack:
            root = self._stack[0][0]
            root.execEnd()              # its maps unbind
            keys.clear()
            root.__dict__["close_on_next_exec"] = None
            self._stack[0] = (root, True)
            self._exec_begin()
        else:
            keys.clear()

    def pending_closes(self):
        return [s for s in self._all_screens()
                if s.__dict__.get("close_on_next_exec") is not None]


@core.on_reset
def _reset():
    if SESSION is not None:
        SESSION._reset()
