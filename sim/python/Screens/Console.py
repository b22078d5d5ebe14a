"""The host's console screen. In this stand-in no process runs: each line completes with the
scripted status and output (host.console.script), one line per loop round."""
import re

from Components.ActionMap import ActionMap
from Components.ScrollLabel import ScrollLabel
from Screens.Screen import Screen
from hostsim import core

SCRIPTS = []     # [compiled pattern, status, output]


@core.on_reset
def _reset():
    del SCRIPTS[:]


def script(pattern, status=0, output=""):
    SCRIPTS.append([re.compile(pattern), status, output])


def _outcome(cmd):
    for rx, status, output in SCRIPTS:
        if rx.search(cmd):
            return status, output
    return 0, ""


class Console(Screen):
    skin = """<screen name="Console" position="center,center" size="1000,600" title="Command execution...">
        <widget name="text" position="10,10" size="980,580" font="Console;20"/>
    </screen>"""

    def __init__(self, session, title="Console", cmdlist=None, finishedCallback=None,
                 closeOnSuccess=False, showStartStopText=True, skin=None, showScripts=True):
        Screen.__init__(self, session)
        given = {k: v for k, v in (("finishedCallback", finishedCallback),
                                   ("closeOnSuccess", closeOnSuccess),
                                   ("showStartStopText", showStartStopText), ("skin", skin),
                                   ("showScripts", showScripts))}
        core.record("console.open", title=title, cmdlist=cmdlist, kwargs=given)
        self.skinName = "Console"
        self.consoleTitle = title
        self.cmdlist = list(cmdlist or [])
        self.finishedCallback = finishedCallback
        self.closeOnSuccess = closeOnSuccess
        self.showStartStopText = showStartStopText
        self.finished = False
        self.run = 0
        self.errorOcurred = False
        self.statuses = []
        self["text"] = ScrollLabel("")
        self["actions"] = ActionMap(["WizardActions", "DirectionActions"],
                                    {"ok": self.cancel, "back": self.cancel, "cancel": self.cancel,
                                     "up": self["text"].pageUp, "down": self["text"].pageDown}, -1)
        self.setTitle(title)
        self.onFirstExecBegin.append(self._start)

    def _start(self):
        if self.showStartStopText:
            self["text"].setText(_("Execution progress:") + "\n\n")
        core.LOOP.post(self._next, where="Console line")

    def _next(self):
        if self.__dict__.get("_hs_closed") or self.finished:
            return
        if self.run >= len(self.cmdlist):
            self._finish()
            return
        cmd = self.cmdlist[self.run]
        self.run += 1
        status, output = _outcome(cmd)
        self.statuses.append(status)
        if status:
            self.errorOcurred = True
        core.record("console.command", cmd=cmd, status=status, output=output)
        if output:
            self["text"].appendText(output)
        if self.__dict__.get("_hs_stop"):
            self._finish()
            return
        core.LOOP.post(self._next, where="Console line")

    def _finish(self):
        self.finished = True
        if self.showStartStopText:
            self["text"].appendText("\n" + _("Execution finished!!"))
        if self.finishedCallback is not None:
            self.finishedCallback()
        if self.closeOnSuccess and not self.errorOcurred:
            self.close()

    def cancel(self):
        if self.finished:
            self.close()
        else:
            self.__dict__["_hs_stop"] = True
            self.finishedCallback = None
            self.closeOnSuccess = True
            self.errorOcurred = False
