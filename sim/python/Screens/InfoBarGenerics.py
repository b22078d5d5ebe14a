"""Player mix-ins: InfoBarSeek with the host's seek states, its seek key map and its own service
event tracker. The mix-in always calls `self.setSeekState(...)`, so a screen that overrides
`setSeekState` receives the mix-in's own calls (a service that turns unseekable, the pause
keys).

As lib/python/Screens/InfoBarGenerics.py of the receiver's family: the map "SeekActions" holds
the ten seek actions over the context(s) given as `actionmap` (default "InfobarSeekActions") at
priority -1, and is enabled only while the service can seek; "seekdef:<digit>" actions jump by
the configured seconds (here: 15, 60 and 300 back or forward for 1/3, 4/6, 7/9). FF and REW ask
for the host's winding states (">> 2x", "<< 1x", ... through `setSeekState`) where the service can
wind (`isCurrentlySeekable() & 2`); where it can only seek, the first of them says so in a message
box and later ones are not taken. The manual seeks open the host's `Seekbar` (its setting
"Long Left/Right", the default); the seek bar actions (the setting's other choice, the minute
input there) are recorded ("service.seekbar"). Each of them is recorded too
("service.seekFwd", "service.seekFwdManual", ...)."""
from Components.ActionMap import ActionMap, HelpableActionMap
from Components.Label import Label
from Components.Pixmap import MovingPixmap
from Components.ServiceEventTracker import ServiceEventTracker
from Screens.Screen import Screen
from Tools import Notifications
from Tools.BoundFunction import boundFunction
from enigma import eTimer
from hostsim import core
from hostsim import session as _session
import skin

# seconds of the seekdef digits 1 to 9 (the host's config.seek.selfdefined_13/46/79 defaults)
_SEEKDEF = (-15, False, 15, -60, False, 60, -300, False, 300)
# the host's config.seek defaults: speeds, the first winding speeds, the seek bar's step (tenths
# of a percent)
_SPEEDS_FORWARD = (2, 4, 8, 16, 32, 64, 128)
_SPEEDS_BACKWARD = (2, 4, 8, 16, 32, 64, 128)
_SPEEDS_SLOWMOTION = (2, 4, 8)
_ENTER_FORWARD, _ENTER_BACKWARD = 2, 1
_SENSIBILITY = 10


class Seekbar(Screen):
    """The host's manual seek: a cursor over the film's length that LEFT and RIGHT move by a
    step, OK seeks there, EXIT leaves; "time" shows the cursor's time."""

    def __init__(self, session, fwd):
        Screen.__init__(self, session)
        self.setTitle(_("Seek"))
        self.session = session
        self.fwd = fwd
        self.percent = 0.0
        self.length = None
        service = session.nav.getCurrentService()
        if service:
            self.seek = service.seek()
            if self.seek:
                self.length = self.seek.getLength()
                position = self.seek.getPlayPosition()
                if self.length and position and int(self.length[1]) > 0:
                    if int(position[1]) > 0:
                        self.percent = float(position[1]) * 100.0 / float(self.length[1])
                else:
                    self.length = None          # the host closes it at once
        self["cursor"] = MovingPixmap()
        self["PositionGauge"] = Label()
        self["time"] = Label()
        self["actions"] = ActionMap(["WizardActions", "DirectionActions"], {
            "back": self.exit, "ok": self.keyOK, "left": self.keyLeft, "right": self.keyRight}, prio=-1)
        self.cursorTimer = eTimer()
        self.cursorTimer.callback.append(self.updateCursor)
        self.cursorTimer.start(200, False)
        self.onLayoutFinish.append(self.__layoutFinished)

    def __layoutFinished(self):
        if self.length is None:
            self.exit()
            return
        self.cursor_y = self["cursor"].instance.position().y()
        gauge = self["PositionGauge"].instance
        self.PositionGauge_x = gauge.position().x() if gauge.position().x() > 0 else 145
        width = gauge.size().width()
        self.PositionGauge_w = float(width) / 100.0 - 0.2 if width > 0 else 2.7
        self.updateCursor()

    def updateCursor(self):
        if self.length and hasattr(self, "cursor_y"):
            x = self.PositionGauge_x + int(self.PositionGauge_w * self.percent)
            self["cursor"].moveTo(x, self.cursor_y, 1)
            self["cursor"].startMoving()
            pts = int(float(self.length[1]) / 100.0 * self.percent)
            self["time"].setText("%d:%02d" % ((pts / 60 / 90000), ((pts / 90000) % 60)))

    def exit(self):
        self.cursorTimer.stop()
        self.close()

    def keyOK(self):
        if self.length:
            self.seek.seekTo(int(float(self.length[1]) / 100.0 * self.percent))
            self.exit()

    def keyLeft(self):
        self.percent = max(0.0, self.percent - _SENSIBILITY / 10.0)

    def keyRight(self):
        self.percent = min(100.0, self.percent + _SENSIBILITY / 10.0)


skin.dom_screens["Seekbar"] = skin._screens_of("""
<screen name="Seekbar" position="center,center" size="560,160" title="Seek">
    <widget source="Title" render="Label" position="0,0" size="560,40"/>
    <widget name="PositionGauge" position="145,80" size="270,10" backgroundColor="#00404040"/>
    <widget name="cursor" position="145,95" size="8,18"/>
    <widget name="time" position="50,115" size="100,30" font="Regular;22"/>
</screen>""")[0]


class _SeekActionMap(HelpableActionMap):
    def __init__(self, screen, *args, **kwargs):
        HelpableActionMap.__init__(self, screen, *args, **kwargs)
        self.screen = screen

    def action(self, contexts, action):
        if action[:8] == "seekdef:":
            seconds = _SEEKDEF[int(action[8:]) - 1]
            self.screen.doSeekRelative(seconds * 90000)
            return 1
        return HelpableActionMap.action(self, contexts, action)


class InfoBarSeek:
    SEEK_STATE_PLAY = (0, 0, 0, ">")
    SEEK_STATE_PAUSE = (1, 0, 0, "||")
    SEEK_STATE_EOF = (1, 0, 0, "END")

    def __init__(self, actionmap="InfobarSeekActions"):
        from enigma import iPlayableService
        self.__event_tracker = ServiceEventTracker(screen=self, eventmap={
            iPlayableService.evSeekableStatusChanged: self.__seekableStatusChanged,
            iPlayableService.evStart: self.__serviceStarted,
            iPlayableService.evEOF: self.__evEOF,
        })
        if not hasattr(self, "helpList"):
            self.helpList = []
        self["SeekActions"] = _SeekActionMap(self, actionmap, {
            "playpauseService": self.playpauseService,
            "pauseService": self.pauseService,
            "unPauseService": self.unPauseService,
            "okButton": self.okButton,
            "seekFwd": self.seekFwd,
            "seekFwdManual": self.seekFwdManual,
            "seekBack": self.seekBack,
            "seekBackManual": self.seekBackManual,
            "SeekbarFwd": self.seekFwdSeekbar,
            "SeekbarBack": self.seekBackSeekbar,
        }, prio=-1)
        self["SeekActions"].setEnabled(False)
        self.seekstate = self.SEEK_STATE_PLAY
        self.fast_winding_hint_message_showed = False
        self.__seekableStatusChanged()

    def __seekableStatusChanged(self):
        if not self.isSeekable():
            self["SeekActions"].setEnabled(False)
            self.setSeekState(self.SEEK_STATE_PLAY)
        else:
            self["SeekActions"].setEnabled(True)

    def __serviceStarted(self):
        self.setSeekState(self.SEEK_STATE_PLAY)
        self.__seekableStatusChanged()

    def __evEOF(self):
        if self.seekstate == self.SEEK_STATE_EOF:
            return
        seekstate = self.seekstate
        if self.seekstate != self.SEEK_STATE_PAUSE:
            self.setSeekState(self.SEEK_STATE_EOF)
        if seekstate == self.SEEK_STATE_PLAY:
            self.doEofInternal(True)

    def _current(self):
        return self.session.nav.getCurrentService()

    def setSeekState(self, state):
        """Pauses or resumes the current service through its pause interface and keeps the
        state; False when there is nothing to pause."""
        service = self._current()
        if service is None:
            return False
        pauseable = service.pause()
        if pauseable is None:
            self.seekstate = self.SEEK_STATE_PLAY
            return False
        if state == self.SEEK_STATE_PAUSE:
            pauseable.pause()
        elif state == self.SEEK_STATE_PLAY:
            pauseable.unpause()
        self.seekstate = state
        return True

    def isSeekable(self):
        seek = self.getSeek()
        return seek is not None and bool(seek.isCurrentlySeekable())

    def getSeek(self):
        service = self._current()
        return None if service is None else service.seek()

    def doSeek(self, pts):
        seek = self.getSeek()
        if seek is not None:
            seek.seekTo(pts)

    def doSeekRelative(self, pts):
        seek = self.getSeek()
        if seek is None:
            return
        seek.seekRelative(-1 if pts < 0 else 1, abs(pts))

    def makeStateForward(self, n):
        return 0, n, 0, ">> %dx" % n

    def makeStateBackward(self, n):
        return 0, -n, 0, "<< %dx" % n

    def makeStateSlowMotion(self, n):
        return 0, 0, n, "/%d" % n

    def isStateForward(self, state):
        return state[1] > 1

    def isStateBackward(self, state):
        return state[1] < 0

    def isStateSlowMotion(self, state):
        return state[1] == 0 and state[2] > 1

    def _cannot_wind(self):
        """None where the service winds; else what the key gives: the hint once, then 0
        (not taken)."""
        seek = self.getSeek()
        if not seek or seek.isCurrentlySeekable() & 2:
            return None
        if not self.fast_winding_hint_message_showed and seek.isCurrentlySeekable() & 1:
            from Screens.MessageBox import MessageBox
            self.session.open(MessageBox, _("No fast winding possible yet.. but you can use the number "
                                            "buttons to skip forward/backward!"), MessageBox.TYPE_INFO, timeout=10)
            self.fast_winding_hint_message_showed = True
            return 1
        return 0

    def _speed(self, state):
        speed = abs(state[1])
        return speed // state[2] if state[2] else speed

    def seekFwd(self):
        core.record("service.seekFwd")
        refused = self._cannot_wind()
        if refused is not None:
            return refused
        state = self.seekstate
        if state == self.SEEK_STATE_PLAY:
            self.setSeekState(self.makeStateForward(_ENTER_FORWARD))
        elif state == self.SEEK_STATE_PAUSE:
            self.setSeekState(self.makeStateSlowMotion(_SPEEDS_SLOWMOTION[-1]))
        elif state == self.SEEK_STATE_EOF:
            pass
        elif self.isStateForward(state):
            speed = self._speed(state)
            self.setSeekState(self.makeStateForward(
                next((x for x in _SPEEDS_FORWARD if x > speed), _SPEEDS_FORWARD[-1])))
        elif self.isStateBackward(state):
            speed = next((x for x in reversed(_SPEEDS_BACKWARD) if x < self._speed(state)), None)
            self.setSeekState(self.makeStateBackward(speed) if speed else self.SEEK_STATE_PLAY)
        elif self.isStateSlowMotion(state):
            speed = next((x for x in reversed(_SPEEDS_SLOWMOTION) if x < state[2]), _SPEEDS_SLOWMOTION[0])
            self.setSeekState(self.makeStateSlowMotion(speed))

    def seekBack(self):
        core.record("service.seekBack")
        refused = self._cannot_wind()
        if refused is not None:
            return refused
        state = self.seekstate
        if state in (self.SEEK_STATE_PLAY, self.SEEK_STATE_EOF):
            self.setSeekState(self.makeStateBackward(_ENTER_BACKWARD))
            if state == self.SEEK_STATE_EOF:
                self.doSeekRelative(-6)
        elif state == self.SEEK_STATE_PAUSE:
            self.doSeekRelative(-1)
        elif self.isStateForward(state):
            speed = next((x for x in reversed(_SPEEDS_FORWARD) if x < self._speed(state)), None)
            self.setSeekState(self.makeStateForward(speed) if speed else self.SEEK_STATE_PLAY)
        elif self.isStateBackward(state):
            speed = self._speed(state)
            self.setSeekState(self.makeStateBackward(
                next((x for x in _SPEEDS_BACKWARD if x > speed), _SPEEDS_BACKWARD[-1])))
        elif self.isStateSlowMotion(state):
            speed = next((x for x in _SPEEDS_SLOWMOTION if x > state[2]), None)
            self.setSeekState(self.makeStateSlowMotion(speed) if speed else self.SEEK_STATE_PAUSE)

    def seekFwdManual(self, fwd=True):
        core.record("service.seekFwdManual")
        self.session.open(Seekbar, fwd)

    def seekBackManual(self, fwd=False):
        core.record("service.seekBackManual")
        self.session.open(Seekbar, fwd)

    def seekFwdSeekbar(self):
        core.record("service.seekbar", forward=True)

    def seekBackSeekbar(self):
        core.record("service.seekbar", forward=False)

    def okButton(self):
        if self.seekstate == self.SEEK_STATE_PLAY:
            return 0
        elif self.seekstate == self.SEEK_STATE_PAUSE:
            self.pauseService()
        else:
            self.unPauseService()

    def playpauseService(self):
        if self.seekstate != self.SEEK_STATE_PLAY:
            self.unPauseService()
        else:
            self.pauseService()

    def pauseService(self):
        if self.seekstate == self.SEEK_STATE_PAUSE:
            self.unPauseService()       # the host's default reaction of a second pause: play
        else:
            self.setSeekState(self.SEEK_STATE_PAUSE)

    def unPauseService(self):
        if self.seekstate == self.SEEK_STATE_PLAY:
            return 0
        self.setSeekState(self.SEEK_STATE_PLAY)

    def doEofInternal(self, playing):
        pass


class SubtitleWindow:
    """Where the host draws subtitles: `shown` while subtitles are displayed."""

    def __init__(self):
        self.shown = False
        self.instance = None

    def show(self):
        self.shown = True

    def hide(self):
        self.shown = False


class InfoBarSubtitleSupport:
    """The subtitle members of a host infobar: `selected_subtitle` (the subtitle tuple shown, or
    None), `subtitle_window` and `enableSubtitle(subtitle)`, which switches the current
    service's subtitles to `subtitle` (None: off) and keeps it in `selected_subtitle`."""

    def __init__(self):
        self.selected_subtitle = None
        self.subtitle_window = SubtitleWindow()

    def getCurrentServiceSubtitle(self):
        service = self.session.nav.getCurrentService()
        return service and service.subtitle()

    def enableSubtitle(self, selectedSubtitle):
        interface = self.getCurrentServiceSubtitle()
        self.selected_subtitle = selectedSubtitle
        if interface and selectedSubtitle:
            interface.enableSubtitles(self.subtitle_window.instance, selectedSubtitle)
            self.subtitle_window.show()
        else:
            if interface:
                interface.disableSubtitles(self.subtitle_window.instance)
            self.subtitle_window.hide()


class InfoBarNotifications:
    """The host's notices (Tools.Notifications) are shown by the screen with this mix-in when it
    comes into exec, or at once when it is in exec as a notice is queued: the first notice of the
    queue each time, the next when it is back on top. (Its notices with a callback, and a zap
    error shown over the bar without keys, are not modelled.)"""

    def __init__(self):
        self.onExecBegin.append(self.checkNotifications)
        Notifications.notificationAdded.append(self.checkNotificationsIfExecing)
        self.onClose.append(self.__removeNotification)

    def __removeNotification(self):
        Notifications.notificationAdded.remove(self.checkNotificationsIfExecing)

    def checkNotificationsIfExecing(self):
        if self.execing:
            self.checkNotifications()

    def checkNotifications(self):
        notifications = Notifications.notifications
        if notifications:
            n = notifications[0]
            del notifications[0]
            dlg = self.session.open(n[1], *n[2], **n[3])
            d = (n[4], dlg)
            Notifications.current_notifications.append(d)
            dlg.onClose.append(boundFunction(self.__notificationClosed, d))

    def __notificationClosed(self, d):
        Notifications.current_notifications.remove(d)


@core.on_reset
def _reset_notifications():
    # screens above the root were dropped without their close: their listeners go with them
    root = _session.SESSION and _session.SESSION._root
    Notifications.notificationAdded[:] = [
        f for f in Notifications.notificationAdded
        if not isinstance(getattr(f, "__self__", None), Screen) or f.__self__ is root]
