"""Service events for screens (first version: the active-infobar stack only)."""
from hostsim import core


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


@core.on_reset
def _reset():
    """Only the root screen's infobar and trackers stay."""
    from hostsim import session as _session
    s = _session.SESSION
    root = s._stack[0][0] if s is not None and s._stack else None
    ServiceEventTracker.InfoBarStack[:] = [b for b in ServiceEventTracker.InfoBarStack[:1] if b is root]
    TRACKERS[:] = [t for t in TRACKERS if t.screen is root]
