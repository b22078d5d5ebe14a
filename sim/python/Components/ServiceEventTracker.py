"""Service events for screens. A tracker keeps a screen's event map until that screen closes;
each event goes, on the main loop and in the order the trackers were made, to every tracker of
a screen that is no InfoBarBase, and to a tracker of an InfoBarBase screen only while that
screen is the active infobar (the top of the infobar stack). Handlers run without arguments; an
exception that escapes one is a crash, as on the host."""
from hostsim import core
from hostsim import service as _service


class InfoBarBase:
    onInfoBarOpened = []
    onInfoBarClosed = []

    @staticmethod
    def connectInfoBarOpened(fnc):
        if fnc not in InfoBarBase.onInfoBarOpened:
            InfoBarBase.onInfoBarOpened.append(fnc)

    @staticmethod
    def disconnectInfoBarOpened(fnc):
        if fnc in InfoBarBase.onInfoBarOpened:
            InfoBarBase.onInfoBarOpened.remove(fnc)

    def __init__(self, steal_current_service=False):
        self.steal_current_service = steal_current_service
        ServiceEventTracker.setActiveInfoBar(self)
        self.onClose.append(ServiceEventTracker.popActiveInfoBar)


class ServiceEventTracker:
    """Keeps the event map of a screen until that screen closes."""
    InfoBarStack = []

    def __init__(self, screen, eventmap):
        self.screen = screen
        self.eventmap = eventmap
        TRACKERS.append(self)
        screen.onClose.append(self._drop)

    def _drop(self):
        if self in TRACKERS:
            TRACKERS.remove(self)

    def _takes_events(self):
        if not isinstance(self.screen, InfoBarBase):
            return True
        stack = ServiceEventTracker.InfoBarStack
        return bool(stack) and stack[-1] is self.screen

    @staticmethod
    def setActiveInfoBar(infobar, old=None, new=None):
        ServiceEventTracker.InfoBarStack.append(infobar)

    @staticmethod
    def popActiveInfoBar():
        """Pops the top of the stack, whichever infobar closes (the root one stays)."""
        st = ServiceEventTracker.InfoBarStack
        if len(st) > 1:
            st.pop()


TRACKERS = []


def _deliver(event):
    for tracker in list(TRACKERS):
        if tracker not in TRACKERS or not tracker._takes_events():
            continue
        handler = tracker.eventmap.get(event)
        if handler is not None:
            core.call_host(handler, where="service event %s of %s" % (event, type(tracker.screen).__name__))


_service.EVENT_SINKS[:] = [_deliver]


@core.on_reset
def _reset():
    """Only the root screen's infobar and trackers stay."""
    from hostsim import session as _session
    s = _session.SESSION
    root = s._stack[0][0] if s is not None and s._stack else None
    ServiceEventTracker.InfoBarStack[:] = [b for b in ServiceEventTracker.InfoBarStack[:1] if b is root]
    TRACKERS[:] = [t for t in TRACKERS if t.screen is root]
