"""The host's standby, as the receiver's family has it: the box stops (or pauses) what it plays,
switches its video output to the AUX input (the TV shows nothing of the box) and takes only
POWER, through the screen's own map ("StandbyActions", priority -1): the global key map is
disabled while the screen is up. POWER closes it; the service plays again, the output is the
box's again and the global map is back. `inStandby` is the screen while it is up. (The host's
mute, LCD, scripts, timers and counters are not modelled.)"""
from Components.ActionMap import ActionMap
from GlobalActions import globalActionMap
from Screens.Screen import Screen
from enigma import eAVSwitch
from hostsim import core
import skin

inStandby = None


class Standby2(Screen):
    def Power(self):
        self.close(True)

    def __init__(self, session):
        Screen.__init__(self, session)
        self.skinName = "Standby"
        # the host's "discrete_on" (a keypad's key) is not on the stand-in's remote
        self["actions"] = ActionMap(["StandbyActions"], {"power": self.Power}, -1)
        globalActionMap.setEnabled(False)
        self.paused_service = self.paused_action = False
        self.prev_running_service = self.session.nav.getCurrentlyPlayingServiceOrGroup()
        service = self.prev_running_service and self.prev_running_service.toString()
        if service and service.rsplit(":", 1)[1].startswith("/"):
            # a file: the screen that plays it pauses
            current = self.session.current_dialog
            self.paused_service = (current if hasattr(current, "pauseService") and hasattr(current, "unPauseService")
                                   else None) or self.session.infobar
            self.paused_action = (hasattr(self.paused_service, "seekstate")
                                  and hasattr(self.paused_service, "SEEK_STATE_PLAY")
                                  and self.paused_service.seekstate == self.paused_service.SEEK_STATE_PLAY)
            self.paused_action and self.paused_service.pauseService()
        if not self.paused_service:
            self.stopService()
        self.setInput("AUX")
        self.onFirstExecBegin.append(self.__onFirstExecBegin)
        self.onClose.append(self.__onClose)

    def __onClose(self):
        global inStandby
        inStandby = None
        if self.paused_service:
            self.paused_action and self.paused_service.unPauseService()
        elif self.prev_running_service:
            self.session.nav.playService(self.prev_running_service)
        globalActionMap.setEnabled(True)
        self.setInput("ENCODER")

    def __onFirstExecBegin(self):
        global inStandby
        inStandby = self

    def stopService(self):
        self.prev_running_service = self.session.nav.getCurrentlyPlayingServiceOrGroup()
        self.session.nav.stopService()

    def setInput(self, input):
        eAVSwitch.getInstance().setInput({"ENCODER": 0, "SCART": 1, "AUX": 2}[input])


class Standby(Standby2):
    def __init__(self, session):
        Standby2.__init__(self, session)
        self.setTitle(_("Standby"))


@core.on_reset
def _reset():
    global inStandby
    inStandby = None


skin.dom_screens["Standby"] = skin._screens_of("""
<screen name="Standby" position="0,0" size="0,0" flags="wfNoBorder"/>""")[0]
